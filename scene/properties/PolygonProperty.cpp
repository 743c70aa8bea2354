#include "scene/properties/PolygonProperty.h"

#include "object/ObjectFactory.h"
#include "object/Stream.h"

namespace norvo::scene::properties {

NORVO_DEFINE_TYPE(PolygonProperty, "PolygonProperty", &Property::sType)
NORVO_REGISTER_FACTORY(PolygonProperty)
NORVO_DEFINE_SERIALIZABLE(PolygonProperty, PolygonProperty::Deserializer_1, PolygonProperty::Deserializer_2)

void PolygonProperty::copyTo(core::Object& copy, core::CloningOptions& options) const {
    Property::copyTo(copy, options);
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
    polygon.mOffsetModes = mOffsetModes;
    polygon.mOffsetFactor = mOffsetFactor;
    polygon.mOffsetUnits = mOffsetUnits;
}

void PolygonProperty::writeFields(stream::Stream& stream, core::Serializer& /*serializer*/) const {
    checkSerialize(stream.writeRaw4(&mFace));
    checkSerialize(stream.writeRaw4(&mMode));
    checkSerialize(stream.writeInt32(mOffsetModes));
    checkSerialize(stream.writeFloat(mOffsetFactor));
    checkSerialize(stream.writeFloat(mOffsetUnits));
}

void PolygonProperty::readFields(stream::Stream& stream, core::Serializer& /*serializer*/) {
    checkDeserialize(stream.readRaw4(&mFace));
    checkDeserialize(stream.readRaw4(&mMode));
    checkDeserialize(stream.readInt32(mOffsetModes));
    checkDeserialize(stream.readFloat(mOffsetFactor));
    checkDeserialize(stream.readFloat(mOffsetUnits));
}

} // namespace norvo::scene::properties
