/*
 * Builds geometry records field by field and runs records through the serializer, so that tests
 * can compare it with a layout spelled out by hand. A mesh record nests attribute records, which
 * nest attribute bodies; they are built from the inside out because a record's size field needs
 * the finished body. Nested records are appended as plain bytes, so the same swap flag has to be
 * passed at each level. The reading side takes that flag from the finished fields.
 */
#include "GeometryStreams.h"

#include "object/MemoryStream.h"
#include "object/Serializer.h"

#include <gtest/gtest.h>

namespace norvo::test {

Fields vattBody(bool swap, int version, const Vatt& v, bool withSUID) {
    Fields f(swap);
    if (withSUID) {
        f.suid(static_cast<std::uint32_t>(version));
    }
    f.tag("VATT").raw32(v.mapping).i32(v.mask).i32(v.length).i32(v.components).i32(v.stride).raw32(v.format);
    f.raw32(v.usage);
    // Version 4 stores the storage mask in stream order, older versions in memory order. Version 3
    // alone adds the keep byte; versions below it have neither.
    if (version >= 4) {
        f.i32(v.storage);
    } else {
        f.raw32(v.storage);
        if (version == 3) {
            f.byte(v.keep);
        }
    }
    f.i32(v.owner);
    for (std::uint32_t value : v.ints) {
        f.i32(value);
    }
    for (std::uint16_t value : v.shorts) {
        f.i16(value);
    }
    for (std::uint8_t value : v.raw) {
        f.byte(value);
    }
    return f;
}

Fields vattRecord(bool swap, core::FormatVersion format, int version, const Vatt& v) {
    return record(swap, format, "VertexAttribute", static_cast<std::uint32_t>(version),
                  vattBody(swap, version, v, bodyHasSUID(format)));
}

Fields meshRecord(bool swap, core::FormatVersion format, bool triangle, const MeshSpec& mesh, std::uint32_t id) {
    const bool legacy = !(format > core::kFormatVersion1000);
    const char* name = triangle ? "TriangleMeshData" : "MeshData";
    Fields body(swap);
    if (!legacy) {
        // The outermost SUID is in the body only in format 1.0.0.2; the
        // MeshData part of a triangle mesh always opens with its own.
        if (bodyHasSUID(format)) {
            body.suid(2);
        }
        if (triangle) {
            body.suid(2);
        }
    }
    body.objectPart(name, legacy);
    body.i32(mesh.vertexCount).i32(mesh.activeVertexCount).i32(mesh.indexCount).i32(mesh.activeIndexCount);
    body.i32(mesh.mask).byte(mesh.skinned).i32(static_cast<std::uint32_t>(mesh.attributes.size()));
    for (const auto& [mapping, vatt] : mesh.attributes) {
        body.raw32(mapping).add(vattRecord(swap, format, legacy ? 0 : 4, vatt));
    }
    return record(swap, format, name, 2, body, id);
}

::core::SmartPtr<core::Object> readTop(const Fields& bytes, core::FormatVersion format) {
    stream::MemoryStream in(stream::MemoryStream::kView, bytes.bytes().vec().data(), bytes.bytes().size());
    in.mSwapBytes = bytes.swapped();
    auto serializer = core::Serializer::withRegisteredFactories(format);
    ::core::SmartPtr<core::Object> object(
        dynamic_cast<core::Object*>(core::readObject(*serializer, core::kAnyType, nullptr, in)));
    // Leftover bytes mean that the reader and the layout disagree on a size. The check does not
    // stop the test, and the object is null if the record held another type.
    EXPECT_EQ(in.available(), 0);
    return object;
}

std::vector<std::uint8_t> hostBytes(const geometry::VertexAttribute& attribute) {
    const std::uint8_t* data = attribute.getHostData();
    return data == nullptr ? std::vector<std::uint8_t>()
                           : std::vector<std::uint8_t>(data, data + attribute.getHostDataSize());
}

std::vector<std::uint8_t> written(const core::Serializable& object, bool swap) {
    stream::MemoryStream out;
    out.mSwapBytes = swap;
    core::Serializer serializer;
    core::writeObject(serializer, &object, out, false);
    return bytesOf(out);
}

} // namespace norvo::test
