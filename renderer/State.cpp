/*
 * Compares render state records field by field and passes apply and read-back requests on to the
 * seven states of a set. Both walks use one fixed order, depth, blend, alpha, cull, material,
 * polygon, texture, and skip empty slots. In apply that order also gives each state its bit.
 */
#include "renderer/State.h"

#include <algorithm>
#include <iterator>

namespace norvo::renderer {

namespace {

// Exact comparison without tolerance; a NaN makes the arrays differ. Both must hold count floats.
bool sameValues(const float* a, const float* b, std::size_t count) {
    return std::equal(a, a + count, b);
}

} // namespace

State::~State() = default;

bool sameRequest(const DepthRecord& a, const DepthRecord& b) {
    return a.mEnabled == b.mEnabled && a.mWriteEnabled == b.mWriteEnabled && a.mFunction == b.mFunction &&
           a.mCustomRange == b.mCustomRange;
}

bool sameRequest(const BlendRecord& a, const BlendRecord& b) {
    return a.mEnabled == b.mEnabled && a.mSource == b.mSource && a.mDestination == b.mDestination;
}

bool sameRequest(const AlphaRecord& a, const AlphaRecord& b) {
    return a.mEnabled == b.mEnabled && a.mFunction == b.mFunction && a.mReference == b.mReference;
}

// The rectangle counts even with the scissor off, so two disabled records with different
// rectangles are not the same request.
bool sameRequest(const CullRecord& a, const CullRecord& b) {
    return a.mCullEnabled == b.mCullEnabled && a.mFace == b.mFace && a.mScissorEnabled == b.mScissorEnabled &&
           a.mX == b.mX && a.mY == b.mY && a.mWidth == b.mWidth && a.mHeight == b.mHeight;
}

bool sameRequest(const MaterialRecord& a, const MaterialRecord& b) {
    return a.mLighting == b.mLighting && sameValues(a.mDiffuse, b.mDiffuse, std::size(a.mDiffuse)) &&
           sameValues(a.mEmission, b.mEmission, std::size(a.mEmission)) &&
           sameValues(a.mSpecular, b.mSpecular, std::size(a.mSpecular)) && a.mColorMask == b.mColorMask;
}

bool sameRequest(const PolygonRecord& a, const PolygonRecord& b) {
    return a.mFace == b.mFace && a.mMode == b.mMode && a.mOffsetModes == b.mOffsetModes &&
           a.mOffsetFactor == b.mOffsetFactor && a.mOffsetUnits == b.mOffsetUnits;
}

StateSet::~StateSet() = default;

void StateSet::apply(std::uint32_t bits) {
    State* const ordered[] = {mDepth, mBlend, mAlpha, mCull, mMaterial, mPolygon, mTexture};
    for (std::size_t i = 0; i < std::size(ordered); ++i) {
        // Bit i selects slot i: 0x12 sets bits 1 and 4 and applies blend, then material. Bits
        // above 6 are ignored.
        if ((bits & (1u << i)) != 0 && ordered[i] != nullptr) {
            ordered[i]->apply();
        }
    }
}

void StateSet::readBackAll() {
    State* const ordered[] = {mDepth, mBlend, mAlpha, mCull, mMaterial, mPolygon, mTexture};
    for (State* state : ordered) {
        if (state != nullptr) {
            state->readBack();
        }
    }
}

} // namespace norvo::renderer
