#pragma once
// Nine texture stages (kind 5): the texture state's requested stages.

#include "core/SmartPtr.h"
#include "scene/properties/Property.h"
#include "texture/Stage.h"

#include <array>
#include <cstdint>
#include <string>

namespace norvo::scene::properties {

class TextureProperty : public Property {
    NORVO_DECLARE_SERIALIZABLE(2)

public:
    static constexpr std::int32_t kStageCount = 9;

    // Stage i combines by modulation and feeds parameter meaning 11 + i.
    explicit TextureProperty(std::string name = {});
    ~TextureProperty() override;

    // Stage i, or null outside 0..8.
    texture::Stage* getStage(std::int32_t index) const;

    core::Object* clone(core::CloningOptions& options) const override { return cloneAs<TextureProperty>(options); }
    // Each stage's texture reference and settings, its meaning and matrix included.
    void copyTo(core::Object& copy, core::CloningOptions& options) const override;
    // Stages 0 .. min(9, units) - 1 into the texture state's requested stages.
    void applyTo(renderer::StateSet& states) const override;
    void serialize(stream::Stream& stream, core::Serializer& serializer) const override {
        serializeProperty(kSerialVersionUID, stream, serializer);
    }

    class Deserializer_1 : public core::LegacyDeserializer {};
    using Deserializer_2 = FieldsDeserializer<TextureProperty>;

protected:
    // The number of stages with a texture, then index and stage record of each.
    void writeFields(stream::Stream& stream, core::Serializer& serializer) const override;
    void readFields(stream::Stream& stream, core::Serializer& serializer) override;

private:
    // Counted, not embedded: a stage read from a stream is entered in the
    // serializer's maps and may be referred to from elsewhere.
    std::array<::core::SmartPtr<texture::Stage>, kStageCount> mStages;
};

} // namespace norvo::scene::properties
