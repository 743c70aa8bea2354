/*
 * Copies the alpha settings between properties and hands them to the renderer's state set. applyTo
 * fills in the requested alpha and blend records and does nothing further with them.
 */
#include "scene/properties/AlphaProperty.h"

#include "object/ObjectFactory.h"

namespace norvo::scene::properties {

NORVO_DEFINE_TYPE(AlphaProperty, "AlphaProperty", &Property::sType)
NORVO_REGISTER_FACTORY(AlphaProperty)
NORVO_DEFINE_SERIALIZABLE(AlphaProperty, AlphaProperty::Deserializer_1, AlphaProperty::Deserializer_2)

void AlphaProperty::copyTo(core::Object& copy, core::CloningOptions& options) const {
    Property::copyTo(copy, options);
    // A copy of another type gets only the Property part. A field added to the class must be added
    // here too, or clones keep its default.
    if (auto* target = dynamic_cast<AlphaProperty*>(&copy)) {
        target->mTestEnabled = mTestEnabled;
        target->mFunction = mFunction;
        target->mReference = mReference;
        target->mBlendEnabled = mBlendEnabled;
        target->mSource = mSource;
        target->mDestination = mDestination;
    }
}

// Writes the functions and factors even when both flags are off, so values requested earlier do
// not linger in these fields.
void AlphaProperty::applyTo(renderer::StateSet& states) const {
    renderer::AlphaRecord& alpha = states.getAlphaState().requested();
    alpha.mEnabled = mTestEnabled;
    alpha.mFunction = mFunction;
    alpha.mReference = mReference;
    renderer::BlendRecord& blend = states.getBlendState().requested();
    blend.mEnabled = mBlendEnabled;
    blend.mSource = mSource;
    blend.mDestination = mDestination;
}

} // namespace norvo::scene::properties
