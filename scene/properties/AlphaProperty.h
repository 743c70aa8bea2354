/*
 * Holds the settings for alpha testing and blending, both off by default. visitFields gives their
 * stream order in one place, as a template that works on whatever object and IO type it is given.
 */
#pragma once
// Alpha test and blending (kind 0): the alpha and blend states.

#include "renderer/State.h"
#include "scene/properties/PropertyFields.h"

#include <cstdint>
#include <string>

namespace norvo::scene::properties {

class AlphaProperty : public FieldListProperty<AlphaProperty> {
    NORVO_DECLARE_SERIALIZABLE(2)

public:
    explicit AlphaProperty(std::string name = {}) : FieldListProperty(KIND_ALPHA, std::move(name)) {}

    void copyTo(core::Object& copy, core::CloningOptions& options) const override;
    void applyTo(renderer::StateSet& states) const override;

    class Deserializer_1 : public core::LegacyDeserializer {};
    using Deserializer_2 = FieldsDeserializer<AlphaProperty>;

    bool mTestEnabled = false;
    std::int32_t mFunction = renderer::CMP_GEQUAL;
    float mReference = 0.0f;
    bool mBlendEnabled = false;
    // Once blending is enabled, these defaults give ordinary transparency: a source alpha of 0.25
    // mixes 0.25 of the new colour with 0.75 of the old.
    std::int32_t mSource = renderer::BLEND_SRC_ALPHA;
    std::int32_t mDestination = renderer::BLEND_ONE_MINUS_SRC_ALPHA;

    // The fields in stream order.
    template <typename Self, typename IO>
    static void visitFields(Self& self, IO& io) {
        // Reordering these calls or changing a call's kind changes the stream layout, and data
        // already stored would be misread.
        io.flag(self.mTestEnabled);
        io.raw(self.mFunction);
        io.real(self.mReference);
        io.flag(self.mBlendEnabled);
        io.int32(self.mSource);
        io.int32(self.mDestination);
    }
};

} // namespace norvo::scene::properties
