#pragma once
// The depth test, depth writes and the depth range (kind 3): the depth state.

#include "renderer/State.h"
#include "scene/properties/Property.h"

#include <cstdint>
#include <string>

namespace norvo::scene::properties {

class DepthProperty : public Property {
    NORVO_DECLARE_SERIALIZABLE(2)

public:
    explicit DepthProperty(std::string name = {}) : Property(KIND_DEPTH, std::move(name)) {}

    core::Object* clone(core::CloningOptions& options) const override { return cloneAs<DepthProperty>(options); }
    void copyTo(core::Object& copy, core::CloningOptions& options) const override;
    void applyTo(renderer::StateSet& states) const override;
    void serialize(stream::Stream& stream, core::Serializer& serializer) const override {
        serializeProperty(kSerialVersionUID, stream, serializer);
    }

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

protected:
    void writeFields(stream::Stream& stream, core::Serializer& serializer) const override;
    void readFields(stream::Stream& stream, core::Serializer& serializer) override;
};

} // namespace norvo::scene::properties
