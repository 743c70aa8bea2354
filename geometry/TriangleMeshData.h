/*
 * Gives triangle mesh data a run-time type of its own, which PickData tests before it accepts or
 * writes a mesh. The class adds no fields, so its readers and writer only wrap those of MeshData.
 */
#pragma once
// Mesh data whose indices form triangle lists.

#include "geometry/MeshData.h"

namespace norvo::geometry {

class TriangleMeshData : public MeshData {
    NORVO_DECLARE_SERIALIZABLE(2)

public:
    TriangleMeshData() = default;
    ~TriangleMeshData() override;

    // SUID 2, then the MeshData part.
    void serialize(stream::Stream& stream, core::Serializer& serializer) const override;
    void deserializeLegacy(stream::Stream& stream, core::Serializer& serializer) override;

    class Deserializer_1 : public core::LegacyDeserializer {};
    class Deserializer_2 : public core::TypedDeserializer<TriangleMeshData> {
    protected:
        void read(TriangleMeshData& object, stream::Stream& stream, core::Serializer& serializer) const override;
    };
};

} // namespace norvo::geometry
