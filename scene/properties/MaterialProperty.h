#pragma once
// Material colours and lighting (kind 1): the material state.

#include "scene/properties/PropertyFields.h"

#include <cstdint>
#include <string>

namespace norvo::scene::properties {

class MaterialProperty : public FieldListProperty<MaterialProperty> {
    NORVO_DECLARE_SERIALIZABLE(2)

public:
    // Bits of the colour mask, as the material state has them.
    static constexpr std::int32_t kColorWrites = 1;
    static constexpr std::int32_t kAlphaWrites = 2;

    explicit MaterialProperty(std::string name = {}) : FieldListProperty(KIND_MATERIAL, std::move(name)) {}

    void copyTo(core::Object& copy, core::CloningOptions& options) const override;
    void applyTo(renderer::StateSet& states) const override;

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

    // The fields in stream order.
    template <typename Self, typename IO>
    static void visitFields(Self& self, IO& io) {
        io.flag(self.mLighting);
        io.block(self.mAmbient);
        io.block(self.mDiffuse);
        io.block(self.mEmission);
        io.block(self.mSpecular);
        io.byte(self.mColorMask);
    }
};

} // namespace norvo::scene::properties
