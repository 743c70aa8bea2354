#pragma once
// Face culling and the scissor rectangle (kind 2): the cull state.

#include "renderer/State.h"
#include "scene/properties/Property.h"

#include <cstdint>
#include <string>

namespace norvo::scene::properties {

class CullProperty : public Property {
    NORVO_DECLARE_SERIALIZABLE(2)

public:
    explicit CullProperty(std::string name = {}) : Property(KIND_CULL, std::move(name)) {}

    core::Object* clone(core::CloningOptions& options) const override { return cloneAs<CullProperty>(options); }
    void copyTo(core::Object& copy, core::CloningOptions& options) const override;
    void applyTo(renderer::StateSet& states) const override;
    void serialize(stream::Stream& stream, core::Serializer& serializer) const override {
        serializeProperty(kSerialVersionUID, stream, serializer);
    }

    class Deserializer_1 : public core::LegacyDeserializer {};
    using Deserializer_2 = FieldsDeserializer<CullProperty>;

    bool mCullEnabled = true;
    std::int32_t mFace = renderer::FACE_BACK;
    bool mScissorEnabled = false;
    // y counts from the top of the target.
    std::int32_t mScissorX = 0;
    std::int32_t mScissorY = 0;
    std::int32_t mScissorWidth = 0;
    std::int32_t mScissorHeight = 0;

protected:
    void writeFields(stream::Stream& stream, core::Serializer& serializer) const override;
    void readFields(stream::Stream& stream, core::Serializer& serializer) override;
};

} // namespace norvo::scene::properties
