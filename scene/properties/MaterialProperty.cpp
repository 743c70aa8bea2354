#include "scene/properties/MaterialProperty.h"

#include "object/ObjectFactory.h"
#include "object/Stream.h"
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
        std::copy(std::begin(mAmbient), std::end(mAmbient), target->mAmbient);
        std::copy(std::begin(mDiffuse), std::end(mDiffuse), target->mDiffuse);
        std::copy(std::begin(mEmission), std::end(mEmission), target->mEmission);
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
    material.mColorMask = mColorMask;
}

void MaterialProperty::writeFields(stream::Stream& stream, core::Serializer& /*serializer*/) const {
    checkSerialize(stream.writeBool(mLighting));
    checkSerialize(stream.writeFloats(mAmbient, 4));
    checkSerialize(stream.writeFloats(mDiffuse, 4));
    checkSerialize(stream.writeFloats(mEmission, 4));
    checkSerialize(stream.writeFloats(mSpecular, 4));
    // Only the two mask bits exist; the byte holds them.
    checkSerialize(stream.writeByte(static_cast<std::uint8_t>(mColorMask & 0xFF)));
}

void MaterialProperty::readFields(stream::Stream& stream, core::Serializer& /*serializer*/) {
    checkDeserialize(stream.readBool(mLighting));
    checkDeserialize(stream.readFloats(mAmbient, 4));
    checkDeserialize(stream.readFloats(mDiffuse, 4));
    checkDeserialize(stream.readFloats(mEmission, 4));
    checkDeserialize(stream.readFloats(mSpecular, 4));
    std::uint8_t mask = 0;
    checkDeserialize(stream.readByte(mask));
    mColorMask = mask;
}

} // namespace norvo::scene::properties
