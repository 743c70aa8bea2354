/*
 * Holds, checks and streams the part of a triangle mesh used for hit-testing. Mesh data enters
 * through setMeshData, which clears the counts when isValid refuses it; only copyFrom takes over a
 * reference without that check. The readers share readRanges and readMeshData, and differ in how
 * they read the base part and in whether the pick rule comes from the stream or from the default.
 * Each reads the ranges first and the mesh data last, so that the clearing acts on the counts just
 * read.
 */
#include "geometry/PickData.h"

#include "core/Exception.h"
#include "core/Logger.h"
#include "geometry/TriangleMeshData.h"
#include "object/ObjectFactory.h"
#include "object/Serializer.h"
#include "object/Stream.h"

namespace norvo::geometry {

NORVO_DEFINE_TYPE(PickData, "PickData", &core::Object::sType)
NORVO_REGISTER_FACTORY(PickData)
NORVO_DEFINE_SERIALIZABLE(PickData, PickData::Deserializer_1, PickData::Deserializer_2, PickData::Deserializer_3)

namespace {
constexpr std::int32_t kMaxPRule = 255;

// Null is refused before the type is asked for. serialize uses this test alone, so triangle mesh
// data without kept host copies is still written, although isValid refuses it.
bool readableAsTriangleMesh(const MeshData* meshData) {
    return meshData != nullptr && meshData->getType().isA(TriangleMeshData::sType);
}
} // namespace

PickData::~PickData() = default;

bool PickData::isValid(const MeshData* meshData) {
    return readableAsTriangleMesh(meshData) && meshData->getAttribute(POSITION).keepHostData() &&
           meshData->getAttribute(INDEX).keepHostData();
}

void PickData::setMeshData(MeshData* meshData) {
    mMeshData = meshData;
    if (isValid(meshData)) {
        return;
    }
    // The offsets, flags and rule stay as they are; with both counts at 0 the range is empty
    // wherever the offsets point.
    mIndexCount = 0;
    mTriangleCount = 0;
    if (meshData != nullptr) {
        logging::engineLog().warning(
            "Invalid pick mesh data: POSITION/INDEX attributes do not have the keepHostData flag set!");
    }
}

// Copies the fields directly instead of calling setMeshData: no second warning is logged, and
// counts already cleared in the source arrive as 0.
void PickData::copyFrom(const PickData& other) {
    mMeshData = other.mMeshData;
    mIndexOffset = other.mIndexOffset;
    mIndexCount = other.mIndexCount;
    mTriangleOffset = other.mTriangleOffset;
    mTriangleCount = other.mTriangleCount;
    mFlags = other.mFlags;
    mPRule = other.mPRule;
}

void PickData::setPRule(std::int32_t rule) {
    if (rule < 0 || rule > kMaxPRule) {
        throw ::core::IllegalArgumentException("Invalid pick rule %d (expected 0 to %d)", rule, kMaxPRule);
    }
    mPRule = rule;
}

void PickData::serialize(stream::Stream& stream, core::Serializer& serializer) const {
    core::writeSUID(*this, stream, kSerialVersionUID);
    Object::serialize(stream, serializer);
    core::checkWrite(*this, stream.writeInt32(mIndexOffset), "mIndexOffset");
    core::checkWrite(*this, stream.writeInt32(mIndexCount), "mIndexCount");
    core::checkWrite(*this, stream.writeInt32(mTriangleOffset), "mTriangleOffset");
    core::checkWrite(*this, stream.writeInt32(mTriangleCount), "mTriangleCount");
    core::checkWrite(*this, stream.writeInt32(mFlags), "mFlags");
    // The cast loses nothing: setPRule admits 0 to 255, and the readers store either one byte or
    // kDefaultPRule, which is 1.
    core::checkWrite(*this, stream.writeByte(static_cast<std::uint8_t>(mPRule)), "mPRule");
    const MeshData* meshData = readableAsTriangleMesh(mMeshData.get()) ? mMeshData.get() : nullptr;
    core::writeObject(serializer, meshData, stream, true);
}

void PickData::readRanges(stream::Stream& stream) {
    core::checkRead(*this, stream.readInt32(mIndexOffset), "mIndexOffset");
    core::checkRead(*this, stream.readInt32(mIndexCount), "mIndexCount");
    core::checkRead(*this, stream.readInt32(mTriangleOffset), "mTriangleOffset");
    core::checkRead(*this, stream.readInt32(mTriangleCount), "mTriangleCount");
    core::checkRead(*this, stream.readInt32(mFlags), "mFlags");
}

void PickData::readMeshData(stream::Stream& stream, core::Serializer& serializer) {
    setMeshData(core::readObjectAs<TriangleMeshData>(serializer, stream));
}

void PickData::deserializeLegacy(stream::Stream& stream, core::Serializer& serializer) {
    Object::deserializeLegacy(stream, serializer);
    readRanges(stream);
    mPRule = kDefaultPRule;
    readMeshData(stream, serializer);
}

void PickData::Deserializer_2::read(PickData& object, stream::Stream& stream, core::Serializer& serializer) const {
    object.Object::deserialize(stream, serializer);
    object.readRanges(stream);
    // A version 2 record has no rule; version 3 has it as one byte between the flags and the mesh
    // data.
    object.mPRule = kDefaultPRule;
    object.readMeshData(stream, serializer);
}

void PickData::Deserializer_3::read(PickData& object, stream::Stream& stream, core::Serializer& serializer) const {
    object.Object::deserialize(stream, serializer);
    object.readRanges(stream);
    std::uint8_t rule = 0;
    core::checkRead(object, stream.readByte(rule), "mPRule");
    object.mPRule = rule;
    object.readMeshData(stream, serializer);
}

} // namespace norvo::geometry
