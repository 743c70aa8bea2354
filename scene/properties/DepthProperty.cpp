/*
 * Carries the depth settings from a DepthProperty to a clone or to the requested depth record of a
 * state set. Each method names the six fields itself, so a field added to visitFields must be
 * added here twice.
 */
#include "scene/properties/DepthProperty.h"

#include "object/ObjectFactory.h"

namespace norvo::scene::properties {

NORVO_DEFINE_TYPE(DepthProperty, "DepthProperty", &Property::sType)
NORVO_REGISTER_FACTORY(DepthProperty)
NORVO_DEFINE_SERIALIZABLE(DepthProperty, DepthProperty::Deserializer_1, DepthProperty::Deserializer_2)

void DepthProperty::copyTo(core::Object& copy, core::CloningOptions& options) const {
    Property::copyTo(copy, options);
    // Nothing beyond the base part is copied when the target is not a DepthProperty.
    if (auto* target = dynamic_cast<DepthProperty*>(&copy)) {
        target->mEnabled = mEnabled;
        target->mWriteEnabled = mWriteEnabled;
        target->mCustomRange = mCustomRange;
        target->mFunction = mFunction;
        target->mNear = mNear;
        target->mFar = mFar;
    }
}

void DepthProperty::applyTo(renderer::StateSet& states) const {
    renderer::DepthRecord& depth = states.getDepthState().requested();
    depth.mEnabled = mEnabled;
    depth.mWriteEnabled = mWriteEnabled;
    // The flag travels with mNear and mFar, which are copied even when it is false.
    depth.mCustomRange = mCustomRange;
    depth.mFunction = mFunction;
    depth.mNear = mNear;
    depth.mFar = mFar;
}

} // namespace norvo::scene::properties
