// Skin::findMajorBone: the frame that best stands for a skinned mesh.

#include "core/Escape.h"
#include "core/Logger.h"
#include "geometry/MeshData.h"
#include "model/Skin.h"
#include "scene/Frame.h"
#include "scene/Node.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace norvo::geometry {

namespace {

using FrameSet = std::set<scene::Frame*>;

// Weights are four floats per vertex unless the stride says otherwise.
constexpr std::size_t kDefaultWeightStride = 4 * sizeof(float);

// The vertex index at position i of the INDEX attribute, or false when it
// lies outside the attribute's values or bytes.
bool readVertexIndex(const VertexAttribute& indices, std::int64_t i, std::uint32_t& vertex) {
    const std::uint8_t* data = indices.getHostData();
    if (data == nullptr || i < 0 || i >= indices.getLength()) {
        return false;
    }
    const bool wide = indices.getFormat() == VertexAttribute::FORMAT_FLOAT32 ||
                      VertexAttribute::integerSize(indices.getFormat()) == 4;
    const std::size_t size = wide ? 4 : 2;
    // A stride of 0 means tightly packed values. For 16-bit indices, position 5 then starts at
    // byte 10 and needs at least 12 bytes of data.
    const std::size_t step = indices.getStride() != 0 ? static_cast<std::size_t>(indices.getStride()) : size;
    const auto offset = static_cast<std::uint64_t>(i) * step;
    if (offset + size > indices.getHostDataSize()) {
        return false;
    }
    if (wide) {
        // Copied bytewise because a stride or buffer start need not be aligned for the integer
        // type.
        std::memcpy(&vertex, data + offset, 4);
    } else {
        std::uint16_t value = 0;
        std::memcpy(&value, data + offset, 2);
        vertex = value;
    }
    return true;
}

// Whether vertex v's first weight is above 0; false for a vertex beyond the
// weights.
bool hasWeight(const VertexAttribute& weights, std::uint32_t v) {
    const std::uint8_t* data = weights.getHostData();
    if (data == nullptr || static_cast<std::int64_t>(v) >= weights.getLength()) {
        return false;
    }
    const std::size_t step =
        weights.getStride() != 0 ? static_cast<std::size_t>(weights.getStride()) : kDefaultWeightStride;
    // With a stride of 0 the step is 16 bytes, so vertex 3 has its first weight at byte 48 and
    // needs 52 bytes of data.
    const auto offset = static_cast<std::uint64_t>(v) * step;
    if (offset + sizeof(float) > weights.getHostDataSize()) {
        return false;
    }
    float weight = 0.0f;
    std::memcpy(&weight, data + offset, sizeof(weight));
    // A NaN weight compares false and so counts as no weight.
    return weight > 0.0f;
}

// Vertex v's first bone index, or false for a vertex beyond the attribute.
bool readBoneIndex(const VertexAttribute& bones, std::uint32_t v, std::uint32_t& bone) {
    const std::uint8_t* data = bones.getHostData();
    if (data == nullptr || static_cast<std::int64_t>(v) >= bones.getLength()) {
        return false;
    }
    // The step is the component count, not the stride: with 4 components, vertex 3 has its first
    // bone index at byte 12. A negative count would wrap to a huge unsigned number, so its sign is
    // tested before the offset is used.
    const auto offset = static_cast<std::uint64_t>(v) * static_cast<std::uint64_t>(bones.getComponents());
    if (bones.getComponents() < 0 || offset >= bones.getHostDataSize()) {
        return false;
    }
    bone = data[offset];
    return true;
}

// True when the candidate is a node and each bone is either the candidate or below it. A frame
// that is not a node fails even if it is the sole bone. An empty set would pass for any node,
// which is why coveringFrame rules it out first.
bool covers(const scene::Frame* candidate, const FrameSet& bones) {
    const scene::Node* node = candidate->asNode();
    if (node == nullptr) {
        return false;
    }
    for (const scene::Frame* bone : bones) {
        if (bone != candidate && !node->isDescendant(bone)) {
            return false;
        }
    }
    return true;
}

std::size_t ancestorCount(const scene::Frame* frame) {
    std::size_t count = 0;
    for (const scene::Frame* parent = frame->getParent(); parent != nullptr; parent = parent->getParent()) {
        ++count;
    }
    return count;
}

// Prefers a bone that has all the others below it, then climbs from the bone with the fewest
// ancestors. A common ancestor lies above every bone, so any start would find it; the shallowest
// gives the shortest climb, and the first hit is the lowest. For two hands at depths 5 and 4 under
// a chest at depth 2, the climb starts at depth 4 and ends at the chest.
scene::Frame* coveringFrame(const FrameSet& bones) {
    if (bones.empty()) {
        return nullptr;
    }
    for (scene::Frame* bone : bones) {
        if (covers(bone, bones)) {
            return bone;
        }
    }
    scene::Frame* shallowest = *bones.begin();
    std::size_t fewest = ancestorCount(shallowest);
    for (scene::Frame* bone : bones) {
        const std::size_t count = ancestorCount(bone);
        if (count < fewest) {
            shallowest = bone;
            fewest = count;
        }
    }
    for (scene::Frame* ancestor = shallowest->getParent(); ancestor != nullptr; ancestor = ancestor->getParent()) {
        if (covers(ancestor, bones)) {
            return ancestor;
        }
    }
    // Reached when no single node holds all the bones, for example when they belong to separate
    // trees.
    return nullptr;
}

} // namespace

scene::Frame* Skin::findMajorBone(const MeshRange& mesh) {
    // Cached by index start alone, so ranges with the same start share one answer whatever their
    // count. A cached null is also a hit, which keeps the search and its warning from repeating.
    if (const auto cached = mMajorBoneCache.find(mesh.mIndexStart); cached != mMajorBoneCache.end()) {
        return cached->second.get();
    }

    FrameSet bones;
    const MeshData* meshData = mesh.mMeshData;
    if (meshData != nullptr && mSkinData && mBoneFrames && (meshData->getMask() & attributeMask(BLEND_WEIGHT)) != 0) {
        const VertexAttribute& indices = meshData->getAttribute(INDEX);
        const VertexAttribute& weights = meshData->getAttribute(BLEND_WEIGHT);
        const VertexAttribute& boneIndices = mSkinData->getBoneIndices();
        // 64-bit, and within the indices held: a hostile range neither wraps
        // around nor walks billions of positions that hold nothing.
        const std::int64_t begin = std::max<std::int64_t>(mesh.mIndexStart, 0);
        // For a start of 30, a count of 60 and 80 indices held, the loop visits 30 to 79. A
        // negative count is taken as 0 and gives an empty range.
        const std::int64_t end = std::min<std::int64_t>(
            static_cast<std::int64_t>(mesh.mIndexStart) + std::max(mesh.mIndexCount, 0), indices.getLength());
        for (std::int64_t i = begin; i < end; ++i) {
            std::uint32_t vertex = 0;
            std::uint32_t bone = 0;
            // Stops instead of skipping, since later positions lie even further past the end.
            if (!readVertexIndex(indices, i, vertex)) {
                break;
            }
            // Only this vertex is passed over; the next index may well name one that has a weight
            // and a bone.
            if (!hasWeight(weights, vertex) || !readBoneIndex(boneIndices, vertex, bone)) {
                continue;
            }
            if (scene::Frame* frame = mBoneFrames->getFrame(static_cast<std::int32_t>(bone))) {
                // Vertices that share a bone add its frame once, so the set holds distinct frames
                // and says nothing of how many vertices each one moves.
                bones.insert(frame);
            }
        }
    }

    // An empty set, as when the mesh has no blend weights, also yields null and takes the root
    // parent fallback. The result can still be null if there is no root parent.
    scene::Frame* result = coveringFrame(bones);
    if (result == nullptr) {
        result = mRootParent.get();
        logging::engineLog().warning("Unable to find major affecting bone for mesh '%s'. Using skin root parent",
                                     mesh.mName.c_str());
    }
    mMajorBoneCache[mesh.mIndexStart].reset(result);
    // Frame names come from streams: control characters are shown escaped.
    const std::string boneName = result != nullptr ? ::core::escapeControls(result->getName()) : std::string();
    logging::engineLog().debug("Assigning major affecting bone for mesh '%s': '%s'", mesh.mName.c_str(),
                               boneName.c_str());
    return result;
}

} // namespace norvo::geometry
