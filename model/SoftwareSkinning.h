#pragma once
// The arithmetic of software skinning over raw vertex arrays: each vertex
// follows the palette matrix of its bone.

#include "scene/Transform.h"

#include <cstddef>
#include <cstdint>

namespace norvo::geometry {

// Float triples, one every stride bytes.
struct VectorArray {
    const std::uint8_t* mData = nullptr;
    std::size_t mStride = 0;
};
struct MutableVectorArray {
    std::uint8_t* mData = nullptr;
    std::size_t mStride = 0;
};
// The bone of vertex v is the byte at v x step.
struct BoneIndexArray {
    const std::uint8_t* mData = nullptr;
    std::size_t mStep = 0;
};

// One attribute to deform: points (row vector with w = 1, the translation
// row added) or directions (the 3x3 part only).
struct SkinnedArray {
    VectorArray mSource;
    MutableVectorArray mDestination;
    bool mPoints = false;
};

// The most arrays one pass deforms: positions, normals and tangents.
inline constexpr std::size_t kMaxSkinnedArrays = 3;

// destination[v] = source[v] x palette[bone(v)] for v below count, for each
// array in one pass over the vertices; at most one array of points, and it
// comes first. A vertex whose bone lies outside the palette is left as the
// destinations have it. A source and its destination may be the same array.
// The caller vouches that every array holds count elements.
void skinArrays(const scene::Transform* palette, std::size_t paletteSize, BoneIndexArray bones,
                const SkinnedArray* arrays, std::size_t arrayCount, std::size_t count);

} // namespace norvo::geometry
