/*
 * Holds a mesh's vertex attributes in a table of sixteen slots that are filled on demand, and
 * moves them to and from streams. Writable access creates a missing slot, while const access lends
 * a shared empty attribute and leaves the table as it was. The in-use mask is kept apart from the
 * table, so a bit may be set for a slot that holds nothing, and both releasing and writing have to
 * allow for that. The version 2 reader and the legacy reader differ only in how they read the
 * Object part, then share one field reader whose order must match the writer's.
 */
#include "geometry/MeshData.h"

#include "core/Exception.h"
#include "object/ObjectFactory.h"
#include "object/Serializer.h"
#include "object/Stream.h"

#include <bit>
#include <utility>

namespace norvo::geometry {

NORVO_DEFINE_TYPE(MeshData, "MeshData", &core::Object::sType)
NORVO_REGISTER_FACTORY(MeshData)
NORVO_DEFINE_SERIALIZABLE(MeshData, MeshData::Deserializer_1, MeshData::Deserializer_2)

namespace {
constexpr const char* kMappingLabel = "MeshData::mAttribute[]::mapping";
// The smallest encoding of one attribute: its mapping and a back-reference.
constexpr std::size_t kMinAttributeSize = 4 + 12;
// One bit per slot: (1 << 16) - 1 = 0xFFFF.
constexpr std::uint32_t kSlotMask = (1u << kAttributeCount) - 1;

void checkMapping(AttributeMapping mapping) {
    if (!isValidMapping(mapping)) {
        throw ::core::IllegalArgumentException("Invalid attribute mapping %d (expected 0 to %d)",
                                               static_cast<int>(mapping), kAttributeCount - 1);
    }
}

// What an untouched slot holds.
const VertexAttribute& emptyAttribute(AttributeMapping mapping) {
    // Built once, on the first call, and shared by all mesh data. It is handed out by const
    // reference only, since a change would show in every untouched slot.
    static const std::array<VertexAttribute, kAttributeCount> sEmpty = [] {
        std::array<VertexAttribute, kAttributeCount> empty;
        for (std::int32_t m = 0; m < kAttributeCount; ++m) {
            empty[static_cast<std::size_t>(m)] = VertexAttribute(static_cast<AttributeMapping>(m));
        }
        return empty;
    }();
    return sEmpty[static_cast<std::size_t>(mapping)];
}
} // namespace

MeshData::~MeshData() = default;

// Calling this is enough to fill the slot: if its mask bit is set, even an attribute left empty is
// then written by serialize. Use the const overload just to look.
VertexAttribute& MeshData::getAttribute(AttributeMapping mapping) {
    checkMapping(mapping);
    auto& slot = mAttribute[static_cast<std::size_t>(mapping)];
    if (!slot) {
        slot = std::make_unique<VertexAttribute>(mapping);
    }
    return *slot;
}

const VertexAttribute& MeshData::getAttribute(AttributeMapping mapping) const {
    checkMapping(mapping);
    const auto& slot = mAttribute[static_cast<std::size_t>(mapping)];
    return slot ? *slot : emptyAttribute(mapping);
}

std::uint32_t MeshData::releaseHostData() {
    return releaseHostData(kSlotMask);
}

// With mMask 0x41 and mask 0x01 only POSITION is considered; the result is 0x01 if it is stored in
// hardware and not kept on the host, otherwise 0.
std::uint32_t MeshData::releaseHostData(std::uint32_t mask) {
    std::uint32_t released = 0;
    for (std::int32_t m = 0; m < kAttributeCount; ++m) {
        const auto mapping = static_cast<AttributeMapping>(m);
        // The const overload is chosen on purpose: the other one would create all sixteen slots
        // here, and serialize would then write the empty ones that the mask names.
        const std::uint32_t storage = std::as_const(*this).getAttribute(mapping).getStorageMask();
        if ((mMask & mask & attributeMask(m)) != 0 && (storage & VertexAttribute::STORAGE_HARDWARE) != 0 &&
            (storage & VertexAttribute::STORAGE_KEEP_HOST) == 0) {
            // An untouched slot has no host data to free but still counts.
            if (const auto& slot = mAttribute[static_cast<std::size_t>(m)]) {
                slot->releaseHostData();
            }
            released |= attributeMask(m);
        }
    }
    return released;
}

void MeshData::serialize(stream::Stream& stream, core::Serializer& serializer) const {
    core::writeSUID(*this, stream, kSerialVersionUID);
    Object::serialize(stream, serializer);
    core::checkWrite(*this, stream.writeInt32(mVertexCount), "MeshData::mVertexCount");
    core::checkWrite(*this, stream.writeInt32(mActiveVertexCount), "MeshData::mActiveVertexCount");
    core::checkWrite(*this, stream.writeInt32(mIndexCount), "MeshData::mIndexCount");
    core::checkWrite(*this, stream.writeInt32(mActiveIndexCount), "MeshData::mActiveIndexCount");
    core::checkWrite(*this, stream.writeInt32(static_cast<std::int32_t>(mMask)), "MeshData::mMask");
    core::checkWrite(*this, stream.writeBool(mSkinned), "MeshData::mSkinned");
    // Slots the mask names but nothing ever filled (a record that did not
    // carry them) are left out: what was read is what is written.
    std::uint32_t inUse = 0;
    // With mMask 0x141 and only slots 0 and 6 filled, inUse is 0x41 and the count is 2, although
    // the mask written above stays 0x141.
    for (std::int32_t m = 0; m < kAttributeCount; ++m) {
        if ((mMask & attributeMask(m)) != 0 && mAttribute[static_cast<std::size_t>(m)]) {
            inUse |= attributeMask(m);
        }
    }
    core::checkWrite(*this, stream.writeInt32(std::popcount(inUse)), "MeshData::attribute count");
    // Must select exactly the slots counted above, because the reader takes that count as its
    // number of records.
    for (std::int32_t m = 0; m < kAttributeCount; ++m) {
        if ((inUse & attributeMask(m)) == 0) {
            continue;
        }
        core::checkWrite(*this, stream.writeRaw4(&m), kMappingLabel);
        core::writeObject(serializer, &getAttribute(static_cast<AttributeMapping>(m)), stream, false);
    }
}

void MeshData::deserializeLegacy(stream::Stream& stream, core::Serializer& serializer) {
    Object::deserializeLegacy(stream, serializer);
    readFields(stream, serializer);
}

void MeshData::Deserializer_2::read(MeshData& object, stream::Stream& stream, core::Serializer& serializer) const {
    object.Object::deserialize(stream, serializer);
    object.readFields(stream, serializer);
}

void MeshData::readFields(stream::Stream& stream, core::Serializer& serializer) {
    std::int32_t mask = 0;
    core::checkRead(*this, stream.readInt32(mVertexCount), "MeshData::mVertexCount");
    core::checkRead(*this, stream.readInt32(mActiveVertexCount), "MeshData::mActiveVertexCount");
    core::checkRead(*this, stream.readInt32(mIndexCount), "MeshData::mIndexCount");
    core::checkRead(*this, stream.readInt32(mActiveIndexCount), "MeshData::mActiveIndexCount");
    // Read through a signed local because the stream call takes an int32; the cast keeps all 32
    // bits.
    core::checkRead(*this, stream.readInt32(mask), "MeshData::mMask");
    mMask = static_cast<std::uint32_t>(mask);
    core::checkRead(*this, stream.readBool(mSkinned), "MeshData::mSkinned");
    std::int32_t count = 0;
    core::checkRead(*this, stream.readCount(count, kMinAttributeSize), "MeshData::attribute count");
    for (std::int32_t i = 0; i < count; ++i) {
        std::int32_t mapping = -1;
        // The mapping indexes the table: outside it the stream is corrupt.
        core::checkRead(*this, stream.readRaw4(&mapping) && isValidMapping(mapping), kMappingLabel);
        // Comes after the range check, so a bad mapping is reported as a read failure and not as
        // getAttribute's IllegalArgumentException. A mapping that occurs twice gets the same slot
        // again.
        VertexAttribute& slot = getAttribute(static_cast<AttributeMapping>(mapping));
        // The record is read into the slot; a null record or a
        // back-reference would name no attribute or someone else's.
        const core::Serializable* read = core::readObject(serializer, VertexAttribute::sType, &slot, stream);
        core::checkRead(*this, read == &slot, "MeshData::mAttribute[]");
    }
}

} // namespace norvo::geometry
