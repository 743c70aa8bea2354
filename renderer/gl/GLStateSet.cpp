/*
 * Brings the OpenGL mirrors of seven kinds of state up to date, spending as little as possible
 * when nothing has changed. apply first compares the requested bytes and revision counters of the
 * six non-texture states with a snapshot; on a match only the texture state is still asked.
 * Otherwise each state named in the bits is applied if unsettled, and a new snapshot is taken once
 * all six are settled. This rests on one rule: whatever alters a state's current record must also
 * change its revision, or the snapshot would match wrongly.
 */
#include "renderer/gl/GLStateSet.h"

#include <cstring>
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

template <typename W>
W differentWord(const unsigned char* x, const unsigned char* y) {
    // Copied with memcpy, not read through a cast pointer: the bytes need not be aligned for W,
    // and the cast would break the aliasing rules.
    W u{};
    W v{};
    std::memcpy(&u, x, sizeof u);
    std::memcpy(&v, y, sizeof v);
    return u ^ v;
}

// Sixteen bytes at a time where the compiler has vector registers.
using Pair = std::uint64_t __attribute__((vector_size(16)));

template <std::size_t Size, std::size_t... Pairs>
std::uint64_t differentBits(const unsigned char* x, const unsigned char* y, std::index_sequence<Pairs...>) {
    // The trailing zero pair gives the fold a result when the record is shorter than 16 bytes and
    // the pack is empty.
    Pair pairs = (differentWord<Pair>(x + 16 * Pairs, y + 16 * Pairs) | ... | Pair{0, 0});
    std::uint64_t bits = pairs[0] | pairs[1];
    // A 28-byte record takes one pair for bytes 0 to 15 and leaves kRest at 12: eight bytes are
    // read at offset 16, then four at offset 24.
    constexpr std::size_t kRest = Size % 16;
    if constexpr (kRest >= 8) {
        bits |= differentWord<std::uint64_t>(x + Size - kRest, y + Size - kRest);
    }
    if constexpr (kRest % 8 != 0) {
        bits |= differentWord<std::uint32_t>(x + Size - 4, y + Size - 4);
    }
    return bits;
}

// The bits in which two objects differ, ORed together: zero when every byte
// is the same. Unrolled word by word at compile time, so a record costs a few
// loads and XORs instead of a library memcmp call.
template <typename T>
std::uint64_t differentBits(const T& a, const T& b) {
    static_assert(std::is_trivially_copyable_v<T> && sizeof(T) % 4 == 0);
    return differentBits<sizeof(T)>(reinterpret_cast<const unsigned char*>(&a),
                                    reinterpret_cast<const unsigned char*>(&b),
                                    std::make_index_sequence<sizeof(T) / 16>());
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
    // The indices follow the order in which recordSettled fills the array, so a change to one
    // needs the same change in the other.
    const std::uint64_t* revisions = mSettled.mRevisions;
    // One OR of all differences: no compare branches on the way.
    const std::uint64_t bits = (revisions[0] ^ mDepthState.revision()) | (revisions[1] ^ mBlendState.revision()) |
                               (revisions[2] ^ mAlphaState.revision()) | (revisions[3] ^ mCullState.revision()) |
                               (revisions[4] ^ mMaterialState.revision()) |
                               (revisions[5] ^ mPolygonState.revision()) |
                               differentBits(mSettled.mDepth, mDepthState.requested()) |
                               differentBits(mSettled.mCamera, mDepthState.getCameraRange()) |
                               differentBits(mSettled.mBlend, mBlendState.requested()) |
                               differentBits(mSettled.mAlpha, mAlphaState.requested()) |
                               differentBits(mSettled.mCull, mCullState.requested()) |
                               differentBits(mSettled.mMaterial, mMaterialState.requested()) |
                               differentBits(mSettled.mPolygon, mPolygonState.requested());
    // The flag is combined last, without a branch, so the comparison also runs on a snapshot that
    // was never filled and its result is then discarded.
    return mSettled.mValid & (bits == 0);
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
