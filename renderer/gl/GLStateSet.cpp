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

namespace {

// Through the concrete type, so the compiler can inline the test and call
// apply without the virtual table.
template <typename S>
void applyIfUnsettled(std::uint32_t bits, std::uint32_t bit, S& state) {
    if ((bits & bit) != 0 && !state.isSettled()) {
        state.S::apply();
    }
}

} // namespace

void GLStateSet::apply(std::uint32_t bits) {
    applyIfUnsettled(bits, kDepth, mDepthState);
    applyIfUnsettled(bits, kBlend, mBlendState);
    applyIfUnsettled(bits, kAlpha, mAlphaState);
    applyIfUnsettled(bits, kCull, mCullState);
    applyIfUnsettled(bits, kMaterial, mMaterialState);
    applyIfUnsettled(bits, kPolygon, mPolygonState);
    applyIfUnsettled(bits, kTexture, mTextureState);
}

} // namespace norvo::renderer::gl
