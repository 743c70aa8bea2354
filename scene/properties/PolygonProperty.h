/*
 * Declares a property of five plain values, whose defaults fill both faces with no offset mode
 * set. Its stream code comes from FieldListProperty, which calls visitFields for writing and
 * reading alike; cloning creates a new object and fills it through copyTo.
 */
#pragma once
// Polygon mode and polygon offset (kind 4): the polygon state.

#include "renderer/State.h"
#include "scene/properties/PropertyFields.h"

#include <cstdint>
#include <string>

namespace norvo::scene::properties {

class PolygonProperty : public FieldListProperty<PolygonProperty> {
    NORVO_DECLARE_SERIALIZABLE(2)

public:
    explicit PolygonProperty(std::string name = {}) : FieldListProperty(KIND_POLYGON, std::move(name)) {}

    void copyTo(core::Object& copy, core::CloningOptions& options) const override;
    void applyTo(renderer::StateSet& states) const override;

    class Deserializer_1 : public core::LegacyDeserializer {};
    using Deserializer_2 = FieldsDeserializer<PolygonProperty>;

    std::int32_t mFace = renderer::FACE_FRONT_AND_BACK;
    std::int32_t mMode = renderer::POLYGON_FILL;
    // renderer::PolygonOffset bits.
    std::int32_t mOffsetModes = 0;
    // Factor and units start at 1 although no mode bit is set, so setting a bit in mOffsetModes
    // alone already gives a non-zero offset.
    float mOffsetFactor = 1.0f;
    float mOffsetUnits = 1.0f;

    // The fields in stream order.
    template <typename Self, typename IO>
    static void visitFields(Self& self, IO& io) {
        // Face and mode go out as raw memory bytes but the offset bits through writeInt32, so raw
        // and int32 are not interchangeable here.
        io.raw(self.mFace);
        io.raw(self.mMode);
        io.int32(self.mOffsetModes);
        io.real(self.mOffsetFactor);
        io.real(self.mOffsetUnits);
    }
};

} // namespace norvo::scene::properties
