/*
 * Writes and reads a list of skin partitions as one record: a SUID, four signature bytes, the
 * index start, the partition count and then one object record per partition. The legacy reader
 * begins at the signature, so the SUID that the writer puts first must already have been consumed.
 * Fields carry no names, so both sides must keep the same order.
 */
#include "model/SkinPartitionList.h"

#include "core/Exception.h"
#include "object/Serializer.h"
#include "object/Stream.h"

#include <cstring>

namespace norvo::geometry {

NORVO_DEFINE_TYPE(SkinPartitionList, "SkinPartitionList")
NORVO_DEFINE_SERIALIZABLE(SkinPartitionList, SkinPartitionList::Deserializer_1, SkinPartitionList::Deserializer_2)

namespace {
constexpr char kSignature[4] = {'S', 'K', 'P', 'L'};
// The smallest record a partition can be: a null record or an "OREF".
constexpr std::size_t kMinRecordSize = 12;
} // namespace

SkinPartitionList::~SkinPartitionList() = default;

SkinPartition& SkinPartitionList::addPartition() {
    return *mPartitions.emplace_back(std::make_unique<SkinPartition>());
}

void SkinPartitionList::serialize(stream::Stream& stream, core::Serializer& serializer) const {
    core::writeSUID(*this, stream, kSerialVersionUID);
    core::checkWrite(*this, stream.write(kSignature, 1, 4) == 4, "signature");
    core::checkWrite(*this, stream.writeInt32(mIndexStart), "mIndexStart");
    // The size is tested before the cast, so a count above 2^31 - 1 fails the check and is not
    // written truncated.
    core::checkWrite(*this,
                     mPartitions.size() <= 0x7FFFFFFF &&
                         stream.writeInt32(static_cast<std::int32_t>(mPartitions.size())),
                     "size");
    for (const auto& partition : mPartitions) {
        core::writeObject(serializer, partition.get(), stream, false);
    }
}

void SkinPartitionList::deserializeLegacy(stream::Stream& stream, core::Serializer& serializer) {
    // The fifth byte stays zero and ends the string that the message below prints.
    char found[5] = {0, 0, 0, 0, 0};
    core::checkRead(*this, stream.read(found, 1, 4) == 4, "signature");
    if (std::memcmp(found, kSignature, 4) != 0) {
        throw ::core::IllegalArgumentException("Invalid SkinPartitionList in stream (expected 'SKPL', found '%s')",
                                               found);
    }
    core::checkRead(*this, stream.readInt32(mIndexStart), "mIndexStart");
    std::int32_t count = 0;
    core::checkRead(*this, stream.readCount(count, kMinRecordSize), "size");
    // Reading appends: a list that holds 2 partitions and reads a count of 3 ends with 5.
    for (std::int32_t i = 0; i < count; ++i) {
        // Appended before it is read: the stream may refer to it by address.
        SkinPartition& partition = addPartition();
        // The result must be the very partition passed in; another object or null fails the check.
        core::checkRead(*this, core::readObject(serializer, SkinPartition::sType, &partition, stream) == &partition,
                        "mPartitions[]");
    }
}

} // namespace norvo::geometry
