#pragma once
// The OpenGL mirror of the texture units: the bound texture and its target,
// the combine mode and scale, texture-coordinate generation and the texture
// matrix of each unit.

#include "core/SmartPtr.h"
#include "renderer/State.h"
#include "renderer/Transform.h"
#include "renderer/gl/GLDispatch.h"

#include <cstdint>
#include <vector>

namespace norvo::texture {
class Texture;
}

namespace norvo::renderer::gl {

class GLRenderer;

class GLTextureState : public TextureState {
public:
    // Sets every unit to the combine environment (with multitexture), no
    // texture and the identity texture matrix.
    GLTextureState(GLRenderer& renderer, std::int32_t units);
    ~GLTextureState() override;

    // Stage by stage, as stages compare.
    bool equals(const State& other) const override;
    // Works in GL_TEXTURE matrix mode (entered on the first matrix call) and
    // restores the previous mode on every path. A stage mode outside 1 to 6
    // modulates, with one warning per value. A texture whose upload failed
    // draws as the error texture without another try; one of a kind outside
    // 1 to 4 draws as no texture.
    void apply() override;
    // True only when apply would send nothing and change nothing: no unit
    // that was handed out holds a texture, requested or current.
    bool isSettled() const { return mHandedOutUnits == 0 || !hasUnitToApply(); }
    // Into the current stages only; the requested stages stay as they are.
    void readBack() override;

    texture::Stage* getStage(std::int32_t unit) override;
    const texture::Stage* getCurrentStage(std::int32_t unit) const override;
    void releaseTextures() override;

    // Units below this count take texture-coordinate work (texgen, texture
    // matrices): drivers may offer more image units than coordinate sets.
    std::int32_t getCoordinateUnits() const { return mCoordinateUnits; }
    // The target enabled on a unit (0 for none).
    GLenum getEnabledTarget(std::int32_t unit) const;

private:
    class TextureMatrixMode;

    bool canSelect(std::int32_t unit) const;
    // An empty unit that stays empty needs nothing at all.
    bool needsApply(std::size_t unit) const;
    bool hasUnitToApply() const;
    void select(std::int32_t unit);
    // The texture a unit draws with: the requested one once it has data of
    // this renderer, else the pool's error texture, else none.
    texture::Texture* drawable(texture::Texture* requested);
    void applyUnit(std::int32_t unit, TextureMatrixMode& matrixMode, std::uint32_t& switches);
    void applyTexgen(const texture::Stage& requested, texture::Stage& current);
    void applyCameraReflection(std::int32_t mode);
    // Takes every pending error: queries refused by units without
    // coordinate sets must not reach a later error check.
    void drainErrors();

    GLRenderer& mRenderer;
    const GLDispatch& mGL;
    PFNGLACTIVETEXTUREARBPROC mActiveTexture;
    std::vector<::core::SmartPtr<texture::Stage>> mRequested;
    std::vector<::core::SmartPtr<texture::Stage>> mCurrent;
    std::vector<GLenum> mEnabledTargets;
    Transform mWorking;
    std::int32_t mCoordinateUnits;
    // Units below this were ever handed out by getStage: only their requested
    // stages can hold a texture, so apply looks no further.
    std::int32_t mHandedOutUnits = 0;
    // Held, so that no other texture can come to live at the same address.
    std::vector<::core::SmartPtr<texture::Texture>> mFailedUploads;
    // Stage modes outside 1 to 6 already warned about.
    std::vector<std::int32_t> mWarnedModes;
};

} // namespace norvo::renderer::gl
