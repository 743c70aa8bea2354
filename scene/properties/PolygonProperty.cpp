/*
 * Hands the polygon mode and offset values to a clone or to the requested polygon record of a
 * state set. The field lists here are separate from visitFields, which serves the stream alone, so
 * the three have to be kept in step.
 */
#include "scene/properties/PolygonProperty.h"

#include "object/ObjectFactory.h"

namespace norvo::scene::properties {

NORVO_DEFINE_TYPE(PolygonProperty, "PolygonProperty", &Property::sType)
NORVO_REGISTER_FACTORY(PolygonProperty)
NORVO_DEFINE_SERIALIZABLE(PolygonProperty, PolygonProperty::Deserializer_1, PolygonProperty::Deserializer_2)

void PolygonProperty::copyTo(core::Object& copy, core::CloningOptions& options) const {
    Property::copyTo(copy, options);
    // For a target of another type the cast is null and just the base part has been copied.
    if (auto* target = dynamic_cast<PolygonProperty*>(&copy)) {
        target->mFace = mFace;
        target->mMode = mMode;
        target->mOffsetModes = mOffsetModes;
        target->mOffsetFactor = mOffsetFactor;
        target->mOffsetUnits = mOffsetUnits;
    }
}

void PolygonProperty::applyTo(renderer::StateSet& states) const {
    renderer::PolygonRecord& polygon = states.getPolygonState().requested();
    polygon.mFace = mFace;
    polygon.mMode = mMode;
    // Factor and units are copied whether or not an offset bit is set.
    polygon.mOffsetModes = mOffsetModes;
    polygon.mOffsetFactor = mOffsetFactor;
    polygon.mOffsetUnits = mOffsetUnits;
}

} // namespace norvo::scene::properties
