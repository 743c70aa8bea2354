/*
 * Computes the matrices that carry a mesh's vertices along with its bones, and stores what they
 * are computed from. The palette has one entry per bone of the skin data, built from the bone
 * frames and the root parent; writePartitionPalette then copies out the entries that one partition
 * names. Reading a skin fills in the root, the frames and the skin data before it allocates the
 * palette, since the computation uses all three. The skinning mode decides separately which vertex
 * attributes are deformed.
 */
#include "model/Skin.h"

#include "core/Exception.h"
#include "geometry/MeshData.h"
#include "object/ObjectFactory.h"
#include "object/Serializer.h"
#include "object/Stream.h"
#include "scene/Frame.h"

#include <algorithm>
#include <cstring>

namespace norvo::geometry {

NORVO_DEFINE_TYPE(Skin, "Skin", &core::Object::sType)
NORVO_REGISTER_FACTORY(Skin)
NORVO_DEFINE_SERIALIZABLE(Skin, Skin::Deserializer_1, Skin::Deserializer_2)

namespace {
constexpr AttributeMapping kDeformedMappings[] = {POSITION, NORMAL, TANGENT};
} // namespace

Skin::~Skin() = default;

// The mode is read from the stream as four raw bytes, so a value outside the enum can be stored.
bool Skin::hasKnownSkinningMode() const {
    return mSkinningMode == SKIN_POSITIONS || mSkinningMode == SKIN_NORMALS || mSkinningMode == SKIN_TANGENTS;
}

std::uint32_t Skin::getDeformedMask() const {
    switch (mSkinningMode) {
    case SKIN_POSITIONS:
        return attributeMask(POSITION);
    case SKIN_NORMALS:
        return attributeMask(POSITION) | attributeMask(NORMAL);
    case SKIN_TANGENTS:
        return attributeMask(POSITION) | attributeMask(NORMAL) | attributeMask(TANGENT);
    default:
        return 0;
    }
}

void Skin::markDeformedAttributes(MeshData& meshData) const {
    // The mesh data may lack some attributes: SKIN_TANGENTS on data without TANGENT marks at most
    // POSITION and NORMAL.
    const std::uint32_t deformed = getDeformedMask() & meshData.getMask();
    for (const AttributeMapping mapping : kDeformedMappings) {
        if ((deformed & attributeMask(mapping)) != 0) {
            meshData.getAttribute(mapping).setKeepHostData(true);
        }
    }
}

void Skin::allocatePalette() {
    mPalette.assign(mSkinData ? static_cast<std::size_t>(mSkinData->getBoneCount()) : 0, scene::Transform{});
    computePalette();
}

void Skin::computePalette() {
    const std::size_t bones = mSkinData ? static_cast<std::size_t>(mSkinData->getBoneCount()) : 0;
    // The skin data may have been replaced since the last allocation, so the size is set again
    // before entries are written.
    mPalette.resize(bones);
    scene::Transform rootInverse;
    if (scene::Frame* root = mRootParent.get()) {
        rootInverse = root->getInverseWorldTransform();
    }
    for (std::size_t i = 0; i < bones; ++i) {
        const scene::Frame* frame = mBoneFrames ? mBoneFrames->getFrame(static_cast<std::int32_t>(i)) : nullptr;
        if (frame == nullptr) {
            mPalette[i] = scene::Transform{};
            continue;
        }
        // From the mesh's space to the bone's, out to the world, then back relative to the root.
        // With pure shifts along x of -1 for skin-to-bone, a frame at 5 and a root at 3, the entry
        // shifts by -1 + 5 - 3 = 1.
        mScratch = scene::composeFull(mSkinData->getBone(static_cast<std::int32_t>(i)).mSkinToBone,
                                      frame->getWorldTransform());
        mPalette[i] = scene::composeFull(mScratch, rootInverse);
    }
    mPaletteDirty = false;
}

std::size_t Skin::writePartitionPalette(const SkinPartition& partition, float* matrices, std::size_t capacity) const {
    const std::vector<std::int32_t>& bones = partition.getBoneIndexList().values();
    // A list longer than the capacity is cut: 60 bones with room for 50 write 50.
    const std::size_t count = std::min(bones.size(), capacity);
    static const scene::Transform sIdentity;
    for (std::size_t i = 0; i < count; ++i) {
        const std::int32_t bone = bones[i];
        const bool inPalette = bone >= 0 && static_cast<std::size_t>(bone) < mPalette.size();
        // With 60 palette entries the list 4, 99, 7 gives entry 4, the identity and entry 7, the
        // last starting at float 32.
        const scene::Transform& matrix = inPalette ? mPalette[static_cast<std::size_t>(bone)] : sIdentity;
        std::memcpy(matrices + 16 * i, matrix.mMatrix, sizeof(matrix.mMatrix));
    }
    return count;
}

void Skin::serialize(stream::Stream& stream, core::Serializer& serializer) const {
    core::writeSUID(*this, stream, kSerialVersionUID);
    Object::serialize(stream, serializer);
    core::checkWrite(*this, stream.writeRaw4(&mSkinningMode) && stream.writeByte(mFlag));
    core::writeObject(serializer, mRootParent.get(), stream, true);
    core::writeObject(serializer, mBoneFrames.get(), stream, true);
    core::writeObject(serializer, mSkinData.get(), stream, true);
}

void Skin::deserializeLegacy(stream::Stream& stream, core::Serializer& serializer) {
    Object::deserializeLegacy(stream, serializer);
    readFields(stream, serializer);
}

void Skin::Deserializer_2::read(Skin& object, stream::Stream& stream, core::Serializer& serializer) const {
    object.Object::deserialize(stream, serializer);
    object.readFields(stream, serializer);
}

void Skin::readFields(stream::Stream& stream, core::Serializer& serializer) {
    core::checkRead(*this, stream.readRaw4(&mSkinningMode) && stream.readByte(mFlag));
    scene::Frame* root = core::readObjectAs<scene::Frame>(serializer, stream);
    if (root != nullptr && root->getName().empty()) {
        // This renames the frame itself, so everything else that refers to it sees the new name.
        root->setName(kRootParentName);
    }
    mRootParent.reset(root);
    mBoneFrames = core::readObjectAs<BoneFrames>(serializer, stream);
    mSkinData = core::readObjectAs<SkinData>(serializer, stream);
    if (mSkinData) {
        allocatePalette();
    }
}

} // namespace norvo::geometry
