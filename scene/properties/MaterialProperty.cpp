/*
 * Copies material colours, the lighting flag and the colour mask, either to a clone or to the
 * requested material record of a state set. The two methods mirror each other field by field and
 * must both be extended when the header gains a field.
 */
#include "scene/properties/MaterialProperty.h"

#include "object/ObjectFactory.h"
#include "renderer/State.h"

#include <algorithm>
#include <iterator>

namespace norvo::scene::properties {

NORVO_DEFINE_TYPE(MaterialProperty, "MaterialProperty", &Property::sType)
NORVO_REGISTER_FACTORY(MaterialProperty)
NORVO_DEFINE_SERIALIZABLE(MaterialProperty, MaterialProperty::Deserializer_1, MaterialProperty::Deserializer_2)

void MaterialProperty::copyTo(core::Object& copy, core::CloningOptions& options) const {
    Property::copyTo(copy, options);
    if (auto* target = dynamic_cast<MaterialProperty*>(&copy)) {
        target->mLighting = mLighting;
        // Built-in arrays cannot be assigned, so the four floats are copied one by one.
        std::copy(std::begin(mAmbient), std::end(mAmbient), target->mAmbient);
        std::copy(std::begin(mDiffuse), std::end(mDiffuse), target->mDiffuse);
        std::copy(std::begin(mEmission), std::end(mEmission), target->mEmission);
        // Element 3 is the shininess, so it needs no line of its own.
        std::copy(std::begin(mSpecular), std::end(mSpecular), target->mSpecular);
        target->mColorMask = mColorMask;
    }
}

void MaterialProperty::applyTo(renderer::StateSet& states) const {
    renderer::MaterialRecord& material = states.getMaterialState().requested();
    material.mLighting = mLighting;
    std::copy(std::begin(mAmbient), std::end(mAmbient), material.mAmbient);
    std::copy(std::begin(mDiffuse), std::end(mDiffuse), material.mDiffuse);
    std::copy(std::begin(mEmission), std::end(mEmission), material.mEmission);
    std::copy(std::begin(mSpecular), std::end(mSpecular), material.mSpecular);
    // The mask is passed on whole, while the stream keeps its low byte: 0x103 is applied as 0x103
    // but reads back as 3.
    material.mColorMask = mColorMask;
}

} // namespace norvo::scene::properties
