#include "renderer/gl/GLStateSet.h"

#include <cstring>
#include <tuple>
#include <type_traits>
#include <utility>

namespace norvo::renderer::gl {

GLStateSet::GLStateSet(GLRenderer& renderer, std::int32_t textureUnits)
    : mDepthState(renderer),
      mBlendState(renderer),
      mAlphaState(renderer),
      mCullState(renderer),
      mMaterialState(renderer),
      mPolygonState(renderer),
      mTextureState(renderer, textureUnits) {
    // These base class pointers refer to members of this object, so the set has to stay at its
    // address for as long as they are used.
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

// The fields of each record, for comparing them one by one: the records
// have padding bytes that no constructor or assignment writes, so comparing
// them whole would branch on indeterminate bytes.
auto fieldsOf(const DepthRecord& r) {
    return std::tie(r.mEnabled, r.mWriteEnabled, r.mCustomRange, r.mNear, r.mFar, r.mFunction);
}
auto fieldsOf(const DepthState::CameraRange& r) {
    return std::tie(r.mOwnRange, r.mNear, r.mFar);
}
auto fieldsOf(const BlendRecord& r) {
    return std::tie(r.mEnabled, r.mSource, r.mDestination);
}
auto fieldsOf(const AlphaRecord& r) {
    return std::tie(r.mEnabled, r.mFunction, r.mReference);
}
auto fieldsOf(const CullRecord& r) {
    return std::tie(r.mCullEnabled, r.mFace, r.mScissorEnabled, r.mX, r.mY, r.mWidth, r.mHeight);
}
auto fieldsOf(const MaterialRecord& r) {
    return std::tie(r.mLighting, r.mAmbient, r.mDiffuse, r.mEmission, r.mSpecular, r.mColorMask);
}
auto fieldsOf(const PolygonRecord& r) {
    return std::tie(r.mFace, r.mMode, r.mOffsetModes, r.mOffsetFactor, r.mOffsetUnits);
}

// Byte for byte within a field: a float that changed from 0 to -0 counts
// as a change, as it did when whole records were compared.
template <typename V>
bool sameValue(const V& x, const V& y) {
    static_assert(std::is_trivially_copyable_v<V>);
    return std::memcmp(&x, &y, sizeof(V)) == 0;
}

// Every field the same (a field added to a record must be listed above).
template <typename T>
bool sameFields(const T& a, const T& b) {
    return std::apply(
        [&](const auto&... x) {
            return std::apply([&](const auto&... y) { return (sameValue(x, y) && ...); }, fieldsOf(b));
        },
        fieldsOf(a));
}

template <typename T>
void copyBytes(const T& from, T& to) {
    // Copies padding bytes along with the fields, which plain assignment need not do; differing
    // padding would make the next comparison fail for nothing.
    static_assert(std::is_trivially_copyable_v<T>);
    std::memcpy(&to, &from, sizeof(T));
}

} // namespace

inline bool GLStateSet::stillSettled() const {
    const std::uint64_t* revisions = mSettled.mRevisions;
    // The revisions first: one OR of their differences.
    const std::uint64_t bits = (revisions[0] ^ mDepthState.revision()) | (revisions[1] ^ mBlendState.revision()) |
                               (revisions[2] ^ mAlphaState.revision()) | (revisions[3] ^ mCullState.revision()) |
                               (revisions[4] ^ mMaterialState.revision()) |
                               (revisions[5] ^ mPolygonState.revision());
    if (!mSettled.mValid || bits != 0) {
        return false;
    }
    return sameFields(mSettled.mDepth, mDepthState.requested()) &&
           sameFields(mSettled.mCamera, mDepthState.getCameraRange()) &&
           sameFields(mSettled.mBlend, mBlendState.requested()) &&
           sameFields(mSettled.mAlpha, mAlphaState.requested()) &&
           sameFields(mSettled.mCull, mCullState.requested()) &&
           sameFields(mSettled.mMaterial, mMaterialState.requested()) &&
           sameFields(mSettled.mPolygon, mPolygonState.requested());
}

void GLStateSet::recordSettled() {
    mSettled.mValid = mDepthState.isSettled() && mBlendState.isSettled() && mAlphaState.isSettled() &&
                      mCullState.isSettled() && mMaterialState.isSettled() && mPolygonState.isSettled();
    // One unsettled state is enough to drop the snapshot. With the scissor test on, for example,
    // the cull state never reports settled, so every apply takes the slow path.
    if (!mSettled.mValid) {
        return;
    }
    copyBytes(mDepthState.requested(), mSettled.mDepth);
    copyBytes(mDepthState.getCameraRange(), mSettled.mCamera);
    copyBytes(mBlendState.requested(), mSettled.mBlend);
    copyBytes(mAlphaState.requested(), mSettled.mAlpha);
    copyBytes(mCullState.requested(), mSettled.mCull);
    copyBytes(mMaterialState.requested(), mSettled.mMaterial);
    copyBytes(mPolygonState.requested(), mSettled.mPolygon);
    const std::uint64_t revisions[6] = {mDepthState.revision(),    mBlendState.revision(),
                                        mAlphaState.revision(),    mCullState.revision(),
                                        mMaterialState.revision(), mPolygonState.revision()};
    copyBytes(revisions, mSettled.mRevisions);
}

void GLStateSet::apply(std::uint32_t bits) {
    if (stillSettled()) {
        applyIfUnsettled(bits, kTexture, mTextureState);
        return;
    }
    // A state whose bit is clear keeps its pending change; recordSettled looks at all six whatever
    // the bits, so such a leftover keeps the snapshot invalid.
    applyIfUnsettled(bits, kDepth, mDepthState);
    applyIfUnsettled(bits, kBlend, mBlendState);
    applyIfUnsettled(bits, kAlpha, mAlphaState);
    applyIfUnsettled(bits, kCull, mCullState);
    applyIfUnsettled(bits, kMaterial, mMaterialState);
    applyIfUnsettled(bits, kPolygon, mPolygonState);
    // Before the texture state, which may throw.
    recordSettled();
    applyIfUnsettled(bits, kTexture, mTextureState);
}

} // namespace norvo::renderer::gl
