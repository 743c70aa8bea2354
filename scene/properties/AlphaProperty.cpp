#include "scene/properties/AlphaProperty.h"

#include "object/ObjectFactory.h"
#include "object/Stream.h"

namespace norvo::scene::properties {

NORVO_DEFINE_TYPE(AlphaProperty, "AlphaProperty", &Property::sType)
NORVO_REGISTER_FACTORY(AlphaProperty)
NORVO_DEFINE_SERIALIZABLE(AlphaProperty, AlphaProperty::Deserializer_1, AlphaProperty::Deserializer_2)

void AlphaProperty::copyTo(core::Object& copy, core::CloningOptions& options) const {
    Property::copyTo(copy, options);
    if (auto* target = dynamic_cast<AlphaProperty*>(&copy)) {
        target->mTestEnabled = mTestEnabled;
        target->mFunction = mFunction;
        target->mReference = mReference;
        target->mBlendEnabled = mBlendEnabled;
        target->mSource = mSource;
        target->mDestination = mDestination;
    }
}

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

void AlphaProperty::writeFields(stream::Stream& stream, core::Serializer& /*serializer*/) const {
    checkSerialize(stream.writeBool(mTestEnabled));
    checkSerialize(stream.writeRaw4(&mFunction));
    checkSerialize(stream.writeFloat(mReference));
    checkSerialize(stream.writeBool(mBlendEnabled));
    checkSerialize(stream.writeInt32(mSource));
    checkSerialize(stream.writeInt32(mDestination));
}

void AlphaProperty::readFields(stream::Stream& stream, core::Serializer& /*serializer*/) {
    checkDeserialize(stream.readBool(mTestEnabled));
    checkDeserialize(stream.readRaw4(&mFunction));
    checkDeserialize(stream.readFloat(mReference));
    checkDeserialize(stream.readBool(mBlendEnabled));
    checkDeserialize(stream.readInt32(mSource));
    checkDeserialize(stream.readInt32(mDestination));
}

} // namespace norvo::scene::properties
