/*
 * Writes and reads a skin's bones, bone index attribute and partition lists as nested records in a
 * fixed field order, and keeps the partition lists keyed by index start. SkinData::serialize and
 * readFields mirror each other field by field, so a change to one needs the same change in the
 * other. Nested objects go out through core::writeObject; on the way in, an object made here is
 * passed to core::readObject, which must hand back that same address. Both read paths handle the
 * Object part first and then share readFields.
 */
#include "model/SkinData.h"

#include "core/Exception.h"
#include "object/ObjectFactory.h"
#include "object/Serializer.h"
#include "object/Stream.h"

#include <cstring>
#include <utility>

namespace norvo::geometry {

NORVO_DEFINE_TYPE(SkinData, "SkinData", &core::Object::sType)
NORVO_REGISTER_FACTORY(SkinData)
NORVO_DEFINE_SERIALIZABLE(SkinData, SkinData::Deserializer_1, SkinData::Deserializer_2)
NORVO_DEFINE_TYPE(SkinData::BoneData, "BoneData")
NORVO_DEFINE_SERIALIZABLE(SkinData::BoneData, SkinData::BoneData::Deserializer_1, SkinData::BoneData::Deserializer_2)

namespace {
// Four bytes with no terminator, so it is written and compared by explicit length and cannot be
// used as a C string.
constexpr char kBoneSignature[4] = {'B', 'D', 'A', 'T'};
// The smallest record a bone, the bone indices or a partition list can be:
// a null record or an "OREF".
constexpr std::size_t kMinRecordSize = 12;
// Per vertex of a bone: an index and a weight.
constexpr std::size_t kVertexWeightSize = 8;
// Per partition list: its index start and the smallest record.
constexpr std::size_t kMinPartitionEntrySize = 4 + kMinRecordSize;

// What a fresh bone index attribute holds until its record is read.
VertexAttribute freshBoneIndices() {
    VertexAttribute attribute(POSITION);
    attribute.setStorageMask(VertexAttribute::STORAGE_HARDWARE);
    attribute.addOwner();
    return attribute;
}

// Counts are stored as signed 32-bit values, so a larger size would not survive the cast. Callers
// put this test left of the &&, which keeps a bad count from reaching the stream.
bool fitsInt32(std::size_t size) {
    return size <= 0x7FFFFFFF;
}
} // namespace

SkinData::BoneData::~BoneData() = default;

void SkinData::BoneData::serialize(stream::Stream& stream, core::Serializer& /*serializer*/) const {
    core::writeSUID(*this, stream, kSerialVersionUID);
    core::checkWrite(*this, stream.write(kBoneSignature, 1, 4) == 4, "signature");
    core::checkWrite(*this, mSkinToBone.write(stream), "mSkinToBone");
    core::checkWrite(*this, stream.writeFloats(mBound.mCentre.data(), 3) && stream.writeRaw4(&mBound.mRadius),
                     "mBound");
    core::checkWrite(*this,
                     fitsInt32(mVertexData.size()) && stream.writeInt32(static_cast<std::int32_t>(mVertexData.size())),
                     "mVertexCount");
    for (const VertexWeight& vertex : mVertexData) {
        core::checkWrite(*this, stream.writeInt32(vertex.mIndex), "mVertexData[]::mIndex");
        core::checkWrite(*this, stream.writeRaw4(&vertex.mWeight), "mVertexData[]::mWeight");
    }
}

void SkinData::BoneData::deserializeLegacy(stream::Stream& stream, core::Serializer& /*serializer*/) {
    // The fifth byte stays zero, which ends the string when the four bytes read are printed with
    // %s below.
    char found[5] = {0, 0, 0, 0, 0};
    core::checkRead(*this, stream.read(found, 1, 4) == 4, "signature");
    if (std::memcmp(found, kBoneSignature, 4) != 0) {
        throw ::core::IllegalArgumentException("Invalid BoneData in stream (expected 'BDAT', found '%s')", found);
    }
    core::checkRead(*this, mSkinToBone.read(stream), "mSkinToBone");
    core::checkRead(*this, stream.readFloats(mBound.mCentre.data(), 3) && stream.readRaw4(&mBound.mRadius),
                    "mBound");
    std::int32_t count = 0;
    // An entry is a 4-byte index and a 4-byte weight, so 10 vertices take up 80 bytes after the
    // count.
    core::checkRead(*this, stream.readCount(count, kVertexWeightSize), "mVertexCount");
    // Filled aside and moved in at the end: if checkRead throws partway, the previous vertex list
    // is still whole, though the transform and the bound may already hold new values.
    std::vector<VertexWeight> vertices(static_cast<std::size_t>(count));
    for (VertexWeight& vertex : vertices) {
        core::checkRead(*this, stream.readInt32(vertex.mIndex), "mVertexData[]::mIndex");
        core::checkRead(*this, stream.readRaw4(&vertex.mWeight), "mVertexData[]::mWeight");
    }
    mVertexData = std::move(vertices);
}

SkinData::SkinData() : mBoneIndices(freshBoneIndices()) {}

SkinData::~SkinData() = default;

void SkinData::setBoneCount(std::int32_t count) {
    if (count < 0) {
        throw ::core::IllegalArgumentException("Invalid bone count %d", count);
    }
    // The old bones are destroyed by this assignment, even when the count stays the same, so
    // references obtained from getBone before the call must not be used after it.
    mBones = std::deque<BoneData>(static_cast<std::size_t>(count));
}

const SkinPartitionList* SkinData::findPartitionList(std::int32_t indexStart) const {
    const auto found = mPartitions.find(indexStart);
    return found == mPartitions.end() ? nullptr : found->second.get();
}

SkinPartitionList& SkinData::addPartitionList(std::unique_ptr<SkinPartitionList> list) {
    if (!list) {
        throw ::core::IllegalArgumentException("No partition list to register");
    }
    // Taken before the pointer is handed over, because list may be empty after the next line and
    // the error message still needs the number.
    const std::int32_t indexStart = list->getIndexStart();
    // try_emplace does not move from its argument when the key is taken; plain emplace gives no
    // such promise. With a list at 30 already registered, a second one for 30 leaves the map
    // unchanged and position refers to the first.
    const auto [position, added] = mPartitions.try_emplace(indexStart, std::move(list));
    if (!added) {
        // list still owns the refused one and frees it on the way out.
        throw ::core::IllegalArgumentException("An existing partition list (%X) has already been registered for index '%d'",
                                               core::streamAddress(position->second.get()), indexStart);
    }
    // The map owns the list from here on, and the reference holds until its entry is removed.
    return *position->second;
}

void SkinData::serialize(stream::Stream& stream, core::Serializer& serializer) const {
    core::writeSUID(*this, stream, kSerialVersionUID);
    Object::serialize(stream, serializer);
    // The bone count leads the record, but the bones themselves follow only after the two limits
    // and the transform. readFields depends on this order.
    core::checkWrite(*this, fitsInt32(mBones.size()) && stream.writeInt32(static_cast<std::int32_t>(mBones.size())),
                     "SkinData::mBoneCount");
    core::checkWrite(*this, stream.writeInt32(mMaxBonesPerVertex), "SkinData::mMaxBonesPerVertex");
    core::checkWrite(*this, stream.writeInt32(mMaxBonesPerPartition), "SkinData::mMaxBonesPerPartition");
    core::checkWrite(*this, mRootParentToSkin.write(stream), "SkinData::mRootParentToSkin");
    for (const BoneData& bone : mBones) {
        core::writeObject(serializer, &bone, stream, false);
    }
    core::writeObject(serializer, &mBoneIndices, stream, false);
    core::checkWrite(*this,
                     fitsInt32(mPartitions.size()) &&
                         stream.writeInt32(static_cast<std::int32_t>(mPartitions.size())),
                     "SkinData::mPartitions::size");
    // The map iterates by ascending index start, so the order of the records does not depend on
    // the order of registration. The key precedes its list because the reader needs it to
    // construct the list object.
    for (const auto& [indexStart, list] : mPartitions) {
        core::checkWrite(*this, stream.writeInt32(indexStart), "SkinData::mPartitions[]::index start");
        core::writeObject(serializer, list.get(), stream, false);
    }
}

void SkinData::deserializeLegacy(stream::Stream& stream, core::Serializer& serializer) {
    Object::deserializeLegacy(stream, serializer);
    readFields(stream, serializer);
}

void SkinData::Deserializer_2::read(SkinData& object, stream::Stream& stream, core::Serializer& serializer) const {
    // The qualified name selects Object's own version without virtual dispatch, so the base part
    // is consumed before the SkinData fields that follow it.
    object.Object::deserialize(stream, serializer);
    object.readFields(stream, serializer);
}

// Fields are overwritten as they arrive. A failure partway leaves the object with a mix of new and
// earlier values, not with its former state.
void SkinData::readFields(stream::Stream& stream, core::Serializer& serializer) {
    std::int32_t boneCount = 0;
    core::checkRead(*this, stream.readCount(boneCount, kMinRecordSize), "SkinData::mBoneCount");
    core::checkRead(*this, stream.readInt32(mMaxBonesPerVertex), "SkinData::mMaxBonesPerVertex");
    core::checkRead(*this, stream.readInt32(mMaxBonesPerPartition), "SkinData::mMaxBonesPerPartition");
    core::checkRead(*this, mRootParentToSkin.read(stream), "SkinData::mRootParentToSkin");

    // Bones are made one at a time as their records arrive, so a count the
    // stream cannot back never allocates more than the records read.
    mBones.clear();
    for (std::int32_t i = 0; i < boneCount; ++i) {
        BoneData& bone = mBones.emplace_back();
        // Comparing addresses rejects a record that resolves to null or to some other object,
        // either of which would leave this bone at its defaults.
        core::checkRead(*this, core::readObject(serializer, BoneData::sType, &bone, stream) == &bone,
                        "SkinData::mBones[]");
    }

    // Reset first, so that nothing set before or left by an earlier read mixes with what the
    // record supplies.
    mBoneIndices = freshBoneIndices();
    core::checkRead(*this,
                    core::readObject(serializer, VertexAttribute::sType, &mBoneIndices, stream) == &mBoneIndices,
                    "SkinData::mBoneIndices");

    std::int32_t listCount = 0;
    // An entry needs at least 16 bytes, 4 for the index start and 12 for the smallest record, so
    // three lists take no less than 48.
    core::checkRead(*this, stream.readCount(listCount, kMinPartitionEntrySize), "SkinData::mPartitions::size");
    for (std::int32_t i = 0; i < listCount; ++i) {
        std::int32_t indexStart = 0;
        core::checkRead(*this, stream.readInt32(indexStart), "SkinData::mPartitions[]::index start");
        // Kept aside until registered: if the record fails or is refused,
        // the list outlives the read.
        SkinPartitionList* read =
            mUnregisteredPartitions.emplace_back(std::make_unique<SkinPartitionList>(indexStart)).get();
        core::checkRead(*this, core::readObject(serializer, SkinPartitionList::sType, read, stream) == read,
                        "SkinData::mPartitions[]");
        // The key is what the list reports once its record has been read, not the number that came
        // ahead of it; should the two differ, the list's own value counts.
        const std::int32_t start = read->getIndexStart();
        // Looked up before anything is moved, so a duplicate stays in mUnregisteredPartitions when
        // the exception leaves. If two records both report 0, the first is in the map and the
        // second is kept aside.
        if (const auto registered = mPartitions.find(start); registered != mPartitions.end()) {
            throw ::core::IllegalArgumentException(
                "An existing partition list (%X) has already been registered for index '%d'",
                core::streamAddress(registered->second.get()), start);
        }
        mPartitions.emplace(start, std::move(mUnregisteredPartitions.back()));
        // Drops the pointer emptied by the move, so lists that registered leave no entry behind.
        mUnregisteredPartitions.pop_back();
    }
}

} // namespace norvo::geometry
