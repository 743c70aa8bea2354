/*
 * Adds a name to Object's text, copying and stream layout. Each of these methods runs Object's
 * part before handling the name, and reading must keep the order that writing used. The two
 * failure methods build the exceptions behind checkSerialize and checkDeserialize.
 */
#include "object/NamedObject.h"

#include "core/Escape.h"
#include "object/IOException.h"
#include "object/ObjectFactory.h"
#include "object/Stream.h"

namespace norvo::core {

NORVO_DEFINE_TYPE(NamedObject, "NamedObject", &Object::sType)
NORVO_REGISTER_FACTORY(NamedObject)
NORVO_DEFINE_SERIALIZABLE(NamedObject, NamedObject::Deserializer_1, NamedObject::Deserializer_2)

NamedObject::~NamedObject() = default;

std::string NamedObject::toString() const {
    std::string text = Object::toString();
    text += "<name='";
    text += mName;
    text += "'>";
    return text;
}

void NamedObject::copyTo(Object& copy, CloningOptions& options) const {
    Object::copyTo(copy, options);
    // A target that is not a NamedObject is no error: it gets Object's part and no name.
    if (auto* named = dynamic_cast<NamedObject*>(&copy)) {
        named->mName = mName;
    }
}

// Without a label the message ends after the address, with no filler text. The name is free text,
// so its control characters are escaped before it enters the message.
void NamedObject::serializeFailed(const char* label) const {
    if (label == nullptr) {
        throw stream::IOException("Error serializing object [%s:%s@%8X]", ::core::escapeControls(mName).c_str(), getType().getName(),
                                  streamAddress(this));
    }
    throw stream::IOException("Error serializing object [%s:%s@%8X]: %s", ::core::escapeControls(mName).c_str(), getType().getName(),
                              streamAddress(this), label);
}

void NamedObject::deserializeFailed(const char* label) const {
    if (label == nullptr) {
        throw stream::IOException("Error deserializing object [%s:%s@%8X]", ::core::escapeControls(mName).c_str(), getType().getName(),
                                  streamAddress(this));
    }
    throw stream::IOException("Error deserializing object [%s:%s@%8X]: %s", ::core::escapeControls(mName).c_str(), getType().getName(),
                              streamAddress(this), label);
}

void NamedObject::serialize(stream::Stream& stream, Serializer& serializer) const {
    // This class's SUID precedes the whole Object part, so the body runs: SUID of NamedObject,
    // SUID of Object, type name, name.
    checkSerialize(stream.writeSUID(kSerialVersionUID), "writeSUID");
    Object::serialize(stream, serializer);
    checkSerialize(stream.writeString(mName));
}

void NamedObject::deserializeLegacy(stream::Stream& stream, Serializer& serializer) {
    // The legacy layout has no SUID between the parts: the type name is followed directly by the
    // name.
    Object::deserializeLegacy(stream, serializer);
    checkDeserialize(stream.readString(mName));
}

void NamedObject::Deserializer_2::read(NamedObject& object, stream::Stream& stream, Serializer& serializer) const {
    // The qualified call reads Object's part whatever the object's real class is.
    object.Object::deserialize(stream, serializer);
    object.checkDeserialize(stream.readString(object.mName));
}

} // namespace norvo::core
