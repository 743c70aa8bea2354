/*
 * Writes and reads one skin partition: a signature, the start and count of its triangle indices,
 * then a bone index list and a triangle index list embedded as records of their own. The two list
 * types share writeRecord and readRecord, and differ in the signature and the name used in errors.
 * Writers put the serial version UID first, while the readers here begin at the signature, so the
 * UID must already have been consumed when they run.
 */
#include "model/SkinPartition.h"

#include "core/Exception.h"
#include "object/Serializer.h"
#include "object/Stream.h"

#include <cstring>
#include <utility>

namespace norvo::geometry {

NORVO_DEFINE_TYPE(SkinPartition, "SkinPartition")
NORVO_DEFINE_SERIALIZABLE(SkinPartition, SkinPartition::Deserializer_1, SkinPartition::Deserializer_2)
NORVO_DEFINE_TYPE(SkinPartition::BoneIndexList, "BoneIndexList")
NORVO_DEFINE_SERIALIZABLE(SkinPartition::BoneIndexList, SkinPartition::BoneIndexList::Deserializer_1,
                          SkinPartition::BoneIndexList::Deserializer_2)
NORVO_DEFINE_TYPE(SkinPartition::TriangleIndexList, "TriangleIndexList")
NORVO_DEFINE_SERIALIZABLE(SkinPartition::TriangleIndexList, SkinPartition::TriangleIndexList::Deserializer_1,
                          SkinPartition::TriangleIndexList::Deserializer_2)

namespace {
constexpr char kPartitionSignature[4] = {'S', 'K', 'N', 'P'};
// Terminated strings, unlike the array above, because readRecord prints the expected signature
// with %s. Only the first four bytes go to the stream.
constexpr const char* kBoneListSignature = "BOIL";
constexpr const char* kTriangleListSignature = "TRIL";
} // namespace

SkinPartition::IndexList::~IndexList() = default;

void SkinPartition::IndexList::writeRecord(stream::Stream& stream, const char* signature) const {
    // Asked through a call and not taken from a constant, since this one method writes records for
    // both list types.
    core::writeSUID(*this, stream, serialVersionUID());
    core::checkWrite(*this, stream.write(signature, 1, 4) == 4, "signature");
    // The cast comes ahead of the range check, but the && below tests the size first, so a
    // truncated count is not written.
    const auto count = static_cast<std::int32_t>(mValues.size());
    core::checkWrite(*this, mValues.size() <= 0x7FFFFFFF && stream.writeInt32(count), "size");
    // An empty list ends at its zero count. readRecord skips the data under the same condition,
    // which keeps the two in step.
    if (count != 0) {
        core::checkWrite(*this, stream.writeInt32Array(mValues.data(), mValues.size()), "data");
    }
}

void SkinPartition::IndexList::readRecord(stream::Stream& stream, const char* signature, const char* className) {
    char found[5] = {0, 0, 0, 0, 0};
    core::checkRead(*this, stream.read(found, 1, 4) == 4, "signature");
    // Compares exactly four bytes, so signature must point to at least that many; a terminator
    // after them is ignored.
    if (std::memcmp(found, signature, 4) != 0) {
        throw ::core::IllegalArgumentException("Invalid %s in stream (expected '%s', found '%s')", className,
                                               signature, found);
    }
    std::int32_t count = 0;
    // Each value takes 4 bytes, so the 9 indices of 3 triangles fill 36 bytes after the count.
    core::checkRead(*this, stream.readCount(count, 4), "size");
    // A local vector keeps mValues intact if the data cannot be read. With a count of 0 it stays
    // empty, and the move at the end then clears whatever the list held before.
    std::vector<std::int32_t> values;
    if (count != 0) {
        core::checkRead(*this, stream.readInt32Array(values, count), "data");
    }
    mValues = std::move(values);
}

void SkinPartition::BoneIndexList::serialize(stream::Stream& stream, core::Serializer& /*serializer*/) const {
    writeRecord(stream, kBoneListSignature);
}

void SkinPartition::BoneIndexList::deserializeLegacy(stream::Stream& stream, core::Serializer& /*serializer*/) {
    readRecord(stream, kBoneListSignature, "BoneIndexList");
}

void SkinPartition::TriangleIndexList::serialize(stream::Stream& stream, core::Serializer& /*serializer*/) const {
    writeRecord(stream, kTriangleListSignature);
}

void SkinPartition::TriangleIndexList::deserializeLegacy(stream::Stream& stream,
                                                         core::Serializer& /*serializer*/) {
    readRecord(stream, kTriangleListSignature, "TriangleIndexList");
}

SkinPartition::~SkinPartition() = default;

void SkinPartition::serialize(stream::Stream& stream, core::Serializer& serializer) const {
    core::writeSUID(*this, stream, kSerialVersionUID);
    core::checkWrite(*this, stream.write(kPartitionSignature, 1, 4) == 4, "signature");
    // Start and count are stored as they stand, with no check against the triangle index list that
    // follows.
    core::checkWrite(*this, stream.writeInt32(mTriangleIndexStart), "mTriangleIndexStart");
    core::checkWrite(*this, stream.writeInt32(mTriangleIndexCount), "mTriangleIndexCount");
    core::writeObject(serializer, &mBoneIndexList, stream, false);
    core::writeObject(serializer, &mTriangleIndexList, stream, false);
}

// Mirrors serialize from the signature on. Both numbers are overwritten before the lists are read,
// so a failure in a list leaves the partition with new numbers beside contents that may be old.
void SkinPartition::deserializeLegacy(stream::Stream& stream, core::Serializer& serializer) {
    char found[5] = {0, 0, 0, 0, 0};
    core::checkRead(*this, stream.read(found, 1, 4) == 4, "signature");
    if (std::memcmp(found, kPartitionSignature, 4) != 0) {
        // The message has always named the list.
        throw ::core::IllegalArgumentException(
            "Invalid SkinPartitionList in stream (expected 'SKNP', found '%s')", found);
    }
    core::checkRead(*this, stream.readInt32(mTriangleIndexStart), "mTriangleIndexStart");
    core::checkRead(*this, stream.readInt32(mTriangleIndexCount), "mTriangleIndexCount");
    // The lists are embedded: a null record or a back-reference to another
    // list would leave them unread.
    core::checkRead(*this, core::readObject(serializer, BoneIndexList::sType, &mBoneIndexList, stream) ==
                               &mBoneIndexList,
                    "mBoneIndexList");
    // Must come after the bone index list, in the order serialize writes them. The address check
    // requires that the embedded member itself was filled.
    core::checkRead(*this, core::readObject(serializer, TriangleIndexList::sType, &mTriangleIndexList, stream) ==
                               &mTriangleIndexList,
                    "mTriangleIndexList");
}

} // namespace norvo::geometry
