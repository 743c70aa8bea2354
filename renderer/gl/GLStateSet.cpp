#include "renderer/gl/GLStateSet.h"

namespace norvo::renderer::gl {

GLStateSet::GLStateSet(GLRenderer& renderer, std::int32_t textureUnits)
    : mDepthState(renderer),
      mBlendState(renderer),
      mAlphaState(renderer),
      mCullState(renderer),
      mMaterialState(renderer),
      mPolygonState(renderer),
      mTextureState(renderer, textureUnits) {
    mDepth = &mDepthState;
    mBlend = &mBlendState;
    mAlpha = &mAlphaState;
    mCull = &mCullState;
    mMaterial = &mMaterialState;
    mPolygon = &mPolygonState;
    mTexture = &mTextureState;
}

GLStateSet::~GLStateSet() = default;

} // namespace norvo::renderer::gl
