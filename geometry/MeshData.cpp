#include "geometry/MeshData.h"

#include "core/Exception.h"
#include "object/ObjectFactory.h"
#include "object/Serializer.h"
#include "object/Stream.h"

#include <bit>

namespace norvo::geometry {

NORVO_DEFINE_TYPE(MeshData, "MeshData", &core::Object::sType)
NORVO_REGISTER_FACTORY(MeshData)
NORVO_DEFINE_SERIALIZABLE(MeshData, MeshData::Deserializer_1, MeshData::Deserializer_2)

namespace {
constexpr const char* kMappingLabel = "MeshData::mAttribute[]::mapping";
// The smallest encoding of one attribute: its mapping and a back-reference.
constexpr std::size_t kMinAttributeSize = 4 + 12;
constexpr std::uint32_t kSlotMask = (1u << kAttributeCount) - 1;
} // namespace

MeshData::MeshData() {
    for (std::int32_t m = 0; m < kAttributeCount; ++m) {
        mAttribute[static_cast<std::size_t>(m)] = VertexAttribute(static_cast<AttributeMapping>(m));
    }
}

MeshData::~MeshData() = default;

VertexAttribute& MeshData::getAttribute(AttributeMapping mapping) {
    return const_cast<VertexAttribute&>(static_cast<const MeshData&>(*this).getAttribute(mapping));
}

const VertexAttribute& MeshData::getAttribute(AttributeMapping mapping) const {
    if (!isValidMapping(mapping)) {
        throw ::core::IllegalArgumentException("Invalid attribute mapping %d (expected 0 to %d)",
                                               static_cast<int>(mapping), kAttributeCount - 1);
    }
    return mAttribute[static_cast<std::size_t>(mapping)];
}

std::uint32_t MeshData::releaseHostData() {
    std::uint32_t released = 0;
    for (std::int32_t m = 0; m < kAttributeCount; ++m) {
        const std::uint32_t bit = attributeMask(m);
        VertexAttribute& attribute = mAttribute[static_cast<std::size_t>(m)];
        const std::uint32_t storage = attribute.getStorageMask();
        if ((mMask & bit) != 0 && (storage & VertexAttribute::STORAGE_HARDWARE) != 0 &&
            (storage & VertexAttribute::STORAGE_KEEP_HOST) == 0) {
            attribute.releaseHostData();
            released |= bit;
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
    const std::uint32_t inUse = mMask & kSlotMask;
    core::checkWrite(*this, stream.writeInt32(std::popcount(inUse)), "MeshData::attribute count");
    for (std::int32_t m = 0; m < kAttributeCount; ++m) {
        if ((inUse & attributeMask(m)) == 0) {
            continue;
        }
        core::checkWrite(*this, stream.writeRaw4(&m), kMappingLabel);
        core::writeObject(serializer, &mAttribute[static_cast<std::size_t>(m)], stream, false);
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
    core::checkRead(*this, stream.readInt32(mask), "MeshData::mMask");
    mMask = static_cast<std::uint32_t>(mask);
    core::checkRead(*this, stream.readBool(mSkinned), "MeshData::mSkinned");
    std::int32_t count = 0;
    core::checkRead(*this, stream.readCount(count, kMinAttributeSize), "MeshData::attribute count");
    for (std::int32_t i = 0; i < count; ++i) {
        std::int32_t mapping = -1;
        // The mapping indexes the table: outside it the stream is corrupt.
        core::checkRead(*this, stream.readRaw4(&mapping) && isValidMapping(mapping), kMappingLabel);
        VertexAttribute& slot = mAttribute[static_cast<std::size_t>(mapping)];
        // The record is read into the slot; a null record or a
        // back-reference would name no attribute or someone else's.
        const core::Serializable* read = core::readObject(serializer, VertexAttribute::sType, &slot, stream);
        core::checkRead(*this, read == &slot, "MeshData::mAttribute[]");
    }
}

} // namespace norvo::geometry
