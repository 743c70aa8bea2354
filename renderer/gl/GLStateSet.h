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
    void apply(std::uint32_t bits) override;

    GLTextureState& getGLTextureState() { return mTextureState; }

private:
    GLDepthState mDepthState;
    GLBlendState mBlendState;
    GLAlphaState mAlphaState;
    GLCullState mCullState;
    GLMaterialState mMaterialState;
    GLPolygonState mPolygonState;
    GLTextureState mTextureState;
};

} // namespace norvo::renderer::gl
