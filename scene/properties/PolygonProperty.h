#pragma once
// Polygon mode and polygon offset (kind 4): the polygon state.

#include "renderer/State.h"
#include "scene/properties/Property.h"

#include <cstdint>
#include <string>

namespace norvo::scene::properties {

class PolygonProperty : public Property {
    NORVO_DECLARE_SERIALIZABLE(2)

public:
    explicit PolygonProperty(std::string name = {}) : Property(KIND_POLYGON, std::move(name)) {}

    core::Object* clone(core::CloningOptions& options) const override { return cloneAs<PolygonProperty>(options); }
    void copyTo(core::Object& copy, core::CloningOptions& options) const override;
    void applyTo(renderer::StateSet& states) const override;
    void serialize(stream::Stream& stream, core::Serializer& serializer) const override {
        serializeProperty(kSerialVersionUID, stream, serializer);
    }

    class Deserializer_1 : public core::LegacyDeserializer {};
    using Deserializer_2 = FieldsDeserializer<PolygonProperty>;

    std::int32_t mFace = renderer::FACE_FRONT_AND_BACK;
    std::int32_t mMode = renderer::POLYGON_FILL;
    // renderer::PolygonOffset bits.
    std::int32_t mOffsetModes = 0;
    float mOffsetFactor = 1.0f;
    float mOffsetUnits = 1.0f;

protected:
    void writeFields(stream::Stream& stream, core::Serializer& serializer) const override;
    void readFields(stream::Stream& stream, core::Serializer& serializer) override;
};

} // namespace norvo::scene::properties
