// Mesh data from outside: mappings outside the table, integer strides that
// cannot hold their values, sizes the stream cannot back, and records that
// name no attribute fail with their label and allocate nothing for what the
// stream does not hold.

#include "GeometryStreams.h"
#include "object/LargestAllocation.h"

#include "core/Exception.h"
#include "geometry/MeshData.h"
#include "geometry/VertexAttribute.h"
#include "object/IOException.h"
#include "object/MemoryStream.h"
#include "object/Serializer.h"

#include <gtest/gtest.h>

#include <string>

namespace norvo::test {
namespace {

using geometry::VertexAttribute;

// Bound in bytes, 65536, on the largest single allocation while a bad record is read. Several
// records claim hundreds of megabytes or more, so a buffer sized from a claimed length breaks the
// bound.
constexpr std::size_t kSmall = 64 * 1024;

// Reads the bytes; "<exception type>: <message>", or "" when nothing threw.
std::string readFailure(const Fields& bytes) {
    stream::MemoryStream in(stream::MemoryStream::kView, bytes.bytes().vec().data(), bytes.bytes().size());
    in.mSwapBytes = bytes.swapped();
    auto serializer = core::Serializer::withRegisteredFactories();
    try {
        core::readObject(*serializer, core::kAnyType, nullptr, in);
    } catch (const ::core::Exception& e) {
        return e.getDescription();
    }
    // An empty result fails the callers too, since they look for an owner or a label in the text.
    return {};
}

// Sixteen data bytes stand behind the layout whatever length and stride claim: 4 x 4 is backed in
// full, 5 x 4 = 20 runs past the end. The default shorts are cleared, as they would put six more
// bytes in front.
Vatt integers(std::uint32_t format, std::uint32_t length, std::uint32_t stride) {
    Vatt v;
    v.format = format;
    v.length = length;
    v.stride = stride;
    v.shorts = {};
    v.raw.assign(16, 0x11);
    return v;
}

// The mapping goes into the table entry in front of the record; the record's own mapping field
// keeps what vatt holds, 6 by default.
MeshSpec oneAttribute(std::uint32_t mapping, const Vatt& vatt) {
    MeshSpec mesh;
    mesh.attributes = {{mapping, vatt}};
    return mesh;
}

TEST(GeometryHostileInputTest, MeshDataFailsWithTheFieldsLabel) {
    struct Case {
        const char* what;
        MeshSpec mesh;
        std::string owner;
        std::string label;
    };
    // In 32-bit arithmetic 0x7FFFFFFF x 0x7FFFFFFF wraps to 1, so this size looks tiny unless the
    // product is computed wider.
    Vatt hugeFloats = integers(VertexAttribute::FORMAT_FLOAT32, 0x7FFFFFFF, 0x7FFFFFFF);
    hugeFloats.raw = {};
    // 0x10000000 x 16 is 2^32, which wraps to 0 in 32 bits.
    Vatt hugeBytes = integers(VertexAttribute::FORMAT_UINT8, 0x10000000, 16);
    Vatt negativeLength = integers(VertexAttribute::FORMAT_FLOAT32, 0xFFFFFFFF, 4);
    Vatt negativeStride = integers(VertexAttribute::FORMAT_FLOAT32, 4, 0x80000000);
    Vatt truncated = integers(VertexAttribute::FORMAT_FLOAT32, 5, 4);
    const std::string mesh = "norvo::stream::IOException: Error deserializing object [MeshData@";
    const std::string attribute = "norvo::stream::IOException: Error deserializing object [VertexAttribute@";
    const Vatt fine = integers(VertexAttribute::FORMAT_UINT8, 4, 4);
    // A bad mapping is reported by the mesh data, a bad layout or data block by the attribute
    // inside it. Int32 values need a stride of at least 4, int16 values at least 2. In the two
    // huge-stride cases the 16 bytes do hold the values, so it is the length x stride buffer, 2 x
    // 0x10000000 = 512 MiB for int16, that has to be refused.
    const Case cases[] = {
        {"mapping 16", oneAttribute(16, fine), mesh, "MeshData::mAttribute[]::mapping"},
        {"mapping 32", oneAttribute(32, fine), mesh, "MeshData::mAttribute[]::mapping"},
        {"mapping -1", oneAttribute(0xFFFFFFFF, fine), mesh, "MeshData::mAttribute[]::mapping"},
        {"int32 stride 1", oneAttribute(6, integers(VertexAttribute::FORMAT_INT32, 4, 1)), attribute, "data(int)"},
        {"uint32 stride 3", oneAttribute(6, integers(VertexAttribute::FORMAT_UINT32, 4, 3)), attribute, "data(int)"},
        {"int16 stride 1", oneAttribute(6, integers(VertexAttribute::FORMAT_INT16, 8, 1)), attribute, "data(short)"},
        {"huge int32 stride", oneAttribute(6, integers(VertexAttribute::FORMAT_UINT32, 1, 0x7FFFFFFF)), attribute,
         "data(int)"},
        {"huge int16 stride", oneAttribute(6, integers(VertexAttribute::FORMAT_UINT16, 2, 0x10000000)), attribute,
         "data(short)"},
        {"int32 length the stream cannot hold", oneAttribute(6, integers(VertexAttribute::FORMAT_INT32, 0x40000000, 4)),
         attribute, "data(int)"},
        {"huge length x stride, nothing behind it", oneAttribute(0, hugeFloats), attribute, "data(generic)"},
        {"byte data past the end", oneAttribute(3, hugeBytes), attribute, "data(generic)"},
        {"data cut short", oneAttribute(0, truncated), attribute, "data(generic)"},
        {"negative length", oneAttribute(0, negativeLength), attribute, "layout::length"},
        {"negative stride", oneAttribute(0, negativeStride), attribute, "layout::stride"},
    };
    for (bool swap : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (swap ? ", swapped" : ""));
            resetLargestAllocation();
            const std::string failure = readFailure(meshRecord(swap, core::kFormatVersion1002, false, c.mesh));
            // rfind from position 0 is a prefix test. What follows the '@' is left unchecked, so
            // the text is compared at its two ends.
            EXPECT_EQ(failure.rfind(c.owner, 0), 0u) << failure;
            // Starting at the bracket makes the label the whole rest of the message. The size
            // check below comes first because the subtraction is unsigned and would wrap for a
            // short text.
            const std::string end = "]: " + c.label;
            EXPECT_TRUE(failure.size() > end.size() && failure.compare(failure.size() - end.size(), end.size(), end) == 0)
                << failure;
            EXPECT_LT(largestAllocation(), kSmall);
        }
    }
}

TEST(GeometryHostileInputTest, AttributeRecordsMustFillTheirOwnSlot) {
    const std::string label = "]: MeshData::mAttribute[]";
    // A null record names no attribute.
    {
        Fields body(false);
        body.suid(2).objectPart("MeshData", false).i32(0).i32(0).i32(0).i32(0).i32(1).byte(0).i32(1);
        body.raw32(0).add(nullRecord(false, core::kFormatVersion1002));
        const std::string failure = readFailure(record(false, core::kFormatVersion1002, "MeshData", 2, body));
        EXPECT_NE(failure.find(label), std::string::npos) << failure;
    }
    // A back-reference to the attribute of slot 0 cannot fill slot 2.
    {
        Fields body(false);
        body.suid(2).objectPart("MeshData", false).i32(0).i32(0).i32(0).i32(0).i32(5).byte(0).i32(2);
        // Length 0 with no data makes this record complete, so the failure comes from the
        // reference to its id 7 that follows.
        Vatt first = integers(VertexAttribute::FORMAT_UINT8, 0, 4);
        first.raw = {};
        body.raw32(0).add(record(false, core::kFormatVersion1002, "VertexAttribute", 4,
                                 vattBody(false, 4, first, true), 7));
        body.raw32(2).tag("OREF").i32(7).i32(0);
        const std::string failure = readFailure(record(false, core::kFormatVersion1002, "MeshData", 2, body));
        EXPECT_NE(failure.find(label), std::string::npos) << failure;
    }
}

TEST(GeometryHostileInputTest, AnAttributeCountTheStreamCannotHoldIsRefused) {
    Fields body(false);
    // The count is the last field and nothing follows it, so 0x7FFFFFFF has to be refused before
    // storage is sized by it.
    body.suid(2).objectPart("MeshData", false).i32(0).i32(0).i32(0).i32(0).i32(0).byte(0).i32(0x7FFFFFFF);
    resetLargestAllocation();
    const std::string failure = readFailure(record(false, core::kFormatVersion1002, "MeshData", 2, body));
    EXPECT_NE(failure.find("]: MeshData::attribute count"), std::string::npos) << failure;
    EXPECT_LT(largestAllocation(), kSmall);
}

} // namespace
} // namespace norvo::test
