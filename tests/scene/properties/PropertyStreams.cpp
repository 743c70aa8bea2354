/*
 * Builds the expected or input bytes of object records by hand and runs real objects through the
 * serializer. The field encoders feed the body builders, and record() frames a finished body, so a
 * body must be complete before it is framed. The format argument has to be the same at every
 * level, because nested records drop their SUIDs by the same comparisons as the outer one. The
 * write and read helpers set the stream's swap flag before the first byte passes, and it must
 * match the flag of the Encoder whose bytes are compared or read.
 */
#include "PropertyStreams.h"

#include "core/Exception.h"
#include "renderer/Renderer.h"
#include "texture/TexturePool.h"

#include <bit>

namespace norvo::test {

Bytes Encoder::i32(std::int32_t value) const {
    const auto bits = static_cast<std::uint32_t>(value);
    return mSwap ? Bytes().be32(bits) : Bytes().le32(bits);
}

Bytes Encoder::i16(std::int16_t value) const {
    const auto bits = static_cast<std::uint16_t>(value);
    return mSwap ? Bytes().be16(bits) : Bytes().le16(bits);
}

// Takes the float's bit pattern and ignores mSwap: 1.0f is 0x3F800000 and gives 00 00 80 3F in
// both byte orders.
Bytes Encoder::f32(float value) const {
    return Bytes().le32(std::bit_cast<std::uint32_t>(value));
}

// The length comes first and there is no terminator: "Stage" takes 4 + 5 = 9 bytes. Only the
// length follows the byte order.
Bytes Encoder::str(std::string_view text) const {
    return i32(static_cast<std::int32_t>(text.size())).raw(text);
}

Bytes Encoder::record(std::string_view type, std::int32_t id, std::int32_t suid, const Bytes& body,
                      core::FormatVersion format) const {
    Bytes bytes;
    bytes.tag("OCNT").add(i32(id));
    if (format > core::kFormatVersion1000) {
        bytes.add(this->suid(suid));
    }
    // Counts what follows the length field: the type's own 4-byte length, its characters and the
    // body. For "Stage" with a 10-byte body that is 4 + 5 + 10 = 19.
    const auto length = static_cast<std::int32_t>(4 + type.size() + body.size());
    return bytes.add(i32(length)).add(str(type)).add(body);
}

// A null object has id -1 and length 0, so neither a type string nor a body follows.
Bytes Encoder::nullRecord(core::FormatVersion format) const {
    Bytes bytes;
    bytes.tag("OCNT").add(i32(-1));
    if (format > core::kFormatVersion1000) {
        bytes.add(suid(0));
    }
    return bytes.add(i32(0));
}

Bytes Encoder::propertyBody(std::string_view type, std::string_view name, const Bytes& fields,
                            core::FormatVersion format) const {
    Bytes body;
    // The legacy layout has no SUIDs and no extra data record, and its handler count comes
    // straight after the name.
    if (format == core::kFormatVersion1000) {
        // Object (the type name), NamedObject (the name), the handler count.
        return body.add(str(type)).add(str(name)).add(i32(0)).add(fields);
    }
    if (format > core::kFormatVersion1001) {
        body.add(suid(2)); // the subclass
    }
    body.add(suid(2));                            // Property
    body.add(suid(3));                            // HandledObject
    body.add(suid(2)).add(suid(2)).add(str(type)); // NamedObject, Object
    body.add(str(name));
    body.add(suid(1)).add(nullRecord(format)); // ExtraDatable::Data without extra data
    body.add(i32(0));                          // no handlers
    return body.add(fields);
}

Bytes Encoder::textureRecord(std::string_view name, std::int32_t id, core::FormatVersion format) const {
    Bytes body;
    if (format > core::kFormatVersion1001) {
        body.add(suid(2));
    }
    if (format > core::kFormatVersion1000) {
        body.add(suid(2)).add(suid(2));
    }
    body.add(str("Texture")).add(str(name));
    body.add(byte(1)).add(i32(0)).add(raw4(1)).add(raw4(2)).add(raw4(2)).add(i16(21));
    body.add(f32(0)).add(f32(0)).add(f32(0)).add(f32(1));
    body.add(i32(16)).add(i32(16)).add(i32(0)).add(f32(1.0f)).add(byte(0));
    return record("Texture", id, 2, body, format);
}

Bytes Encoder::stageRecord(std::int32_t mode, std::int32_t meaning, std::string_view textureName,
                           std::int32_t textureId, core::FormatVersion format) const {
    Bytes body;
    if (format > core::kFormatVersion1001) {
        body.add(suid(3));
    }
    if (format > core::kFormatVersion1000) {
        body.add(suid(2));
    }
    body.add(str("Stage"));
    body.add(raw4(static_cast<std::uint32_t>(mode))).add(raw4(1)); // mode, scale
    body.add(i32(0)).add(i32(0)).add(byte(0));                      // texgen, UV set, no matrix
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (float v : identity) {
        body.add(f32(v));
    }
    body.add(f32(1)).add(f32(1)).add(f32(1));
    if (format > core::kFormatVersion1000) {
        body.add(raw4(static_cast<std::uint32_t>(meaning)));
    }
    // The whole texture record becomes part of the stage's body, so the stage's length covers it
    // too.
    body.add(str(textureName)).add(textureRecord(textureName, textureId, format));
    return record("Stage", -1, 3, body, format);
}

Written writeShared(const core::Serializable& object, bool swap) {
    stream::MemoryStream out;
    out.mSwapBytes = swap;
    auto serializer = core::Serializer::withRegisteredFactories();
    core::writeObject(*serializer, &object, out, true);
    // The bookmark count is read after the write, so it shows what the finished write left on the
    // stream.
    return {bytesOf(out), out.getBookmarkCount()};
}

ReadResult readRecord(const std::vector<std::uint8_t>& bytes, bool swap, core::FormatVersion format) {
    stream::MemoryStream in(stream::MemoryStream::kView, bytes.data(), bytes.size());
    in.mSwapBytes = swap;
    ReadResult result;
    result.serializer = core::Serializer::withRegisteredFactories(format);
    result.object = core::readObject(*result.serializer, core::kAnyType, nullptr, in);
    // Zero here means that the read consumed the record to its last byte.
    result.left = in.available();
    return result;
}

// Only core::Exception is turned into text; any other exception passes on to the caller.
std::string readFailure(const std::vector<std::uint8_t>& bytes, bool swap) {
    try {
        readRecord(bytes, swap);
    } catch (const ::core::Exception& e) {
        return std::string(e.getType().getName()) + ": " + e.getMessage();
    }
    return "no exception";
}

void PropertyTest::reset() {
    // Deleting a null pool does nothing, so this also works when no pool exists. Installing null
    // afterwards keeps the next test from finding the deleted one.
    delete texture::TexturePool::peekInstance();
    texture::TexturePool::installInstance(nullptr);
    if (renderer::Renderer::peekInstance() != nullptr) {
        renderer::Renderer::deleteSingleton();
    }
}

} // namespace norvo::test
