#pragma once
// Hand-written geometry records: "VATT" bodies of every version, mesh data
// and pick data bodies, and the object records around them, in either byte
// order (a swapped stream reverses int32 and int16 fields only; tags, SUIDs
// and raw fields stay in memory order).

#include "object/ObjectTestSupport.h"

#include "core/SmartPtr.h"
#include "geometry/VertexAttribute.h"
#include "object/FormatVersion.h"
#include "object/Object.h"
#include "object/Serializable.h"

#include <cstdint>
#include <utility>
#include <string_view>
#include <vector>

namespace norvo::test {

// Appends fields in one byte order.
class Fields {
public:
    explicit Fields(bool swap) : mSwap(swap) {}

    Fields& i32(std::uint32_t v) {
        mSwap ? mBytes.be32(v) : mBytes.le32(v);
        return *this;
    }
    Fields& i16(std::uint16_t v) {
        mSwap ? mBytes.be16(v) : mBytes.le16(v);
        return *this;
    }
    // Memory order whatever the stream's: raw fields and SUIDs.
    Fields& raw32(std::uint32_t v) {
        mBytes.le32(v);
        return *this;
    }
    Fields& suid(std::uint32_t v) { return raw32(v); }
    Fields& byte(std::uint8_t v) {
        mBytes.add({v});
        return *this;
    }
    Fields& tag(std::string_view text) {
        mBytes.raw(text);
        return *this;
    }
    Fields& str(std::string_view text) {
        i32(static_cast<std::uint32_t>(text.size()));
        mBytes.raw(text);
        return *this;
    }
    Fields& add(const Bytes& bytes) {
        mBytes.add(bytes);
        return *this;
    }
    Fields& add(const Fields& fields) { return add(fields.bytes()); }
    // The Object part: its SUID and the type name, or the name alone in the
    // legacy layout.
    Fields& objectPart(std::string_view typeName, bool legacy) {
        if (!legacy) {
            suid(2);
        }
        return str(typeName);
    }

    bool swapped() const { return mSwap; }
    const Bytes& bytes() const { return mBytes; }

private:
    bool mSwap;
    Bytes mBytes;
};

// An "OCNT" record around a body, as the format version lays it out.
inline Fields record(bool swap, core::FormatVersion format, std::string_view typeName, std::uint32_t suid,
                     const Fields& body, std::uint32_t id = 0xFFFFFFFF) {
    Fields out(swap);
    out.tag("OCNT").i32(id);
    if (format > core::kFormatVersion1000) {
        out.suid(suid);
    }
    out.i32(static_cast<std::uint32_t>(4 + typeName.size() + body.bytes().size())).str(typeName).add(body);
    return out;
}

inline Fields nullRecord(bool swap, core::FormatVersion format) {
    Fields out(swap);
    out.tag("OCNT").i32(0xFFFFFFFF);
    if (format > core::kFormatVersion1000) {
        out.suid(0);
    }
    return out.i32(0);
}

// Whether a body carries its own SUID: only format 1.0.0.2 repeats it.
inline bool bodyHasSUID(core::FormatVersion format) {
    return format > core::kFormatVersion1001;
}

// A "VATT" record's fields; the data is whichever of the three lists is
// filled, each value in the stream's encoding (ints and shorts follow the
// byte order, raw bytes never do).
struct Vatt {
    std::uint32_t mapping = 6;
    std::uint32_t mask = 0x40;
    std::uint32_t length = 3;
    std::uint32_t components = 1;
    std::uint32_t stride = 2;
    std::uint32_t format = 5;
    std::uint32_t usage = 1;
    std::uint32_t storage = 2;
    std::uint8_t keep = 0;
    std::uint32_t owner = 0;
    std::vector<std::uint32_t> ints;
    std::vector<std::uint16_t> shorts = {1, 0x0203, 0xFFFF};
    std::vector<std::uint8_t> raw;
};

// The body of a "VATT" record of that version (0 is the legacy layout);
// withSUID for a body read through format 1.0.0.2.
Fields vattBody(bool swap, int version, const Vatt& v, bool withSUID);
// The record as the format lays it out: version 0 for format 1.0.0.0.
Fields vattRecord(bool swap, core::FormatVersion format, int version, const Vatt& v);

// Mesh data fields with its attributes in stream order.
struct MeshSpec {
    std::uint32_t vertexCount = 2;
    std::uint32_t activeVertexCount = 2;
    std::uint32_t indexCount = 3;
    std::uint32_t activeIndexCount = 3;
    std::uint32_t mask = 0x41;
    std::uint8_t skinned = 0;
    std::vector<std::pair<std::uint32_t, Vatt>> attributes;
};

// A "MeshData" or "TriangleMeshData" record (attributes as version 4
// records, or version 0 in format 1.0.0.0).
Fields meshRecord(bool swap, core::FormatVersion format, bool triangle, const MeshSpec& mesh,
                  std::uint32_t id = 0xFFFFFFFF);

// Reads one top-level record with every registered factory; the whole
// input must be consumed.
::core::SmartPtr<core::Object> readTop(const Fields& bytes, core::FormatVersion format);

// The attribute's host data, empty for none.
std::vector<std::uint8_t> hostBytes(const geometry::VertexAttribute& attribute);

// Writes one object (unshared) with a fresh serializer.
std::vector<std::uint8_t> written(const core::Serializable& object, bool swap);

} // namespace norvo::test
