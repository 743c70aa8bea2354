#pragma once
// The arithmetic of software skinning over raw vertex arrays: each vertex
// follows the palette matrix of its bone.

#include "scene/Transform.h"

#include <cstddef>
#include <cstdint>

namespace norvo::geometry {

// count float triples, one every stride bytes.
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

// destination[v] = source[v] x palette[bone(v)] for v below count: points
// (row vector with w = 1: the translation row is added) or directions (the
// 3x3 part only). A vertex whose bone lies outside the palette is left as
// the destination has it. Source and destination may be the same array.
// The caller vouches that every array holds count elements.
void skinPoints(const scene::Transform* palette, std::size_t paletteSize, BoneIndexArray bones, VectorArray source,
                MutableVectorArray destination, std::size_t count);
void skinDirections(const scene::Transform* palette, std::size_t paletteSize, BoneIndexArray bones,
                    VectorArray source, MutableVectorArray destination, std::size_t count);

} // namespace norvo::geometry
