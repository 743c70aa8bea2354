#include "model/SoftwareSkinning.h"

#include <cstring>

namespace norvo::geometry {

namespace {

template <bool kPoints>
void skin(const scene::Transform* palette, std::size_t paletteSize, BoneIndexArray bones, VectorArray source,
          MutableVectorArray destination, std::size_t count) {
    const std::uint8_t* in = source.mData;
    std::uint8_t* out = destination.mData;
    const std::uint8_t* bone = bones.mData;
    for (std::size_t v = 0; v < count; ++v, in += source.mStride, out += destination.mStride, bone += bones.mStep) {
        const std::size_t b = *bone;
        if (b >= paletteSize) {
            continue;
        }
        const float (&m)[4][4] = palette[b].mMatrix;
        float p[3];
        std::memcpy(p, in, sizeof(p));
        float r[3];
        for (int c = 0; c < 3; ++c) {
            r[c] = m[0][c] * p[0] + m[1][c] * p[1] + m[2][c] * p[2];
            if constexpr (kPoints) {
                r[c] += m[3][c];
            }
        }
        std::memcpy(out, r, sizeof(r));
    }
}

} // namespace

void skinPoints(const scene::Transform* palette, std::size_t paletteSize, BoneIndexArray bones, VectorArray source,
                MutableVectorArray destination, std::size_t count) {
    skin<true>(palette, paletteSize, bones, source, destination, count);
}

void skinDirections(const scene::Transform* palette, std::size_t paletteSize, BoneIndexArray bones,
                    VectorArray source, MutableVectorArray destination, std::size_t count) {
    skin<false>(palette, paletteSize, bones, source, destination, count);
}

} // namespace norvo::geometry
