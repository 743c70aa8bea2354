// Mesh data records in every format and byte order, the attribute table and
// releasing host copies.

#include "GeometryStreams.h"

#include "core/Exception.h"
#include "geometry/MeshData.h"
#include "geometry/TriangleMeshData.h"
#include "object/MemoryStream.h"
#include "object/Serializer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>

namespace norvo::test {
namespace {

using core::FormatVersion;
using geometry::MeshData;
using geometry::VertexAttribute;

// Two vertices at stride 12 make the 24 bytes in raw, valued 0 to 23.
Vatt positions(std::uint32_t storage) {
    Vatt v;
    v.mapping = 0;
    v.mask = 0x1;
    v.length = 2;
    v.components = 3;
    v.stride = 12;
    v.format = VertexAttribute::FORMAT_FLOAT32;
    v.storage = storage;
    v.shorts = {};
    for (std::uint8_t i = 0; i < 24; ++i) {
        v.raw.push_back(i);
    }
    return v;
}

// Sets the storage and the owner count alone; the layout and the index values are Vatt's defaults,
// which the round-trip test expects to read as six host bytes.
Vatt indices(std::uint32_t storage) {
    Vatt v;
    v.storage = storage;
    v.owner = 1;
    return v;
}

Vatt texcoords(std::uint32_t storage) {
    Vatt v = positions(storage);
    v.mapping = 8;
    v.mask = 0x100;
    v.components = 2;
    v.stride = 8;
    v.usage = 2;
    // Two vertices at stride 8 need 16 bytes, so the last eight of the 24 taken over from
    // positions() are dropped.
    v.raw.resize(16);
    return v;
}

// Three attributes; the legacy layout stores 2 everywhere and keeps the
// host copies of POSITION and INDEX through the mask, which version 4
// spells out as 3.
MeshSpec threeAttributes(bool legacy) {
    MeshSpec mesh;
    mesh.mask = 0x141;
    mesh.skinned = 1;
    mesh.vertexCount = 4;
    mesh.activeVertexCount = 2;
    mesh.indexCount = 6;
    mesh.activeIndexCount = 3;
    // Ascending mapping order matters: the written record is compared byte for byte with one built
    // from this list.
    mesh.attributes = {{0, positions(legacy ? 2 : 3)}, {6, indices(legacy ? 2 : 3)}, {8, texcoords(2)}};
    return mesh;
}

// Twelve rounds: two types, two byte orders, three formats. Each checks the values read from a
// hand-built record, then writes, reads and writes again, so a value that drifts breaks a byte
// comparison.
TEST(MeshDataTest, RecordsOfEveryFormatReadAndWriteBackStably) {
    const FormatVersion formats[] = {core::kFormatVersion1000, core::kFormatVersion1001, core::kFormatVersion1002};
    for (bool triangle : {false, true}) {
        for (bool swap : {false, true}) {
            for (const FormatVersion& format : formats) {
                SCOPED_TRACE(std::string(triangle ? "TriangleMeshData" : "MeshData") + " format " +
                             std::to_string(format.mBytes[3]) + (swap ? " swapped" : ""));
                const bool legacy = format == core::kFormatVersion1000;
                ::core::SmartPtr<core::Object> object = readTop(meshRecord(swap, format, triangle, threeAttributes(legacy)), format);
                // The cast gives null for another type, so the assertion must come before the
                // first use. The pointer is borrowed; object has to stay in scope for the rest of
                // the round.
                auto* mesh = dynamic_cast<MeshData*>(object.get());
                ASSERT_NE(mesh, nullptr);
                EXPECT_EQ(mesh->getType().getName(), std::string(triangle ? "TriangleMeshData" : "MeshData"));
                EXPECT_EQ(mesh->getVertexCount(), 4);
                EXPECT_EQ(mesh->getActiveVertexCount(), 2);
                EXPECT_EQ(mesh->getIndexCount(), 6);
                EXPECT_EQ(mesh->getActiveIndexCount(), 3);
                EXPECT_EQ(mesh->getMask(), 0x141u);
                EXPECT_TRUE(mesh->isSkinned());
                const VertexAttribute& position = mesh->getAttribute(geometry::POSITION);
                // 3 in every format: a legacy record stores 2 here, and the reader has to add the
                // keep bit 0x1 for POSITION and INDEX.
                EXPECT_EQ(position.getStorageMask(), 3u);
                EXPECT_EQ(hostBytes(position), positions(3).raw);
                const VertexAttribute& index = mesh->getAttribute(geometry::INDEX);
                EXPECT_EQ(index.getStorageMask(), 3u);
                EXPECT_EQ(index.getOwnerCount(), 1);
                // The same bytes are expected whether or not the record is swapped, so the 16-bit
                // indices must end up in host order; {1, 0} is index 1 on a little-endian host.
                EXPECT_EQ(hostBytes(index), (std::vector<std::uint8_t>{1, 0, 3, 2, 0xFF, 0xFF}));
                const VertexAttribute& texcoord = mesh->getAttribute(geometry::TEXCOORD0);
                EXPECT_EQ(texcoord.getStorageMask(), 2u);
                EXPECT_EQ(texcoord.getUsage(), VertexAttribute::USAGE_DYNAMIC);
                // Storage 2 lacks the keep bit, yet the 16 bytes are present after reading:
                // loading alone does not release them.
                EXPECT_EQ(hostBytes(texcoord).size(), 16u);
                EXPECT_EQ(mesh->getAttribute(geometry::NORMAL).getLength(), 0);

                // Written in the current format: what the hand-written
                // version reads as, record for record.
                stream::MemoryStream out;
                out.mSwapBytes = swap;
                core::Serializer writer;
                core::writeObject(writer, mesh, out, true);
                // Non-legacy attributes serve all three input formats, because a mesh read from a
                // legacy record is written with storage 3 for POSITION and INDEX.
                const Fields expected = meshRecord(swap, core::kFormatVersion1002, triangle, threeAttributes(false), 0);
                EXPECT_EQ(bytesOf(out), expected.bytes().vec());

                ::core::SmartPtr<core::Object> back = readTop(expected, core::kFormatVersion1002);
                stream::MemoryStream out2;
                out2.mSwapBytes = swap;
                core::Serializer writer2;
                core::writeObject(writer2, back.get(), out2, true);
                EXPECT_EQ(bytesOf(out2), bytesOf(out));
            }
        }
    }
}

// Two entries for mapping 0 in one record: the later one wins as a whole, and nothing of the first
// is kept or written back.
TEST(MeshDataTest, ARepeatedMappingReplacesTheAttribute) {
    MeshSpec mesh;
    Vatt second = positions(3);
    second.length = 1;
    second.raw.assign(12, 0xAB);
    mesh.mask = 0x1;
    mesh.attributes = {{0, positions(3)}, {0, second}};
    ::core::SmartPtr<core::Object> object = readTop(meshRecord(false, core::kFormatVersion1002, true, mesh), core::kFormatVersion1002);
    auto* read = dynamic_cast<MeshData*>(object.get());
    ASSERT_NE(read, nullptr);
    const VertexAttribute& position = read->getAttribute(geometry::POSITION);
    EXPECT_EQ(position.getLength(), 1);
    EXPECT_EQ(hostBytes(position), std::vector<std::uint8_t>(12, 0xAB));
    // Written once, as the mask says.
    MeshSpec expected = mesh;
    expected.attributes = {{0, second}};
    EXPECT_EQ(written(*read, false), meshRecord(false, core::kFormatVersion1002, true, expected).bytes().vec());
}

TEST(MeshDataTest, SlotsTheMaskNamesButTheRecordDidNotCarryAreNotWritten) {
    // The mask names POSITION and INDEX; only POSITION is in the record.
    MeshSpec mesh;
    mesh.mask = 0x41;
    mesh.attributes = {{0, positions(3)}};
    for (bool triangle : {false, true}) {
        SCOPED_TRACE(triangle ? "TriangleMeshData" : "MeshData");
        const Fields bytes = meshRecord(false, core::kFormatVersion1002, triangle, mesh);
        ::core::SmartPtr<core::Object> object = readTop(bytes, core::kFormatVersion1002);
        auto* read = dynamic_cast<MeshData*>(object.get());
        ASSERT_NE(read, nullptr);
        // The mask is kept as read, not reduced to the slots that were filled; otherwise the
        // rewritten bytes would differ from the input.
        EXPECT_EQ(read->getMask(), 0x41u);
        // std::as_const selects the const getAttribute(), so this check takes no writable
        // reference to the empty INDEX slot before the mesh is written.
        EXPECT_EQ(std::as_const(*read).getAttribute(geometry::INDEX).getLength(), 0);
        EXPECT_EQ(written(*read, false), bytes.bytes().vec());
    }
}

// releaseHostData() returns the mask of the attributes it released. A slot qualifies when the mesh
// mask names it and its storage lacks bit 0x1: storages 1, 3 and 5 in the table stay, 2 and 6 go.
TEST(MeshDataTest, ReleasingHostDataFreesOnlyUnkeptHardwareAttributesInUse) {
    struct Case {
        const char* what;
        std::uint32_t mask;
        std::uint32_t positionStorage;
        std::uint32_t indexStorage;
        std::uint32_t normalStorage;
        std::uint32_t released;
    };
    // With mask 0x45 (POSITION 0x1, NORMAL 0x4, INDEX 0x40), storages 3, 2 and 2 release 0x40 +
    // 0x4 = 0x44. With mask 0x01, INDEX and NORMAL stay despite storage 2. The last row names
    // 0x100, a slot the test leaves at its defaults, and still expects it in the result.
    const Case cases[] = {
        {"all kept", 0x45, 0x3, 0x3, 0x1, 0},
        {"hardware only", 0x45, 0x3, 0x2, 0x2, 0x44},
        {"not in use", 0x01, 0x2, 0x2, 0x2, 0x1},
        {"other storage bits", 0x45, 0x6, 0x5, 0x3, 0x1},
        {"an untouched slot in use counts", 0x101, 0x3, 0x2, 0x2, 0x100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ::core::SmartPtr<MeshData> mesh(new geometry::TriangleMeshData());
        mesh->setMask(c.mask);
        const std::pair<geometry::AttributeMapping, std::uint32_t> storages[] = {
            {geometry::POSITION, c.positionStorage}, {geometry::INDEX, c.indexStorage}, {geometry::NORMAL, c.normalStorage}};
        for (const auto& [mapping, storage] : storages) {
            VertexAttribute& attribute = mesh->getAttribute(mapping);
            attribute.setLayout(3, 1, 4, VertexAttribute::FORMAT_FLOAT32);
            attribute.setStorageMask(storage);
        }
        EXPECT_EQ(mesh->releaseHostData(), c.released);
        for (const auto& [mapping, storage] : storages) {
            const bool released = (c.released & geometry::attributeMask(mapping)) != 0;
            EXPECT_EQ(mesh->getAttribute(mapping).getLength(), released ? 0 : 3) << mapping;
            EXPECT_EQ(mesh->getAttribute(mapping).getHostData() == nullptr, released) << mapping;
        }
    }
}

// A slot's index is its mapping and its mask is that one bit: slot 6 answers with 6 and 0x40. Of
// the fresh slots, just POSITION and INDEX keep their host copy.
TEST(MeshDataTest, TheAttributeTableHasSixteenSlots) {
    MeshData mesh;
    for (std::int32_t m = 0; m < geometry::kAttributeCount; ++m) {
        const VertexAttribute& attribute = mesh.getAttribute(static_cast<geometry::AttributeMapping>(m));
        EXPECT_EQ(attribute.getMapping(), m);
        EXPECT_EQ(attribute.getMask(), 1u << m);
        EXPECT_EQ(attribute.keepHostData(), m == geometry::POSITION || m == geometry::INDEX) << m;
    }
    // Both ends of the range must throw: 16 is one past the last slot, and -1 would pass a check
    // of the upper bound alone.
    EXPECT_THROW(mesh.getAttribute(static_cast<geometry::AttributeMapping>(16)), ::core::IllegalArgumentException);
    EXPECT_THROW(mesh.getAttribute(static_cast<geometry::AttributeMapping>(-1)), ::core::IllegalArgumentException);
}

} // namespace
} // namespace norvo::test
