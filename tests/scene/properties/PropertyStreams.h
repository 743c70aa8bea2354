#pragma once
// Hand-written property records in either byte order: the field encodings,
// the record frames and the bodies of every layout, and a fixture that
// starts and ends each test without a texture pool or a renderer.

#include "object/FormatVersion.h"
#include "object/MemoryStream.h"
#include "object/ObjectTestSupport.h"
#include "object/Serializer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace norvo::test {

// Field bytes of one stream: int32 and int16 values and lengths follow the
// stream's byte order, SUIDs, raw fields and floats stay in memory order.
class Encoder {
public:
    explicit Encoder(bool swap) : mSwap(swap) {}

    bool swapped() const { return mSwap; }
    Bytes i32(std::int32_t value) const;
    Bytes i16(std::int16_t value) const;
    Bytes raw4(std::uint32_t value) const { return Bytes().le32(value); }
    Bytes suid(std::int32_t value) const { return raw4(static_cast<std::uint32_t>(value)); }
    Bytes f32(float value) const;
    Bytes byte(std::uint8_t value) const { return Bytes{value}; }
    Bytes str(std::string_view text) const;

    // One object record around a body; the 1.0.0.0 format has no SerialUID.
    Bytes record(std::string_view type, std::int32_t id, std::int32_t suid, const Bytes& body,
                 core::FormatVersion format = core::kCurrentFormatVersion) const;
    Bytes nullRecord(core::FormatVersion format = core::kCurrentFormatVersion) const;
    Bytes oref(std::int32_t id) const { return Bytes().tag("OREF").add(i32(id)).add(i32(0)); }

    // The body of a property of that type and name around its field bytes,
    // in the layout the format reads: the current one with both SUIDs and
    // the HandledObject part (no extra data, no handlers); 1.0.0.1 without
    // the first SUID (the record carries it); the legacy one.
    Bytes propertyBody(std::string_view type, std::string_view name, const Bytes& fields,
                       core::FormatVersion format = core::kCurrentFormatVersion) const;
    // A v2 texture record of 16x16 pixels with the format BF_RGB (legacy
    // body in 1.0.0.0).
    Bytes textureRecord(std::string_view name, std::int32_t id,
                        core::FormatVersion format = core::kCurrentFormatVersion) const;
    // An unshared v3 stage record with that mode and meaning and otherwise
    // default fields, then its texture name and a texture record (legacy
    // body without the meaning in 1.0.0.0).
    Bytes stageRecord(std::int32_t mode, std::int32_t meaning, std::string_view textureName, std::int32_t textureId,
                      core::FormatVersion format = core::kCurrentFormatVersion) const;

private:
    bool mSwap;
};

struct Written {
    std::vector<std::uint8_t> bytes;
    std::size_t bookmarksLeft = 0;
};

// Writes the object as a shared record (id 0) with a fresh serializer.
Written writeShared(const core::Serializable& object, bool swap);

// Reads one record with every registered factory; the serializer is kept so
// the objects it holds live as long as the result.
struct ReadResult {
    ::core::SmartPtr<core::Serializer> serializer;
    core::Serializable* object = nullptr;
    std::int64_t left = 0;
};
ReadResult readRecord(const std::vector<std::uint8_t>& bytes, bool swap,
                      core::FormatVersion format = core::kCurrentFormatVersion);

// The exception text (type name, colon, message) a read throws, or "no exception".
std::string readFailure(const std::vector<std::uint8_t>& bytes, bool swap);

// No texture pool and no renderer before and after each test.
class PropertyTest : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset();
};

} // namespace norvo::test
