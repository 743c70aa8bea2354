#pragma once
// Material colours and lighting (kind 1): the material state.

#include "scene/properties/Property.h"

#include <cstdint>
#include <string>

namespace norvo::scene::properties {

class MaterialProperty : public Property {
    NORVO_DECLARE_SERIALIZABLE(2)

public:
    // Bits of the colour mask, as the material state has them.
    static constexpr std::int32_t kColorWrites = 1;
    static constexpr std::int32_t kAlphaWrites = 2;

    explicit MaterialProperty(std::string name = {}) : Property(KIND_MATERIAL, std::move(name)) {}

    core::Object* clone(core::CloningOptions& options) const override { return cloneAs<MaterialProperty>(options); }
    void copyTo(core::Object& copy, core::CloningOptions& options) const override;
    void applyTo(renderer::StateSet& states) const override;
    void serialize(stream::Stream& stream, core::Serializer& serializer) const override {
        serializeProperty(kSerialVersionUID, stream, serializer);
    }

    float shininess() const { return mSpecular[3]; }
    void setShininess(float shininess) { mSpecular[3] = shininess; }

    class Deserializer_1 : public core::LegacyDeserializer {};
    using Deserializer_2 = FieldsDeserializer<MaterialProperty>;

    bool mLighting = true;
    float mAmbient[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float mDiffuse[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float mEmission[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    // Red, green, blue, then the shininess.
    float mSpecular[4] = {1.0f, 1.0f, 1.0f, 32.0f};
    // Stored as a byte.
    std::int32_t mColorMask = kColorWrites | kAlphaWrites;

protected:
    void writeFields(stream::Stream& stream, core::Serializer& serializer) const override;
    void readFields(stream::Stream& stream, core::Serializer& serializer) override;
};

} // namespace norvo::scene::properties
