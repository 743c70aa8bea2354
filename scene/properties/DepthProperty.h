#pragma once
// The depth test, depth writes and the depth range (kind 3): the depth state.

#include "renderer/State.h"
#include "scene/properties/PropertyFields.h"

#include <cstdint>
#include <string>

namespace norvo::scene::properties {

class DepthProperty : public FieldListProperty<DepthProperty> {
    NORVO_DECLARE_SERIALIZABLE(2)

public:
    explicit DepthProperty(std::string name = {}) : FieldListProperty(KIND_DEPTH, std::move(name)) {}

    void copyTo(core::Object& copy, core::CloningOptions& options) const override;
    void applyTo(renderer::StateSet& states) const override;

    class Deserializer_1 : public core::LegacyDeserializer {};
    using Deserializer_2 = FieldsDeserializer<DepthProperty>;

    // The three flags, in stream order, are consecutive bytes.
    bool mEnabled = true;
    bool mWriteEnabled = true;
    // Use mNear and mFar rather than the camera's range.
    bool mCustomRange = false;
    std::int32_t mFunction = renderer::CMP_LEQUAL;
    float mNear = 0.0f;
    float mFar = 1.0f;

    // The fields in stream order.
    template <typename Self, typename IO>
    static void visitFields(Self& self, IO& io) {
        io.flag(self.mEnabled);
        io.raw(self.mFunction);
        io.flag(self.mWriteEnabled);
        io.flag(self.mCustomRange);
        io.real(self.mNear);
        io.real(self.mFar);
    }
};

} // namespace norvo::scene::properties
