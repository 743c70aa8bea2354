// Pick data: the validity rule for its mesh data, records of versions 2, 3
// and the legacy layout in both byte orders, and the one-byte rule.

#include "GeometryStreams.h"

#include "core/Exception.h"
#include "geometry/PickData.h"
#include "geometry/TriangleMeshData.h"
#include "object/MemoryStream.h"
#include "object/Serializer.h"

#include <gtest/gtest.h>

#include <string>

namespace norvo::test {
namespace {

using core::FormatVersion;
using geometry::MeshData;
using geometry::PickData;
using geometry::TriangleMeshData;
using geometry::VertexAttribute;

// Tests compare the complete list of captured messages with this text, so a changed wording, a
// second warning or an unrelated message fails them.
const char* const kInvalidWarning =
    "Invalid pick mesh data: POSITION/INDEX attributes do not have the keepHostData flag set!";

// The values differ from one another, so swapped fields are noticed. The offsets and counts agree
// at three indices per triangle: 3 x 3 = 9 and 10 x 3 = 30. The rule is 7 rather than the default
// 1, so a reader that skips the byte is caught.
struct PickFields {
    std::uint32_t indexOffset = 9;
    std::uint32_t indexCount = 30;
    std::uint32_t triangleOffset = 3;
    std::uint32_t triangleCount = 10;
    std::uint32_t flags = 0x105;
    std::uint8_t rule = 7;
};

// A "PickData" record of that version around a mesh data record.
Fields pickRecord(bool swap, FormatVersion format, int version, const PickFields& pick, const Fields& meshData) {
    const bool legacy = !(format > core::kFormatVersion1000);
    Fields body(swap);
    if (!legacy && bodyHasSUID(format)) {
        body.suid(static_cast<std::uint32_t>(version));
    }
    body.objectPart("PickData", legacy);
    body.i32(pick.indexOffset).i32(pick.indexCount).i32(pick.triangleOffset).i32(pick.triangleCount).i32(pick.flags);
    // The rule byte came with version 3. It sits between the flags and the mesh data, so writing
    // it for an older version would shift the whole nested record by one byte.
    if (version >= 3) {
        body.byte(pick.rule);
    }
    body.add(meshData);
    return record(swap, format, "PickData", static_cast<std::uint32_t>(version), body);
}

// Triangle mesh data whose POSITION and INDEX attributes keep their host
// copies (the legacy layout keeps them through their mask bits).
MeshSpec pickableMesh(bool legacy, std::uint32_t indexStorage = 3) {
    // One vertex of 3 x 4 = 12 bytes and the three default indices. The default mesh mask 0x41
    // covers both slots, which is how the legacy layout with storage 2 still ends up with kept
    // host copies. indexStorage has no effect when legacy is set.
    Vatt position;
    position.mapping = 0;
    position.mask = 1;
    position.length = 1;
    position.components = 3;
    position.stride = 12;
    position.format = VertexAttribute::FORMAT_FLOAT32;
    position.storage = legacy ? 2 : 3;
    position.shorts = {};
    position.raw.assign(12, 0x42);
    Vatt index;
    index.storage = legacy ? 2 : indexStorage;
    MeshSpec mesh;
    mesh.attributes = {{0, position}, {6, index}};
    return mesh;
}

// What a read produced together with what it logged, as a pick can be read successfully and still
// warn about its mesh data.
struct ReadResult {
    ::core::SmartPtr<PickData> pick;
    std::vector<std::string> log;
};

ReadResult readPick(const Fields& bytes, FormatVersion format) {
    // Must exist before the read, because the warning is logged while the mesh data is taken over.
    LogCapture log;
    ::core::SmartPtr<core::Object> object = readTop(bytes, format);
    ReadResult result;
    // Null when the record held some other type, so callers check it before use.
    result.pick = dynamic_cast<PickData*>(object.get());
    result.log = log.messages();
    return result;
}

TEST(PickDataTest, RecordsOfEveryVersionReadAndWriteBackStably) {
    struct Case {
        const char* what;
        FormatVersion format;
        int version;
        std::int32_t rule;
    };
    const Case cases[] = {
        {"version 3", core::kFormatVersion1002, 3, 7},
        {"version 3 through the header's SUID", core::kFormatVersion1001, 3, 7},
        {"version 2 has no rule", core::kFormatVersion1002, 2, 1},
        {"version 2 through the header's SUID", core::kFormatVersion1001, 2, 1},
        {"legacy", core::kFormatVersion1000, 1, 1},
    };
    for (bool swap : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (swap ? ", swapped" : ""));
            const bool legacy = c.format == core::kFormatVersion1000;
            // The mesh data has id 0 because the writer treats it as the first shared object,
            // while the pick around it is written unshared with 0xFFFFFFFF.
            const Fields input =
                pickRecord(swap, c.format, c.version, PickFields{}, meshRecord(swap, c.format, true, pickableMesh(legacy), 0));
            ReadResult read = readPick(input, c.format);
            ASSERT_NE(read.pick, nullptr);
            // An empty log shows that the host copies were recognised as kept, also in the legacy
            // layout, where the mask has to supply that.
            EXPECT_TRUE(read.log.empty());
            const PickData& pick = *read.pick;
            EXPECT_EQ(pick.getIndexOffset(), 9);
            EXPECT_EQ(pick.getIndexCount(), 30);
            EXPECT_EQ(pick.getTriangleOffset(), 3);
            EXPECT_EQ(pick.getTriangleCount(), 10);
            EXPECT_EQ(pick.getFlags(), 0x105);
            EXPECT_EQ(pick.getPRule(), c.rule);
            ASSERT_NE(pick.getMeshData(), nullptr);
            EXPECT_EQ(pick.getMeshData()->getType().getName(), std::string("TriangleMeshData"));
            EXPECT_TRUE(PickData::isValid(pick.getMeshData()));

            PickFields expected;
            // The rule is the one field that depends on the input version; the others come back as
            // PickFields set them.
            expected.rule = static_cast<std::uint8_t>(c.rule);
            const Fields current = pickRecord(swap, core::kFormatVersion1002, 3, expected,
                                              meshRecord(swap, core::kFormatVersion1002, true, pickableMesh(false), 0));
            const std::vector<std::uint8_t> first = written(pick, swap);
            EXPECT_EQ(first, current.bytes().vec());
            ReadResult back = readPick(current, core::kFormatVersion1002);
            ASSERT_NE(back.pick, nullptr);
            EXPECT_EQ(written(*back.pick, swap), first);
        }
    }
}

// Mesh data that fails the validity rule is still stored, but the index and triangle counts drop
// to 0, so there is nothing left to pick. Offsets, flags and rule stay as they were. Null also
// zeroes the counts, yet without a warning.
TEST(PickDataTest, MeshDataThatCannotBePickedZeroesTheCounts) {
    struct Case {
        const char* what;
        MeshData* meshData;
        bool valid;
        bool warns;
    };
    ::core::SmartPtr<MeshData> plain(new MeshData());
    ::core::SmartPtr<MeshData> noIndexCopy(new TriangleMeshData());
    // The two host copies are dropped in different ways, here through the flag and for POSITION
    // through the storage mask. Both must make the mesh data invalid.
    noIndexCopy->getAttribute(geometry::INDEX).setKeepHostData(false);
    ::core::SmartPtr<MeshData> noPositionCopy(new TriangleMeshData());
    noPositionCopy->getAttribute(geometry::POSITION).setStorageMask(VertexAttribute::STORAGE_HARDWARE);
    ::core::SmartPtr<MeshData> pickable(new TriangleMeshData());
    // The table holds plain pointers; the smart pointers above own the objects and have to outlive
    // the loop.
    const Case cases[] = {
        {"none", nullptr, false, false},
        {"not triangle mesh data", plain.get(), false, true},
        {"INDEX without its host copy", noIndexCopy.get(), false, true},
        {"POSITION without its host copy", noPositionCopy.get(), false, true},
        {"pickable", pickable.get(), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ::core::SmartPtr<PickData> pick(new PickData());
        // The counts must be set before setMeshData, as that call is what zeroes them. Set
        // afterwards, they would hide the effect.
        pick->setIndexOffset(4);
        pick->setIndexCount(12);
        pick->setTriangleOffset(2);
        pick->setTriangleCount(4);
        pick->setFlags(9);
        pick->setPRule(200);
        LogCapture log;
        pick->setMeshData(c.meshData);
        EXPECT_EQ(pick->getMeshData(), c.meshData);
        EXPECT_EQ(PickData::isValid(c.meshData), c.valid);
        EXPECT_EQ(pick->getIndexOffset(), 4);
        EXPECT_EQ(pick->getIndexCount(), c.valid ? 12 : 0);
        EXPECT_EQ(pick->getTriangleOffset(), 2);
        EXPECT_EQ(pick->getTriangleCount(), c.valid ? 4 : 0);
        EXPECT_EQ(pick->getFlags(), 9);
        EXPECT_EQ(pick->getPRule(), 200);
        EXPECT_EQ(log.messages(), c.warns ? std::vector<std::string>{kInvalidWarning} : std::vector<std::string>{});

        // The copy refers to the same mesh data object rather than a clone, and takes over counts
        // that are already zeroed: 0 for an invalid mesh, 12 and 4 for the pickable one.
        PickData copy;
        copy.copyFrom(*pick);
        EXPECT_EQ(copy.getMeshData(), c.meshData);
        EXPECT_EQ(copy.getIndexOffset(), 4);
        EXPECT_EQ(copy.getIndexCount(), pick->getIndexCount());
        EXPECT_EQ(copy.getTriangleCount(), pick->getTriangleCount());
        EXPECT_EQ(copy.getFlags(), 9);
        EXPECT_EQ(copy.getPRule(), 200);
    }
}

TEST(PickDataTest, MeshDataAReaderCouldNotTakeIsWrittenAsANullRecord) {
    ::core::SmartPtr<PickData> pick(new PickData());
    pick->setIndexOffset(9);
    pick->setTriangleOffset(3);
    pick->setFlags(0x105);
    pick->setPRule(7);
    // Plain mesh data is accepted in memory, but a reader insists on triangle mesh data. The
    // writer therefore puts a null record in its place, and the object is lost on a round trip.
    pick->setMeshData(new MeshData());
    PickFields expected;
    expected.indexCount = 0;
    expected.triangleCount = 0;
    const Fields withNull =
        pickRecord(false, core::kFormatVersion1002, 3, expected, nullRecord(false, core::kFormatVersion1002));
    EXPECT_EQ(written(*pick, false), withNull.bytes().vec());
    ReadResult back = readPick(withNull, core::kFormatVersion1002);
    ASSERT_NE(back.pick, nullptr);
    EXPECT_EQ(back.pick->getMeshData(), nullptr);
    EXPECT_EQ(back.pick->getIndexOffset(), 9);

    // Triangle mesh data without the host copies stays in the stream: it
    // reads back, with the warning and the counts zeroed again.
    ::core::SmartPtr<MeshData> unkept(new TriangleMeshData());
    // The mask decides which attributes are written. Without the INDEX bit 0x40 the cleared keep
    // flag would not reach the stream, and the check after reading would see a fresh default slot.
    unkept->setMask(0x41);
    unkept->getAttribute(geometry::INDEX).setKeepHostData(false);
    pick->setMeshData(unkept.get());
    const std::vector<std::uint8_t> bytes = written(*pick, false);
    stream::MemoryStream in(bytes);
    auto serializer = core::Serializer::withRegisteredFactories();
    // Started after setMeshData and the write, so the one warning expected below comes from the
    // read.
    LogCapture log;
    ::core::SmartPtr<PickData> read(core::readObjectAs<PickData>(*serializer, in));
    ASSERT_NE(read, nullptr);
    ASSERT_NE(read->getMeshData(), nullptr);
    EXPECT_FALSE(read->getMeshData()->getAttribute(geometry::INDEX).keepHostData());
    EXPECT_EQ(log.messages(), std::vector<std::string>{kInvalidWarning});
    EXPECT_EQ(written(*read, false), bytes);
}

// The counterpart to the null record above: a stream that does hold plain mesh data fails on the
// type check, before the validity rule could turn it into a mere warning. The exception is caught
// by hand because its message, which names both types, is checked too.
TEST(PickDataTest, AStreamWithPlainMeshDataIsRefused) {
    const Fields input = pickRecord(false, core::kFormatVersion1002, 3, PickFields{},
                                    meshRecord(false, core::kFormatVersion1002, false, pickableMesh(false), 0));
    try {
        readPick(input, core::kFormatVersion1002);
        FAIL() << "no exception";
    } catch (const ::core::IllegalArgumentException& e) {
        EXPECT_EQ(e.getMessage(), "Invalid object type read (expected 'TriangleMeshData', found 'MeshData')");
    }
}

// Accepted values run from 0 to 255, and a refused one leaves the previous rule in place. A wider
// value would lose its upper bits in the record: 256 would be stored as 0.
TEST(PickDataTest, TheRuleFitsTheByteItIsStoredIn) {
    PickData pick;
    EXPECT_EQ(pick.getPRule(), 1);
    EXPECT_EQ(pick.getFlags(), 3);
    pick.setPRule(255);
    EXPECT_THROW(pick.setPRule(256), ::core::IllegalArgumentException);
    EXPECT_THROW(pick.setPRule(-1), ::core::IllegalArgumentException);
    EXPECT_EQ(pick.getPRule(), 255);
    PickFields fields;
    // A pick that was given nothing but a rule has zero offsets and counts, flags of 3 and no mesh
    // data.
    fields.indexOffset = 0;
    fields.indexCount = 0;
    fields.triangleOffset = 0;
    fields.triangleCount = 0;
    fields.flags = 3;
    fields.rule = 255;
    const Fields expected =
        pickRecord(false, core::kFormatVersion1002, 3, fields, nullRecord(false, core::kFormatVersion1002));
    EXPECT_EQ(written(pick, false), expected.bytes().vec());
    ReadResult back = readPick(expected, core::kFormatVersion1002);
    ASSERT_NE(back.pick, nullptr);
    // The byte is read as unsigned; a signed read would give -1.
    EXPECT_EQ(back.pick->getPRule(), 255);
}

} // namespace
} // namespace norvo::test
