// norvo-stream check: a line per problem with its offset, a summary, and the
// exit status of each kind of problem.

#include "StreamToolSupport.h"

#include "object/ObjectTestSupport.h"

#include "streamtool/StreamCommands.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace norvo::test {
namespace {

using StreamCheckTest = QuietLogTest;

// A good NamedObject record, unshared, named "n": 59 bytes.
Bytes namedRecord() {
    // The header takes 16 bytes: the tag and three words. The length of 43 counts what follows it:
    // 15 for the first string, 4 + 4 for two words, 15 for the second string and 5 for "n". A
    // record placed after this one therefore starts at 59, which is 0000003B in the reports below.
    return Bytes().tag("OCNT").le32(0xFFFFFFFF).le32(2).le32(43).str("NamedObject").le32(2).le32(2).str(
        "NamedObject").str("n");
}

// mLines is the whole report in order, with the summary last, so a line too many fails a case as
// surely as a missing one.
struct CheckCase {
    const char* mName;
    Bytes mBytes;
    int mStatus;
    std::vector<std::string> mLines;
};

// An offset mismatch alone leaves the status Ok; a failed, skipped or unresolved record does not.
// After a skipped or failed record the walk goes on at the end its length gives: for 'Unheard' 11
// + 2 bytes, the string and two bytes of body. An unknown signature gives no such end, so the walk
// stops there.
TEST_F(StreamCheckTest, ReportsEachKindOfProblemWithItsOffsetAndStatus) {
    // In the nested case the outer header takes 16 bytes and 13 + 4 + 17 + 4 + 15 = 53 more
    // precede the inner record, which puts it at 69, or 00000045. Its 30 bytes and a 15-byte
    // string bring the reference to 114, or 00000072. The reference counts as a record, so the
    // summary says 3. In the realigned case a length of 44 ends the record at 16 + 44 = 60, one
    // byte past its body.
    const CheckCase cases[] = {
        {"every known kind of record, all resolved",
         bytesFrom(knownRecords()),
         streamtool::kStatusOk,
         {"5 top-level records, 7 records: all read and resolved"}},
        {"an empty file holds nothing wrong", Bytes(), streamtool::kStatusOk,
         {"0 top-level records, 0 records: all read and resolved"}},
        {"an unknown type is skipped",
         Bytes().tag("OCNT").le32(0xFFFFFFFF).le32(1).le32(11 + 2).str("Unheard").add({0, 0}).add(namedRecord()),
         streamtool::kStatusProblems,
         {"00000000  skipped: no factory for type 'Unheard'",
          "2 top-level records, 2 records: 0 failed, 1 skipped, 0 unresolved, 0 offset mismatches"}},
        {"a reference to an id never read",
         Bytes().add(namedRecord()).tag("OREF").le32(3).le32(0),
         streamtool::kStatusProblems,
         {"0000003B  unresolved: OREF to id 3",
          "2 top-level records, 2 records: 0 failed, 0 skipped, 1 unresolved, 0 offset mismatches"}},
        {"a failed body; the next record is still read",
         Bytes().tag("OCNT").le32(0xFFFFFFFF).le32(2).le32(24).str("Object").le32(2).str("Objekt").add(namedRecord()),
         streamtool::kStatusProblems,
         {"00000000  failed in 'Object': IllegalArgumentException: Invalid type read (expected 'Object', found "
          "'Objekt'",
          "2 top-level records, 2 records: 1 failed, 0 skipped, 0 unresolved, 0 offset mismatches"}},
        {"a nested unknown type leaves the reference to it unresolved",
         Bytes()
             .tag("OCNT").le32(0).le32(1).le32(13 + 4 + 17 + 4 + 15 + 30 + 15 + 12).str("ExtraData")
             .le32(1).le32(2).str("ExtraData").le32(2)
             .str("NamedObject").tag("OCNT").le32(5).le32(1).le32(14).str("Unheard").add({1, 2, 3})
             .str("NamedObject").tag("OREF").le32(5).le32(0),
         streamtool::kStatusProblems,
         {"00000045  skipped: no factory for type 'Unheard'", "00000072  unresolved: OREF to id 5",
          "1 top-level record, 3 records: 0 failed, 1 skipped, 1 unresolved, 0 offset mismatches"}},
        {"a realigned record is a warning only",
         Bytes().tag("OCNT").le32(0xFFFFFFFF).le32(2).le32(44).str("NamedObject").le32(2).le32(2).str(
             "NamedObject").str("n").add({0}),
         streamtool::kStatusOk,
         {"00000000  warning: offset mismatch in 'NamedObject': the record ends at 0000003C, its body was read to "
          "0000003B",
          "1 top-level record, 1 record: 0 failed, 0 skipped, 0 unresolved, 1 offset mismatch"}},
        {"no record where one must start",
         Bytes().add(namedRecord()).tag("ABCD").le32(0),
         streamtool::kStatusProblems,
         {"0000003B  failed: UnsupportedOperationException: Unknown stream signature 'ABCD'",
          "0000003B  stopped: the 8 bytes from here on cannot be walked",
          "2 top-level records, 2 records: 1 failed, 0 skipped, 0 unresolved, 0 offset mismatches, not walked to "
          "the end"}},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.mName);
        const ToolRun run = checkBytes(c.mBytes.vec());
        EXPECT_EQ(run.mLines, c.mLines);
        EXPECT_EQ(run.mStatus, c.mStatus);
    }
}

// The reader's own record-header messages name the serializer by address.
TEST_F(StreamCheckTest, AHeaderTheFileCannotHoldStopsTheWalk) {
    // The header claims 1000 bytes, but only the 5 of the string "x" follow. With no usable end
    // there is no place to look for a next record, unlike after a body that failed.
    const ToolRun run = checkBytes(Bytes().add(namedRecord()).tag("OCNT").le32(0).le32(2).le32(1000).str("x").vec());
    // An assertion that ends the test here, because the lines are indexed below.
    ASSERT_EQ(run.mLines.size(), 3u);
    // GoogleTest's own regular expressions on Windows have no bracket expressions.
    EXPECT_EQ(std::regex_replace(run.mLines[0], std::regex("@ *[0-9A-F]{1,16}\\]"), "@ADDRESS]"),
              "0000003B  failed: norvo::stream::IOException: Error deserializing object [Serializer@ADDRESS]: OCNT "
              "data length");
    // The 21 bytes are the 16 of the bad header and the 5 of the string.
    EXPECT_EQ(run.mLines[1], "0000003B  stopped: the 21 bytes from here on cannot be walked");
    EXPECT_EQ(run.mLines[2],
              "2 top-level records, 2 records: 1 failed, 0 skipped, 0 unresolved, 0 offset mismatches, not walked to "
              "the end");
    EXPECT_EQ(run.mStatus, streamtool::kStatusProblems);
}

} // namespace
} // namespace norvo::test
