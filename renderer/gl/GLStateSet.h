#pragma once
// The renderer's mirror of OpenGL's fixed-function state: one object of each
// kind, created at initialisation for the renderer's texture units.

#include "renderer/State.h"
#include "renderer/gl/GLMaterialState.h"
#include "renderer/gl/GLStates.h"
#include "renderer/gl/GLTextureState.h"

#include <cstdint>

namespace norvo::renderer::gl {

class GLRenderer;

class GLStateSet : public StateSet {
public:
    GLStateSet(GLRenderer& renderer, std::int32_t textureUnits);
    ~GLStateSet() override;

    // As the base class does, but asks each state first whether it has
    // anything to do: an unchanged state costs a few compares, not a call.
    // When nothing was written since an apply that left every state but the
    // texture state settled, a comparison of raw bytes answers for all six.
    void apply(std::uint32_t bits) override;

    GLTextureState& getGLTextureState() { return mTextureState; }

private:
    // What the six non-texture states held when they were last all settled.
    // Equal fields and revisions mean equal inputs to isSettled, so they are
    // settled still. Compared field by field: padding holds no value.
    struct Settled {
        bool mValid = false;
        DepthRecord mDepth;
        DepthState::CameraRange mCamera;
        BlendRecord mBlend;
        AlphaRecord mAlpha;
        CullRecord mCull;
        MaterialRecord mMaterial;
        PolygonRecord mPolygon;
        std::uint64_t mRevisions[6] = {};
    };

    bool stillSettled() const;
    void recordSettled();

    GLDepthState mDepthState;
    GLBlendState mBlendState;
    GLAlphaState mAlphaState;
    GLCullState mCullState;
    GLMaterialState mMaterialState;
    GLPolygonState mPolygonState;
    GLTextureState mTextureState;
    Settled mSettled;
};

} // namespace norvo::renderer::gl
