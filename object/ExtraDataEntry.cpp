/*
 * Adds no data to a named object, only a version mark of its own: an entry is written as this
 * class's SUID followed by the NamedObject part, and both readers pass straight on to NamedObject.
 */
#include "object/ExtraDataEntry.h"

#include "object/ObjectFactory.h"
#include "object/Stream.h"

namespace norvo::core {

NORVO_DEFINE_TYPE(ExtraDataEntry, "ExtraDataEntry", &NamedObject::sType)
NORVO_REGISTER_FACTORY(ExtraDataEntry)
NORVO_DEFINE_SERIALIZABLE(ExtraDataEntry, ExtraDataEntry::Deserializer_1)

ExtraDataEntry::~ExtraDataEntry() = default;

void ExtraDataEntry::serialize(stream::Stream& stream, Serializer& serializer) const {
    checkSerialize(stream.writeSUID(kSerialVersionUID), "writeSUID");
    NamedObject::serialize(stream, serializer);
}

void ExtraDataEntry::deserializeLegacy(stream::Stream& stream, Serializer& serializer) {
    NamedObject::deserializeLegacy(stream, serializer);
}

void ExtraDataEntry::Deserializer_1::read(ExtraDataEntry& object, stream::Stream& stream,
                                          Serializer& serializer) const {
    // The qualified name avoids virtual dispatch, which would pick the most derived override
    // instead of the base part.
    object.NamedObject::deserialize(stream, serializer);
}

} // namespace norvo::core
