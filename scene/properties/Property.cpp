/*
 * Writes and reads the part of a property record that all kinds share. A full record holds the
 * subclass SUID, this class's SUID, the HandledObject part and then the fields, and the readers
 * must consume it in that order.
 */
#include "scene/properties/Property.h"

#include "object/Serializer.h"
#include "object/Stream.h"

namespace norvo::scene {

// No factory: only the six kinds can be created, and a record naming the
// base class is skipped like any unknown type.
NORVO_DEFINE_TYPE(Property, "Property", &HandledObject::sType)
NORVO_DEFINE_SERIALIZABLE(Property, Property::Deserializer_1, Property::Deserializer_2)

void Property::serialize(stream::Stream& stream, core::Serializer& serializer) const {
    checkSerialize(stream.writeSUID(kSerialVersionUID), "writeSUID");
    HandledObject::serialize(stream, serializer);
}

void Property::serializeProperty(std::int32_t suid, stream::Stream& stream, core::Serializer& serializer) const {
    checkSerialize(stream.writeSUID(suid), "writeSUID");
    // The qualified call bypasses virtual dispatch; a plain serialize would land in the subclass
    // override, which calls this method again without end.
    Property::serialize(stream, serializer);
    writeFields(stream, serializer);
}

void Property::deserializeLegacy(stream::Stream& stream, core::Serializer& serializer) {
    HandledObject::deserializeLegacy(stream, serializer);
    readFields(stream, serializer);
}

void Property::Deserializer_1::read(Property& object, stream::Stream& stream, core::Serializer& serializer) const {
    // Calling deserializeLegacy unqualified would also read the fields, and FieldsDeserializer
    // would then read them a second time.
    object.HandledObject::deserializeLegacy(stream, serializer);
}

void Property::Deserializer_2::read(Property& object, stream::Stream& stream, core::Serializer& serializer) const {
    object.HandledObject::deserialize(stream, serializer);
}

} // namespace norvo::scene
