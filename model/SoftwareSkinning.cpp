/*
 * Deforms up to three vertex arrays in one walk over the vertices, multiplying each float triple
 * by the palette matrix that the vertex's bone byte selects. Control goes from skinArrays through
 * skinWithDirections to one instance of skinPass, turning the run-time number and kind of arrays
 * into template arguments, so that the loops over arrays have fixed bounds.
 */
#include "model/SoftwareSkinning.h"

#include <cstring>

namespace norvo::geometry {

namespace {

struct Vector {
    float x, y, z;
};

// One float at a time: a 12-byte block copy through the stack stalls on
// store forwarding.
inline float loadFloat(const std::uint8_t* bytes) {
    // Copying the bytes also works where the address is not aligned for a float, which a byte
    // stride does not promise.
    float value = 0.0f;
    std::memcpy(&value, bytes, sizeof(value));
    return value;
}

inline Vector load(const std::uint8_t* bytes) {
    return Vector{loadFloat(bytes), loadFloat(bytes + 4), loadFloat(bytes + 8)};
}

inline void store(std::uint8_t* bytes, const Vector& v) {
    std::memcpy(bytes, &v.x, 4);
    std::memcpy(bytes + 4, &v.y, 4);
    std::memcpy(bytes + 8, &v.z, 4);
}

// With an identity 3x3 part and a last row starting (10, 0, 0), the point (1, 2, 3) becomes (11,
// 2, 3) while the same direction stays (1, 2, 3). Nothing is normalised here, so a scaling matrix
// changes the length of a direction.
template <bool kPoint>
inline Vector transform(const float (&m)[4][4], const Vector& p) {
    Vector r{m[0][0] * p.x + m[1][0] * p.y + m[2][0] * p.z, m[0][1] * p.x + m[1][1] * p.y + m[2][1] * p.z,
             m[0][2] * p.x + m[1][2] * p.y + m[2][2] * p.z};
    if constexpr (kPoint) {
        r.x += m[3][0];
        r.y += m[3][1];
        r.z += m[3][2];
    }
    return r;
}

template <bool kPoints, std::size_t kDirections>
void skinPass(const scene::Transform* palette, std::size_t paletteSize, BoneIndexArray bones,
              const SkinnedArray* arrays, std::size_t count) {
    // This must be at least 1, since the local arrays below cannot have zero length.
    constexpr std::size_t kArrays = (kPoints ? 1 : 0) + kDirections;
    const std::uint8_t* in[kArrays];
    std::uint8_t* out[kArrays];
    std::size_t inStride[kArrays];
    std::size_t outStride[kArrays];
    for (std::size_t a = 0; a < kArrays; ++a) {
        in[a] = arrays[a].mSource.mData;
        out[a] = arrays[a].mDestination.mData;
        inStride[a] = arrays[a].mSource.mStride;
        outStride[a] = arrays[a].mDestination.mStride;
    }
    const std::uint8_t* bone = bones.mData;
    // A step of 0 leaves every vertex on the first bone byte.
    for (std::size_t v = 0; v < count; ++v, bone += bones.mStep) {
        // One byte selects the bone, so palette entries above 255 cannot be reached.
        const std::size_t b = *bone;
        if (b < paletteSize) [[likely]] {
            // Every product before any store: the byte stores may alias
            // anything, the palette included, and would force the matrix to
            // be read again.
            const float (&m)[4][4] = palette[b].mMatrix;
            Vector r[kArrays] = {};
            for (std::size_t a = 0; a < kArrays; ++a) {
                r[a] = kPoints && a == 0 ? transform<true>(m, load(in[a])) : transform<false>(m, load(in[a]));
            }
            for (std::size_t a = 0; a < kArrays; ++a) {
                store(out[a], r[a]);
            }
        }
        // The cursors advance for a skipped vertex too; otherwise later vertices would no longer
        // match their bone bytes.
        for (std::size_t a = 0; a < kArrays; ++a) {
            in[a] += inStride[a];
            out[a] += outStride[a];
        }
    }
}

template <bool kPoints>
void skinWithDirections(const scene::Transform* palette, std::size_t paletteSize, BoneIndexArray bones,
                        const SkinnedArray* arrays, std::size_t directions, std::size_t count) {
    switch (directions) {
    case 0:
        if constexpr (kPoints) {
            skinPass<true, 0>(palette, paletteSize, bones, arrays, count);
        }
        break;
    case 1:
        skinPass<kPoints, 1>(palette, paletteSize, bones, arrays, count);
        break;
    case 2:
        skinPass<kPoints, 2>(palette, paletteSize, bones, arrays, count);
        break;
    // Reached with three directions and no points. Points with three directions would make four
    // arrays, which skinArrays turns away, so that instance is not built.
    default:
        if constexpr (!kPoints) {
            skinPass<false, 3>(palette, paletteSize, bones, arrays, count);
        }
        break;
    }
}

} // namespace

void skinArrays(const scene::Transform* palette, std::size_t paletteSize, BoneIndexArray bones,
                const SkinnedArray* arrays, std::size_t arrayCount, std::size_t count) {
    if (arrayCount == 0 || arrayCount > kMaxSkinnedArrays || count == 0) {
        return;
    }
    // Only the first array's flag is looked at; the arrays after it are transformed as directions
    // whatever their own flags say.
    if (arrays[0].mPoints) {
        skinWithDirections<true>(palette, paletteSize, bones, arrays, arrayCount - 1, count);
    } else {
        skinWithDirections<false>(palette, paletteSize, bones, arrays, arrayCount, count);
    }
}

} // namespace norvo::geometry
