// "VATT" records of every version in both byte orders, the storage and
// keep-host rules, the data encodings by format, and the host buffer.

#include "GeometryStreams.h"

#include "core/Exception.h"
#include "geometry/VertexAttribute.h"
#include "object/IOException.h"
#include "object/MemoryStream.h"
#include "object/Serializer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace norvo::test {
namespace {

using core::FormatVersion;
using geometry::VertexAttribute;

// Fills the given attribute from a record. The stream takes its byte order from the record, so the
// two cannot disagree, and the serializer takes the format from the caller. readObject must return
// the very object passed in, and no byte may be left over. A failed ASSERT here leaves only this
// helper, not the calling test, whose later checks then still run on whatever was read.
void readInto(VertexAttribute& attribute, const Fields& bytes, FormatVersion format) {
    stream::MemoryStream in(stream::MemoryStream::kView, bytes.bytes().vec().data(), bytes.bytes().size());
    in.mSwapBytes = bytes.swapped();
    core::Serializer serializer(format);
    ASSERT_EQ(core::readObject(serializer, VertexAttribute::sType, &attribute, in), &attribute);
    EXPECT_EQ(in.available(), 0);
}

// Written, read back and written again: the second write equals the first.
void expectStableRoundTrip(const VertexAttribute& attribute, bool swap) {
    // The input may be an attribute read from an old version. Its first write already has the
    // current form, so from there on a further read and write must not change a byte.
    const std::vector<std::uint8_t> first = written(attribute, swap);
    stream::MemoryStream in(first);
    in.mSwapBytes = swap;
    core::Serializer serializer;
    // A fresh attribute, so that whatever the second write contains must have come through the
    // record.
    VertexAttribute again;
    ASSERT_EQ(core::readObject(serializer, VertexAttribute::sType, &again, in), &again);
    EXPECT_EQ(written(again, swap), first);
}

// The storage mask is derived differently by version. Up to version 2 the attribute mask takes
// part, in version 3 the separate keep byte does, and version 4 relies on the storage value alone.
// In the result 0x1 is keep-host and 0x2 is hardware.
TEST(VertexAttributeTest, StorageAndKeepHostFollowTheRecordVersion) {
    struct Case {
        const char* what;
        int version;
        FormatVersion format;
        std::uint32_t mask;
        std::uint32_t storage;
        std::uint8_t keep;
        std::uint32_t expected;
    };
    // Worked rows: version 1 with mask 0x40 and storage 2 gives 0x2 | 0x1 = 0x3, while version 3
    // reaches 0x3 from storage 2 and keep byte 1. In version 4, storage 4 has neither known bit
    // and becomes 0x2, but storage 5 has 0x1 set and stays 5, bit 0x4 included.
    const Case cases[] = {
        {"legacy, POSITION mask keeps host", 0, core::kFormatVersion1000, 0x1, 0, 0, 0x1},
        {"v1, POSITION mask keeps host", 1, core::kFormatVersion1002, 0x1, 0, 0, 0x1},
        {"v1, INDEX mask adds keep to hardware", 1, core::kFormatVersion1002, 0x40, 2, 0, 0x3},
        {"v2, normal mask, storage 0 is hardware", 2, core::kFormatVersion1002, 0x4, 0, 0, 0x2},
        {"v2, normal mask, keep stays", 2, core::kFormatVersion1002, 0x4, 1, 0, 0x1},
        {"v3 ignores the mask", 3, core::kFormatVersion1002, 0x1, 0, 0, 0x2},
        {"v3 keep byte", 3, core::kFormatVersion1002, 0x4, 2, 1, 0x3},
        {"v3 through the record header's SUID", 3, core::kFormatVersion1001, 0x4, 2, 1, 0x3},
        {"v4 storage 0 is hardware", 4, core::kFormatVersion1002, 0x1, 0, 0, 0x2},
        {"v4 keep only", 4, core::kFormatVersion1002, 0x4, 1, 0, 0x1},
        {"v4 neither bit is hardware", 4, core::kFormatVersion1002, 0x40, 4, 0, 0x2},
        {"v4 other bits stay beside a known one", 4, core::kFormatVersion1002, 0x40, 5, 0, 0x5},
    };
    for (bool swap : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (swap ? ", swapped" : ""));
            // Only the fields that matter to the storage rule, and the owner count, are set per
            // case. Mapping, layout, usage and the short values stay at the defaults of Vatt,
            // which the checks below expect.
            Vatt v;
            v.mask = c.mask;
            v.storage = c.storage;
            v.keep = c.keep;
            v.owner = 7;
            VertexAttribute attribute;
            readInto(attribute, vattRecord(swap, c.format, c.version, v), c.format);
            EXPECT_EQ(attribute.getStorageMask(), c.expected);
            EXPECT_EQ(attribute.getMapping(), geometry::INDEX);
            EXPECT_EQ(attribute.getMask(), c.mask);
            EXPECT_EQ(attribute.getLength(), 3);
            EXPECT_EQ(attribute.getComponents(), 1);
            EXPECT_EQ(attribute.getStride(), 2);
            EXPECT_EQ(attribute.getFormat(), VertexAttribute::FORMAT_UINT16);
            EXPECT_EQ(attribute.getUsage(), VertexAttribute::USAGE_STATIC);
            EXPECT_EQ(attribute.getOwnerCount(), 7);
            // The host buffer has the low byte of each value first whichever order the record
            // used, so one expectation serves both passes: 0x0203 becomes 3, 2.
            EXPECT_EQ(hostBytes(attribute), (std::vector<std::uint8_t>{1, 0, 3, 2, 0xFF, 0xFF}));

            // Written as version 4 with the storage mask as read.
            Vatt expected = v;
            // Rewriting stores the resolved mask, not the one in the input. A version 3 record
            // with storage 2 and keep 1 comes out as version 4 with storage 3.
            expected.storage = c.expected;
            EXPECT_EQ(written(attribute, swap), vattRecord(swap, core::kFormatVersion1002, 4, expected).bytes().vec());
            expectStableRoundTrip(attribute, swap);
        }
    }
}

// The element format decides how the data block is read: floats and bytes are carried over as they
// are, 16-bit and 32-bit integers value by value in the stream's byte order. Each case is run in
// both orders against the same host bytes, which would show a swap that is missing or one too
// many.
TEST(VertexAttributeTest, DataIsEncodedByFormat) {
    struct Case {
        const char* what;
        Vatt record;
        std::vector<std::uint8_t> host;
    };
    // The base for the other records except signedShorts. The default shorts are cleared because
    // this record carries raw bytes instead; a copy that changes the format must also change which
    // data list is filled.
    Vatt floats;
    floats.mapping = 0;
    floats.mask = 1;
    floats.length = 2;
    floats.components = 1;
    floats.stride = 4;
    floats.format = VertexAttribute::FORMAT_FLOAT32;
    floats.shorts = {};
    // Two elements of stride 4, so eight bytes. The first four are 1.0f with the low byte first;
    // the other four are all different, so that a reordering inside an element would show.
    floats.raw = {0x00, 0x00, 0x80, 0x3F, 0x01, 0x02, 0x03, 0x04};
    Vatt bytes = floats;
    bytes.mapping = 3;
    bytes.mask = 8;
    // The byte count is length x stride, 2 x 3 = 6, which is the size of the raw list below.
    bytes.components = 3;
    bytes.stride = 3;
    bytes.format = VertexAttribute::FORMAT_UINT8;
    bytes.raw = {1, 2, 3, 4, 5, 6};
    Vatt ints = floats;
    ints.mapping = 5;
    ints.mask = 0x20;
    ints.format = VertexAttribute::FORMAT_INT32;
    ints.raw = {};
    // 0x01020304 has four different bytes and must reach the host as 4, 3, 2, 1. 0xFFFFFFFE is -2
    // as a signed value, and both the signed and the unsigned format must give the same bit
    // pattern.
    ints.ints = {0x01020304, 0xFFFFFFFE};
    Vatt unsignedInts = ints;
    unsignedInts.format = VertexAttribute::FORMAT_UINT32;
    // Built from the defaults and not from floats, so it keeps the default short values and only
    // their format changes.
    Vatt signedShorts;
    signedShorts.format = VertexAttribute::FORMAT_INT16;
    // Zero elements with a stride that is still 4: the data block is empty, and the record must
    // nevertheless read and write back unchanged.
    Vatt empty = floats;
    empty.length = 0;
    empty.raw = {};
    const Case cases[] = {
        {"floats are raw bytes", floats, {0x00, 0x00, 0x80, 0x3F, 0x01, 0x02, 0x03, 0x04}},
        {"bytes are raw, length x stride", bytes, {1, 2, 3, 4, 5, 6}},
        {"int32 values", ints, {4, 3, 2, 1, 0xFE, 0xFF, 0xFF, 0xFF}},
        {"uint32 values", unsignedInts, {4, 3, 2, 1, 0xFE, 0xFF, 0xFF, 0xFF}},
        {"int16 values", signedShorts, {1, 0, 3, 2, 0xFF, 0xFF}},
        {"no elements", empty, {}},
    };
    for (bool swap : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (swap ? ", swapped" : ""));
            const Fields input = vattRecord(swap, core::kFormatVersion1002, 4, c.record);
            VertexAttribute attribute;
            readInto(attribute, input, core::kFormatVersion1002);
            EXPECT_EQ(hostBytes(attribute), c.host);
            // The input is already in the current version, so the first write must repeat it
            // exactly.
            EXPECT_EQ(written(attribute, swap), input.bytes().vec());
            expectStableRoundTrip(attribute, swap);
        }
    }
}

TEST(VertexAttributeTest, IntegerFormatsCarryOneValuePerElement) {
    // Three 16-bit components per element, two elements: the record holds
    // two values and the buffer keeps its twelve bytes.
    VertexAttribute attribute(geometry::INDEX);
    // The buffer size follows from length and stride, 2 x 6 = 12 bytes; the components do not
    // enter into it.
    attribute.setLayout(2, 3, 6, VertexAttribute::FORMAT_INT16);
    ASSERT_EQ(attribute.getHostDataSize(), 12u);
    // Fills just the two 16-bit values that the record will hold. The remaining eight bytes are
    // zero.
    const std::uint8_t values[] = {0x11, 0x22, 0x33, 0x44};
    std::memcpy(attribute.getHostData(), values, sizeof values);

    Vatt expected;
    expected.length = 2;
    expected.components = 3;
    expected.stride = 6;
    expected.format = VertexAttribute::FORMAT_INT16;
    // An INDEX attribute starts with both storage bits set, so the writer is expected to store 3.
    expected.storage = 3;
    // Bytes 0x11, 0x22 form 0x2211 and 0x33, 0x44 form 0x4433, low byte first. Two elements give
    // two values, although the layout has room for six.
    expected.shorts = {0x2211, 0x4433};
    {
        LogCapture log;
        EXPECT_EQ(written(attribute, false), vattRecord(false, core::kFormatVersion1002, 4, expected).bytes().vec());
        // The bytes left out are all zero here and reading puts zeros back, so nothing is lost and
        // no line may be logged.
        EXPECT_TRUE(log.messages().empty());
    }

    // Reading allocates the full length x stride again: the two values fill the first four bytes
    // and the other eight are zero.
    VertexAttribute back;
    readInto(back, vattRecord(false, core::kFormatVersion1002, 4, expected), core::kFormatVersion1002);
    EXPECT_EQ(hostBytes(back), (std::vector<std::uint8_t>{0x11, 0x22, 0x33, 0x44, 0, 0, 0, 0, 0, 0, 0, 0}));

    // Data beyond the values is not stored: the writer says so.
    attribute.getHostData()[11] = 0x55;
    // A new capture for the second write. Byte 11 lies past the four stored ones, so the record
    // stays the same and the warning counts 12 - 4 = 8 bytes.
    LogCapture log;
    EXPECT_EQ(written(attribute, false), vattRecord(false, core::kFormatVersion1002, 4, expected).bytes().vec());
    EXPECT_TRUE(log.contains("Vertex attribute of mapping 6 (format 4, 3 components, stride 6) is written as 2 "
                             "values; the other 8 bytes of its host data are not stored"))
        << (log.messages().empty() ? std::string("no log line") : log.messages().front());
}

TEST(VertexAttributeTest, ARecordWithoutTheSignatureIsRefused) {
    // Valid up to the signature: the version is 4 and the type name is right, so the refusal can
    // come only from the tag. The message must quote both the expected and the found one.
    Fields body(false);
    body.suid(4).tag("VATX").raw32(0);
    const Fields input = record(false, core::kFormatVersion1002, "VertexAttribute", 4, body);
    VertexAttribute attribute;
    try {
        readInto(attribute, input, core::kFormatVersion1002);
        FAIL() << "no exception";
    } catch (const ::core::IllegalArgumentException& e) {
        EXPECT_EQ(e.getMessage(), "Invalid vertex attribute data in stream (expected 'VATT', found 'VATX')");
    }
}

// Returns the message of a refused write, or an empty string when the write succeeds. Only
// IOException is caught; another exception type would escape and fail the test.
std::string writeFailure(const VertexAttribute& attribute) {
    try {
        written(attribute, false);
    } catch (const stream::IOException& e) {
        return e.getMessage();
    }
    return {};
}

bool endsWith(const std::string& text, const std::string& end) {
    // The length is compared first because the sizes are unsigned: with a text shorter than the
    // end, the subtraction would wrap to a huge position and compare would throw.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// An integer element must hold at least one value and at most four. For 4-byte values strides 1
// and 3 are too small and 17 is above 4 x 4 = 16; for 2-byte values 1 is too small and 9 is above
// 4 x 2 = 8. The label at the end of the message tells which of the two integer paths refused.
TEST(VertexAttributeTest, TheWriterRefusesIntegerStridesItCouldNotStore) {
    struct Case {
        VertexAttribute::Format format;
        std::int32_t stride;
        const char* label;
    };
    const Case cases[] = {
        {VertexAttribute::FORMAT_INT32, 1, "data(int)"},   {VertexAttribute::FORMAT_UINT32, 3, "data(int)"},
        {VertexAttribute::FORMAT_UINT32, 17, "data(int)"}, {VertexAttribute::FORMAT_INT16, 1, "data(short)"},
        {VertexAttribute::FORMAT_UINT16, 9, "data(short)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stride);
        VertexAttribute attribute;
        attribute.setLayout(4, 1, c.stride, c.format);
        const std::string message = writeFailure(attribute);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. The part between '@' and ']' is left unchecked; the prefix and the label around it
        // are fixed.
        EXPECT_EQ(message.rfind("Error serializing object [VertexAttribute@", 0), 0u) << message;
        EXPECT_TRUE(endsWith(message, std::string("]: ") + c.label)) << message;
    }
    // The widest stride still written: four values per element.
    VertexAttribute widest;
    widest.setLayout(4, 4, 16, VertexAttribute::FORMAT_UINT32);
    EXPECT_EQ(writeFailure(widest), "");
}

// Each limit cuts the stream where one field is being written, and the message must end with that
// field's label. The SUID starts at 16 + 19 = 35, and up to the owner count the limits go up in
// steps of four. A field added, removed or moved in the record shifts the limits after it.
TEST(VertexAttributeTest, AFailedWriteNamesTheField) {
    // The record starts with a 16-byte header and the 19-byte type name.
    const std::pair<std::size_t, const char*> cases[] = {
        {35, "writeSUID"},          {39, "signature"},     {43, "mapping"},        {47, "mask"},
        {51, "layout::length"},     {55, "layout::components"}, {59, "layout::stride"}, {63, "layout::format"},
        {67, "usage"},              {71, "storageMask"},   {75, "ownerCount"},     {80, "data(generic)"},
    };
    VertexAttribute attribute(geometry::COLOR);
    // Byte data takes the generic path, hence the label data(generic) in the last case. The block
    // is 2 x 4 = 8 bytes, enough for that limit to fall inside it.
    attribute.setLayout(2, 4, 4, VertexAttribute::FORMAT_UINT8);
    for (const auto& [limit, label] : cases) {
        SCOPED_TRACE(label);
        LimitedStream out(limit);
        core::Serializer serializer;
        try {
            core::writeObject(serializer, &attribute, out, false);
            ADD_FAILURE() << "no exception";
        } catch (const stream::IOException& e) {
            EXPECT_EQ(e.getMessage().rfind("Error serializing object [VertexAttribute@", 0), 0u) << e.getMessage();
            EXPECT_TRUE(endsWith(e.getMessage(), std::string("]: ") + label)) << e.getMessage();
        }
    }
}

TEST(VertexAttributeTest, LengthAndHostDataFollowTheLayout) {
    VertexAttribute attribute(geometry::NORMAL);
    EXPECT_EQ(attribute.getMask(), 0x4u);
    EXPECT_EQ(attribute.getStorageMask(), 0x2u);
    EXPECT_EQ(attribute.getHostData(), nullptr);
    // The stride of 2 is used as given although three byte components would need 3: the buffer has
    // 2 x 2 = 4 bytes, just what the copy below fills.
    attribute.setLayout(2, 3, 2, VertexAttribute::FORMAT_UINT8);
    std::memcpy(attribute.getHostData(), "\x01\x02\x03\x04", 4);
    // Growing keeps the old bytes and appends zeros, 3 x 2 = 6 in all; shrinking to one element
    // keeps the first two.
    attribute.setLength(3);
    EXPECT_EQ(hostBytes(attribute), (std::vector<std::uint8_t>{1, 2, 3, 4, 0, 0}));
    attribute.setLength(1);
    EXPECT_EQ(hostBytes(attribute), (std::vector<std::uint8_t>{1, 2}));
    EXPECT_THROW(attribute.setLength(-1), ::core::IllegalArgumentException);
    // The negative length is refused before the attribute changes, so the former length is still
    // there.
    EXPECT_EQ(attribute.getLength(), 1);
    attribute.releaseHostData();
    // Releasing the buffer resets the length as well, so length and data keep agreeing.
    EXPECT_EQ(attribute.getLength(), 0);
    EXPECT_EQ(attribute.getHostData(), nullptr);

    // POSITION and INDEX keep their host data from construction on, while the NORMAL attribute
    // above started with hardware only.
    EXPECT_EQ(VertexAttribute(geometry::POSITION).getStorageMask(), 0x3u);
    EXPECT_EQ(VertexAttribute(geometry::INDEX).getStorageMask(), 0x3u);
    attribute.setKeepHostData(true);
    EXPECT_EQ(attribute.getStorageMask(), 0x3u);
    // Zero falls back to hardware and clears the keep bit set just before, the same result as
    // reading storage 0 from a version 4 record.
    attribute.setStorageMask(0);
    EXPECT_EQ(attribute.getStorageMask(), 0x2u);
}

// Mappings 0 to 15 give 1 << mapping, so 6 gives 0x40 and 15 gives 0x8000; others give 0. The
// range has to be checked before shifting, since shifting a 32-bit value by 32 or by a negative
// count is undefined in C++. 0x06000000 is mapping 6 with its bytes reversed.
TEST(VertexAttributeTest, MaskBitsExistOnlyForTheSixteenSlots) {
    const std::pair<std::int32_t, std::uint32_t> cases[] = {
        {0, 0x1}, {6, 0x40}, {15, 0x8000}, {16, 0}, {31, 0}, {32, 0}, {-1, 0}, {0x06000000, 0},
    };
    for (const auto& [mapping, mask] : cases) {
        SCOPED_TRACE(mapping);
        EXPECT_EQ(geometry::attributeMask(mapping), mask);
        VertexAttribute attribute;
        // The cast lets values outside the enumeration through, as a record could supply them.
        // Setting the mapping must update the mask along with it.
        attribute.setMapping(static_cast<geometry::AttributeMapping>(mapping));
        EXPECT_EQ(attribute.getMask(), mask);
    }
}

} // namespace
} // namespace norvo::test
