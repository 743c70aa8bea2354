/*
 * Gives the root of the object model its text, its cloning defaults and its part of the stream
 * layout, a SUID followed by a type name. Reading compares the stored name with that of the object
 * being filled, so a body written for another class is refused. The version 2 reader and the
 * legacy layout share readTypeName for this.
 */
#include "object/Object.h"

#include "core/Escape.h"
#include "core/Exception.h"
#include "object/ObjectFactory.h"
#include "object/Stream.h"

#include <cstring>
#include <string_view>

namespace norvo::core {

NORVO_DEFINE_TYPE(Object, "Object")
NORVO_REGISTER_FACTORY(Object)
NORVO_DEFINE_SERIALIZABLE(Object, Object::Deserializer_1, Object::Deserializer_2)

namespace {

// Every class level of every object read compares a short name: a loop
// costs less than a call to memcmp.
bool sameName(std::string_view read, const char* own, std::size_t ownLength) {
    // Must come first: the loop indexes both names up to ownLength.
    if (read.size() != ownLength) {
        return false;
    }
    for (std::size_t i = 0; i < ownLength; ++i) {
        if (read[i] != own[i]) {
            return false;
        }
    }
    return true;
}

} // namespace

Object::~Object() = default;

std::string Object::toString() const {
    return ::core::format("%s@[%llX]", getType().getName(),
                          static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(this)));
}

Object* Object::clone(CloningOptions& /*options*/) const {
    throw ::core::Exception("Unsupported cloning operation for %s instance ", getType().getName());
}

void Object::copyTo(Object& copy, CloningOptions& options) const {
    // As overrides call their base first, the pair is on record before a derived class copies its
    // own members.
    options.addClone(*this, copy);
}

void Object::serialize(stream::Stream& stream, Serializer& /*serializer*/) const {
    writeSUID(*this, stream, kSerialVersionUID);
    // The name is that of the object's real class, so a NamedObject writes "NamedObject" here
    // although this is Object's part.
    checkWrite(*this, stream.writeString(getType().getName()));
}

void Object::deserializeLegacy(stream::Stream& stream, Serializer& /*serializer*/) {
    readTypeName(stream);
}

void Object::Deserializer_2::read(Object& object, stream::Stream& stream, Serializer& /*serializer*/) const {
    object.readTypeName(stream);
}

void Object::readTypeName(stream::Stream& stream) {
    std::int32_t length = 0;
    checkRead(*this, stream.readInt32(length));
    // A name of 255 characters and its terminator exactly fill the 256-byte buffer below, so the
    // limit and the buffer must change together.
    if (length > 255) {
        throw ::core::IllegalArgumentException("Type name too long (%d characters). Object stream read aborted",
                                               length);
    }
    // A negative length is as unreadable as a short one.
    checkRead(*this, length >= 0);
    char name[256];
    checkRead(*this, stream.readRaw(name, static_cast<std::size_t>(length)));
    name[length] = '\0';
    const ::core::Type& type = getType();
    const char* own = type.getName();
    // Compared by length and not as a C string, so a zero byte inside the name read does not end
    // the comparison early.
    if (!sameName(std::string_view(name, static_cast<std::size_t>(length)), own, type.getNameLength())) {
        throw ::core::IllegalArgumentException(
            "Invalid type read (expected '%s', found '%s'", own,
            ::core::escapeControls(std::string_view(name, static_cast<std::size_t>(length))).c_str());
    }
}

} // namespace norvo::core
