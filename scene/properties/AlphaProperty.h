#pragma once
// Alpha test and blending (kind 0): the alpha and blend states.

#include "renderer/State.h"
#include "scene/properties/Property.h"

#include <cstdint>
#include <string>

namespace norvo::scene::properties {

class AlphaProperty : public Property {
    NORVO_DECLARE_SERIALIZABLE(2)

public:
    explicit AlphaProperty(std::string name = {}) : Property(KIND_ALPHA, std::move(name)) {}

    core::Object* clone(core::CloningOptions& options) const override { return cloneAs<AlphaProperty>(options); }
    void copyTo(core::Object& copy, core::CloningOptions& options) const override;
    void applyTo(renderer::StateSet& states) const override;
    void serialize(stream::Stream& stream, core::Serializer& serializer) const override {
        serializeProperty(kSerialVersionUID, stream, serializer);
    }

    class Deserializer_1 : public core::LegacyDeserializer {};
    using Deserializer_2 = FieldsDeserializer<AlphaProperty>;

    bool mTestEnabled = false;
    std::int32_t mFunction = renderer::CMP_GEQUAL;
    float mReference = 0.0f;
    bool mBlendEnabled = false;
    std::int32_t mSource = renderer::BLEND_SRC_ALPHA;
    std::int32_t mDestination = renderer::BLEND_ONE_MINUS_SRC_ALPHA;

protected:
    void writeFields(stream::Stream& stream, core::Serializer& serializer) const override;
    void readFields(stream::Stream& stream, core::Serializer& serializer) override;
};

} // namespace norvo::scene::properties
