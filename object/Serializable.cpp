/*
 * Builds the exceptions for failed field reads and writes of a Serializable, and passes the
 * reading and writing of SUIDs through the same checks.
 */
#include "object/Serializable.h"

#include "object/IOException.h"
#include "object/Stream.h"

namespace norvo::core {

namespace {
// Both spellings are the messages streams have always carried.
constexpr const char* kNoWriteInfo = "[no extended info available]";
constexpr const char* kNoReadInfo = "[no extented info available]";
} // namespace

Serializable::~Serializable() = default;

// Keeps only the low 32 bits where unsigned int has that width, to suit the %8X of the messages:
// 0x7F1234ABCDEF prints as 34ABCDEF.
unsigned int streamAddress(const void* address) {
    return static_cast<unsigned int>(reinterpret_cast<std::uintptr_t>(address));
}

void writeFailed(const Serializable& object, const char* label) {
    // The cast to const void* yields the start of the complete object, which can differ from the
    // address of its Serializable base.
    throw stream::IOException("Error serializing object [%s@%8X]: %s", object.getType().getName(),
                              streamAddress(dynamic_cast<const void*>(&object)),
                              label != nullptr ? label : kNoWriteInfo);
}

void readFailed(const Serializable& object, const char* label) {
    throw stream::IOException("Error deserializing object [%s@%8X]: %s", object.getType().getName(),
                              streamAddress(dynamic_cast<const void*>(&object)),
                              label != nullptr ? label : kNoReadInfo);
}

std::int32_t readSUID(const Serializable& object, stream::Stream& stream) {
    std::int32_t suid = 0;
    checkRead(object, stream.readSUID(suid));
    return suid;
}

void writeSUID(const Serializable& object, stream::Stream& stream, std::int32_t suid) {
    checkWrite(object, stream.writeSUID(suid), "writeSUID");
}

} // namespace norvo::core
