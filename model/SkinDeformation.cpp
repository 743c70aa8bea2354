// Skin::deform: software skinning between two vertex buffers.

#include "model/Skin.h"
#include "model/SoftwareSkinning.h"

#include <algorithm>
#include <cstdint>

namespace norvo::geometry {

namespace {

constexpr std::size_t kVectorBytes = 3 * sizeof(float);

// How many float triples an attribute can hand out: none for a layout that
// is not floats, holds fewer than three components, has components wider
// than its stride, or no host bytes; never more than its bytes hold.
std::size_t usableVectors(const renderer::BufferAttribute* attribute) {
    if (attribute == nullptr || attribute->getHostData() == nullptr ||
        attribute->getFormat() != VertexAttribute::FORMAT_FLOAT32 || attribute->getComponents() < 3 ||
        attribute->getLength() <= 0) {
        return 0;
    }
    const auto stride = static_cast<std::size_t>(attribute->getStride());
    if (static_cast<std::uint64_t>(attribute->getComponents()) * sizeof(float) > stride) {
        return 0;
    }
    const std::size_t size = attribute->getHostDataSize();
    const std::size_t fit = size < kVectorBytes ? 0 : (size - kVectorBytes) / stride + 1;
    return std::min(static_cast<std::size_t>(attribute->getLength()), fit);
}

// How many vertices the bone index attribute names a bone for: one byte
// every `components` bytes, components within the stride.
std::size_t usableBones(const VertexAttribute& bones) {
    const std::int32_t step = bones.getComponents();
    if (bones.getHostData() == nullptr || step <= 0 || step > bones.getStride() || bones.getLength() <= 0) {
        return 0;
    }
    const std::size_t fit = (bones.getHostDataSize() - 1) / static_cast<std::size_t>(step) + 1;
    return std::min(static_cast<std::size_t>(bones.getLength()), fit);
}

} // namespace

void Skin::deform(const renderer::VertexBuffer& source, renderer::VertexBuffer& destination) const {
    if (!hasKnownSkinningMode() || !mSkinData || mPalette.empty()) {
        return;
    }
    const VertexAttribute& boneIndices = mSkinData->getBoneIndices();
    const std::size_t boneCount = usableBones(boneIndices);
    if (boneCount == 0) {
        return;
    }
    const BoneIndexArray bones{boneIndices.getHostData(), static_cast<std::size_t>(boneIndices.getComponents())};

    // Every qualifying mapping, in mapping order; announced in the reverse
    // order.
    AttributeMapping deformed[kMaxSkinnedArrays];
    SkinnedArray arrays[kMaxSkinnedArrays];
    std::size_t counts[kMaxSkinnedArrays];
    std::size_t deformedCount = 0;
    const std::uint32_t mask = getDeformedMask();
    for (const AttributeMapping mapping : {POSITION, NORMAL, TANGENT}) {
        if ((mask & attributeMask(mapping)) == 0) {
            continue;
        }
        const renderer::BufferAttribute* in = source.getAttribute(mapping);
        renderer::BufferAttribute* out = destination.getAttribute(mapping);
        const std::size_t count = std::min({boneCount, usableVectors(in), usableVectors(out)});
        // A destination sharing the source's bytes is the mesh data itself
        // (no private copy): skinning it would compound every frame.
        if (count == 0 || in->getHostData() == out->getHostData()) {
            continue;
        }
        arrays[deformedCount] = SkinnedArray{{in->getHostData(), static_cast<std::size_t>(in->getStride())},
                                             {out->getHostData(), static_cast<std::size_t>(out->getStride())},
                                             mapping == POSITION};
        counts[deformedCount] = count;
        deformed[deformedCount++] = mapping;
    }
    if (deformedCount == 0) {
        return;
    }

    // One pass over the vertices all arrays hold, then each array alone over
    // the vertices only it holds.
    const std::size_t common = *std::min_element(counts, counts + deformedCount);
    skinArrays(mPalette.data(), mPalette.size(), bones, arrays, deformedCount, common);
    for (std::size_t a = 0; a < deformedCount; ++a) {
        if (counts[a] == common) {
            continue;
        }
        SkinnedArray tail = arrays[a];
        tail.mSource.mData += common * tail.mSource.mStride;
        tail.mDestination.mData += common * tail.mDestination.mStride;
        const BoneIndexArray tailBones{bones.mData + common * bones.mStep, bones.mStep};
        skinArrays(mPalette.data(), mPalette.size(), tailBones, &tail, 1, counts[a] - common);
    }

    while (deformedCount > 0) {
        const AttributeMapping mapping = deformed[--deformedCount];
        destination.uploadAttribute(mapping, *destination.getAttribute(mapping));
    }
}

} // namespace norvo::geometry
