#pragma once
// The interface of everything that can be written to and read from an object
// stream, and the boilerplate each serializable class declares.

#include "core/Type.h"

#include <cstdint>

namespace norvo::stream {
class Stream;
}

namespace norvo::core {

class Serializer;
class DeserializerTable;

class Serializable {
public:
    Serializable() = default;
    Serializable(const Serializable&) = default;
    Serializable& operator=(const Serializable&) = default;
    virtual ~Serializable();

    // Writes the object's body: its SUID, its base class's body, its own fields.
    virtual void serialize(stream::Stream& stream, Serializer& serializer) const = 0;
    // Reads the SUID that opens the body, then dispatches to the class's
    // deserializer for it.
    virtual void deserialize(stream::Stream& stream, Serializer& serializer) = 0;
    // Reads the layout of streams written before classes carried SUIDs.
    virtual void deserializeLegacy(stream::Stream& stream, Serializer& serializer) = 0;
    // Dispatches to the deserializer of a version the caller already knows.
    virtual void deserializeVersion(stream::Stream& stream, Serializer& serializer, std::int32_t version) = 0;
    // The type whose name the stream carries.
    virtual const ::core::Type& getType() const = 0;
    virtual std::int32_t serialVersionUID() const = 0;
};

// The low 32 bits of an address, the form the stream messages print with %8X.
// The checks below print the address of the whole object.
unsigned int streamAddress(const void* address);

// Field checks of classes that are not named: throw
// norvo::stream::IOException naming the object's type and address.
// (Inline: called for every field; the throws are out of line.)
[[noreturn]] void writeFailed(const Serializable& object, const char* label);
[[noreturn]] void readFailed(const Serializable& object, const char* label);
inline void checkWrite(const Serializable& object, bool ok, const char* label = nullptr) {
    if (!ok) [[unlikely]] {
        writeFailed(object, label);
    }
}
inline void checkRead(const Serializable& object, bool ok, const char* label = nullptr) {
    if (!ok) [[unlikely]] {
        readFailed(object, label);
    }
}

// Reads the SUID that opens a body; a short read throws like checkRead.
std::int32_t readSUID(const Serializable& object, stream::Stream& stream);
// Writes a SUID checked with the label "writeSUID" (unnamed form).
void writeSUID(const Serializable& object, stream::Stream& stream, std::int32_t suid);

} // namespace norvo::core

// Declares, inside a serializable class, its type, its SUID, its deserializer
// table and the operations that only dispatch. The class still writes
// serialize, deserializeLegacy and its Deserializer_N classes; the source file
// uses NORVO_DEFINE_SERIALIZABLE.
#define NORVO_DECLARE_SERIALIZABLE(suid)                                                            \
public:                                                                                             \
    static const ::core::Type sType;                                                                \
    static constexpr std::int32_t kSerialVersionUID = (suid);                                       \
    static ::norvo::core::DeserializerTable& deserializers();                                      \
    const ::core::Type& getType() const override { return sType; }                                  \
    std::int32_t serialVersionUID() const override { return kSerialVersionUID; }                    \
    void deserialize(::norvo::stream::Stream& stream, ::norvo::core::Serializer& serializer) override; \
    void deserializeVersion(::norvo::stream::Stream& stream, ::norvo::core::Serializer& serializer,  \
                            std::int32_t version) override;

// Defines what NORVO_DECLARE_SERIALIZABLE declared, except the type (use
// NORVO_DEFINE_TYPE). The deserializers are listed in version order from 1;
// the table is a function-local static, built at start-up by a registrar.
#define NORVO_DEFINE_SERIALIZABLE(Class, ...)                                                       \
    ::norvo::core::DeserializerTable& Class::deserializers() {                                     \
        static ::norvo::core::DeserializerTable sTable{                                             \
            ::norvo::core::DeserializerTable::of<__VA_ARGS__>()};                       \
        return sTable;                                                                              \
    }                                                                                               \
    void Class::deserialize(::norvo::stream::Stream& stream, ::norvo::core::Serializer& serializer) { \
        deserializers().dispatch(*this, ::norvo::core::readSUID(*this, stream), stream, serializer); \
    }                                                                                               \
    void Class::deserializeVersion(::norvo::stream::Stream& stream, ::norvo::core::Serializer& serializer, \
                                   std::int32_t version) {                                          \
        deserializers().dispatch(*this, version, stream, serializer);                               \
    }                                                                                               \
    namespace {                                                                                     \
    const ::norvo::core::DeserializerTableRegistrar NORVO_TYPE_CONCAT(sDeserializers_, __LINE__){   \
        &Class::deserializers};                                                                     \
    }
