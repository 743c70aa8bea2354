// norvo-stream list: one line per record, nested ones indented, with the
// marks of what the reader could not do.

#include "StreamToolSupport.h"

#include "object/ObjectTestSupport.h"

#include "core/Format.h"
#include "object/MemoryStream.h"
#include "object/ObjectFactory.h"
#include "object/Serializer.h"
#include "streamtool/StreamCommands.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <string>
#include <vector>

namespace norvo::test {
namespace {

using streamtool::ReadOptions;

using StreamListTest = QuietLogTest;

// The offsets follow from the record sizes. An OCNT header takes 16 bytes and its length counts
// the type name and the body, so the first record ends at 16 + 24 = 40 and the second starts at
// 00000028. An OREF takes 12 bytes, which puts the null record at 67 + C = 73 in hex. The two
// nested lines lie within the 153 bytes of the ExtraData above them, so the next top-level offset
// is 83 + 10 + 99 = 12C.
TEST_F(StreamListTest, ListsEveryKindOfRecordWithNestingAndMarks) {
    const ToolRun run = listBytes(allKindsOfRecords());
    EXPECT_EQ(run.mLines, (std::vector<std::string>{
                              "00000000  OCNT id=0 suid=2 length=24 'Object'",
                              "00000028  OCNT id=1 suid=2 length=47 'NamedObject'",
                              "00000067  OREF id=1 length=0 -> 'NamedObject'",
                              "00000073  OCNT id=-1 suid=0 length=0 null",
                              "00000083  OCNT id=2 suid=1 length=153 'ExtraData'",
                              "000000C8    OCNT id=3 suid=1 length=57 'ExtraDataEntry'",
                              "00000120    OREF id=3 length=0 -> 'ExtraDataEntry'",
                              "0000012C  OCNT id=-1 suid=1 length=19 'No\\nSuch' [unknown type]",
                              "0000014F  OREF id=9 length=0 [unresolved OREF]",
                          }));
    // The unknown type and the unresolved reference.
    EXPECT_EQ(run.mStatus, streamtool::kStatusProblems);
    // Without the two appended records the status is Ok, so a null record and a resolved
    // back-reference do not count as problems.
    EXPECT_EQ(listBytes(knownRecords()).mStatus, streamtool::kStatusOk);
}

// The stated length of an OCNT record decides where the next one starts, however its body was
// read. That lets the walk go on after a failure, and it is why the lengths here are spelled out
// as sums of the parts written after them.
TEST_F(StreamListTest, MarksRealignedAndFailedRecordsAndGoesOnAfterThem) {
    Bytes bytes;
    // A NamedObject whose record claims 3 bytes more than its body holds.
    bytes.tag("OCNT").le32(0xFFFFFFFF).le32(2).le32(15 + 4 + 19 + 5 + 3).str("NamedObject");
    // Reading stops after the string "n", at 16 + 43 = 59 (3B), while the header puts the end at
    // 16 + 46 = 62 (3E). The next record is found at 3E.
    bytes.le32(2).le32(2).str("NamedObject").str("n").raw("xyz");
    // An Object whose body names another type: the read fails inside.
    bytes.tag("OCNT").le32(0xFFFFFFFF).le32(2).le32(10 + 14).str("Object").le32(2).str("Objekt");
    // A nested failure: an ExtraData entry that is a plain Object.
    bytes.tag("OCNT").le32(0xFFFFFFFF).le32(1).le32(13 + 4 + 17 + 4 + 15 + 16 + 10 + 14).str("ExtraData");
    // Header 16, type name 13, SUIDs and inner name 21, entry count 4 and key 15 make 69 bytes, so
    // the nested record starts at 66 + 45 = AB in hex.
    bytes.le32(1).le32(2).str("ExtraData").le32(1).str("NamedObject");
    // This record is well formed by itself and fails only because an ExtraDataEntry is wanted in
    // its place. The reason is printed on the nested line, and the enclosing ExtraData is marked
    // failed without repeating it.
    bytes.tag("OCNT").le32(0xFFFFFFFF).le32(2).le32(10 + 14).str("Object").le32(2).str("Object");
    // Not a record at all: the walk cannot find anything after it.
    bytes.tag("XXXX").le32(0).le32(0);

    const ToolRun run = listBytes(bytes.vec());
    EXPECT_EQ(run.mLines,
              (std::vector<std::string>{
                  "00000000  OCNT id=-1 suid=2 length=46 'NamedObject' [offset mismatch: ends at 0000003E, read to "
                  "0000003B]",
                  "0000003E  OCNT id=-1 suid=2 length=24 'Object' [failed: IllegalArgumentException: Invalid type "
                  "read (expected 'Object', found 'Objekt']",
                  "00000066  OCNT id=-1 suid=1 length=93 'ExtraData' [failed]",
                  "000000AB    OCNT id=-1 suid=2 length=24 'Object' [failed: IllegalArgumentException: Invalid object "
                  "type read (expected 'ExtraDataEntry', found 'Object')]",
                  "000000D3  XXXX [failed: UnsupportedOperationException: Unknown stream signature 'XXXX']",
                  "000000D3  stopped: the 12 bytes from here on cannot be walked",
              }));
    EXPECT_EQ(run.mStatus, streamtool::kStatusProblems);
}

// One stream layout: the options to read it with, its bytes and the lines expected. The name only
// labels a failure.
struct FormatCase {
    const char* mName;
    ReadOptions mOptions;
    Bytes mBytes;
    std::vector<std::string> mLines;
};

TEST_F(StreamListTest, ReadsEachFormatVersionAndByteOrder) {
    // The lengths grow by one 4-byte SUID per step: 15 + 15 + 5 = 35, then 39, then 43. The first
    // case also has no SUID in its header, so its line has no suid field. In the swapped case the
    // OREF is found at 16 + 43 = 59 (3B) and resolves id 7, which needs both the length and the id
    // to be read in reversed order.
    const FormatCase cases[] = {
        {"1.0.0.0 has no SerialUID and no SUIDs in bodies",
         {core::kFormatVersion1000, false},
         Bytes().tag("OCNT").le32(0xFFFFFFFF).le32(15 + 15 + 5).str("NamedObject").str("NamedObject").str("n"),
         {"00000000  OCNT id=-1 length=35 'NamedObject'"}},
        {"1.0.0.1 has the outer SUID in the header only",
         {core::kFormatVersion1001, false},
         Bytes().tag("OCNT").le32(4).le32(2).le32(15 + 4 + 15 + 5).str("NamedObject").le32(2).str("NamedObject").str(
             "n"),
         {"00000000  OCNT id=4 suid=2 length=39 'NamedObject'"}},
        {"swapped: ids, lengths and string lengths reversed, SUIDs not",
         {core::kFormatVersion1002, true},
         Bytes()
             .tag("OCNT").be32(7).le32(2).be32(15 + 4 + 4 + 15 + 5)
             .be32(11).raw("NamedObject").le32(2).le32(2).be32(11).raw("NamedObject").be32(1).raw("n")
             .tag("OREF").be32(7).be32(0),
         {"00000000  OCNT id=7 suid=2 length=43 'NamedObject'", "0000003B  OREF id=7 length=0 -> 'NamedObject'"}},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.mName);
        const ToolRun run = listBytes(c.mBytes.vec(), c.mOptions);
        EXPECT_EQ(run.mLines, c.mLines);
        EXPECT_EQ(run.mStatus, streamtool::kStatusOk);
    }
}

// Whatever registers a factory is listed, checked and copied without the
// tool knowing the class: one fresh instance of each, written shared.
TEST_F(StreamListTest, ListsChecksAndCopiesAFreshInstanceOfEveryRegisteredClass) {
    const auto entries = core::ObjectFactoryRegistry::instance().entries();
    // An empty registry would let the loop below run zero times and the comparisons pass on
    // nothing.
    ASSERT_GE(entries.size(), 4u) << "Object, NamedObject, ExtraData and ExtraDataEntry register factories";

    stream::MemoryStream all;
    core::Serializer writer;
    std::vector<std::string> expected;
    // Keeps the instances alive through the loop, so no two of them can share an address while the
    // one writer is in use.
    std::vector<::core::SmartPtr<core::Object>> objects;
    std::int64_t offset = 0;
    std::int32_t id = 0;
    for (const auto& [type, factory] : entries) {
        objects.emplace_back(factory());
        core::Object* object = objects.back().get();
        ASSERT_NE(object, nullptr) << type->getName();
        // Its size on its own: the same in the shared stream, only the id differs.
        stream::MemoryStream alone;
        core::Serializer aloneWriter;
        core::writeObject(aloneWriter, object, alone, true);
        core::writeObject(writer, object, all, true);
        // An Object alone takes 40 bytes, so its line says length=24 once the 16-byte header is
        // taken off, and the next record is expected 40 bytes further on.
        expected.push_back(::core::format("%08" PRIX64 "  OCNT id=%d suid=%d length=%d '%s'",
                                          static_cast<std::uint64_t>(offset), id, object->serialVersionUID(),
                                          static_cast<int>(alone.size()) - 16, type->getName()));
        offset += static_cast<std::int64_t>(alone.size());
        // Ids are given in writing order, nested records included, so this count holds only while
        // a fresh instance writes no nested record that takes an id.
        ++id;
    }
    const std::vector<std::uint8_t> bytes(all.data(), all.data() + all.size());

    const ToolRun list = listBytes(bytes);
    std::vector<std::string> topLevel;
    // Columns 8 to 10 hold two spaces and the first letter of the tag on a top-level line, but
    // three spaces on a nested one.
    for (const std::string& line : list.mLines) {
        // Nested records are indented past the offset's two spaces.
        if (line.compare(8, 3, "   ") != 0) {
            topLevel.push_back(line);
        }
    }
    EXPECT_EQ(topLevel, expected);
    EXPECT_EQ(list.mStatus, streamtool::kStatusOk);

    const ToolRun check = checkBytes(bytes);
    // A listing without a stop line has one line per record, so its line count serves as the total
    // that the check must report.
    EXPECT_EQ(check.mLines, (std::vector<std::string>{::core::format(
                                "%zu top-level records, %zu records: all read and resolved", entries.size(),
                                list.mLines.size())}));
    EXPECT_EQ(check.mStatus, streamtool::kStatusOk);

    const ToolRun copy = copyBytes(bytes);
    // The copy has to match byte for byte, ids and lengths included.
    EXPECT_EQ(copy.mCopy, bytes);
    EXPECT_EQ(copy.mStatus, streamtool::kStatusOk);
}

} // namespace
} // namespace norvo::test
