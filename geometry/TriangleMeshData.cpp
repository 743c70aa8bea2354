/*
 * Streams triangle mesh data as a thin layer over MeshData: serialize puts this class's own
 * version number first and leaves the rest to the base, and the readers hand the same object
 * straight to it.
 */
#include "geometry/TriangleMeshData.h"

#include "object/ObjectFactory.h"

namespace norvo::geometry {

NORVO_DEFINE_TYPE(TriangleMeshData, "TriangleMeshData", &MeshData::sType)
NORVO_REGISTER_FACTORY(TriangleMeshData)
NORVO_DEFINE_SERIALIZABLE(TriangleMeshData, TriangleMeshData::Deserializer_1, TriangleMeshData::Deserializer_2)

TriangleMeshData::~TriangleMeshData() = default;

void TriangleMeshData::serialize(stream::Stream& stream, core::Serializer& serializer) const {
    core::writeSUID(*this, stream, kSerialVersionUID);
    MeshData::serialize(stream, serializer);
}

void TriangleMeshData::deserializeLegacy(stream::Stream& stream, core::Serializer& serializer) {
    MeshData::deserializeLegacy(stream, serializer);
}

void TriangleMeshData::Deserializer_2::read(TriangleMeshData& object, stream::Stream& stream,
                                            core::Serializer& serializer) const {
    // The qualified name picks the MeshData reader for the base part of this object.
    object.MeshData::deserialize(stream, serializer);
}

} // namespace norvo::geometry
