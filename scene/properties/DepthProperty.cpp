#include "scene/properties/DepthProperty.h"

#include "object/ObjectFactory.h"
#include "object/Stream.h"

namespace norvo::scene::properties {

NORVO_DEFINE_TYPE(DepthProperty, "DepthProperty", &Property::sType)
NORVO_REGISTER_FACTORY(DepthProperty)
NORVO_DEFINE_SERIALIZABLE(DepthProperty, DepthProperty::Deserializer_1, DepthProperty::Deserializer_2)

void DepthProperty::copyTo(core::Object& copy, core::CloningOptions& options) const {
    Property::copyTo(copy, options);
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
    depth.mCustomRange = mCustomRange;
    depth.mFunction = mFunction;
    depth.mNear = mNear;
    depth.mFar = mFar;
}

void DepthProperty::writeFields(stream::Stream& stream, core::Serializer& /*serializer*/) const {
    checkSerialize(stream.writeBool(mEnabled));
    checkSerialize(stream.writeRaw4(&mFunction));
    checkSerialize(stream.writeBool(mWriteEnabled));
    checkSerialize(stream.writeBool(mCustomRange));
    checkSerialize(stream.writeFloat(mNear));
    checkSerialize(stream.writeFloat(mFar));
}

void DepthProperty::readFields(stream::Stream& stream, core::Serializer& /*serializer*/) {
    checkDeserialize(stream.readBool(mEnabled));
    checkDeserialize(stream.readRaw4(&mFunction));
    checkDeserialize(stream.readBool(mWriteEnabled));
    checkDeserialize(stream.readBool(mCustomRange));
    checkDeserialize(stream.readFloat(mNear));
    checkDeserialize(stream.readFloat(mFar));
}

} // namespace norvo::scene::properties
