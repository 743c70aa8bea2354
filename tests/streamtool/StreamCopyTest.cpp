// norvo-stream copy: what is read is written again in order, shared, in
// format 1.0.0.2, and the tool says whether the bytes came out the same.

#include "StreamToolSupport.h"

#include "object/ObjectTestSupport.h"

#include "object/MemoryStream.h"
#include "streamtool/StreamCommands.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace norvo::test {
namespace {

using StreamCopyTest = QuietLogTest;

// A NamedObject "n" record with the given id, as the engine writes it.
Bytes namedRecord(std::uint32_t id) {
    // Always 59 bytes, and two such records differ only in the id at bytes 4 to 7.
    return Bytes().tag("OCNT").le32(id).le32(2).le32(43).str("NamedObject").le32(2).le32(2).str("NamedObject").str(
        "n");
}

// This can hold only because the input already carries the ids that the writer gives out itself;
// the cases below show other ids being replaced.
TEST_F(StreamCopyTest, AStreamOfKnownTypesWrittenSharedComesOutByteIdentical) {
    const std::vector<std::uint8_t> known = knownRecords();
    const ToolRun run = copyBytes(known);
    EXPECT_EQ(run.mCopy, known);
    EXPECT_EQ(run.mLines, (std::vector<std::string>{"copied 5 of 5 top-level records to OUT: identical to the input"}));
    EXPECT_EQ(run.mStatus, streamtool::kStatusOk);
}

// mOut holds the exact bytes expected of the copy, while mLines is the report on it. Empty
// mOptions leave the reader at its defaults.
struct CopyCase {
    const char* mName;
    streamtool::ReadOptions mOptions;
    Bytes mIn;
    Bytes mOut;
    int mStatus;
    std::vector<std::string> mLines;
};

// A difference is not a problem in itself: the status stays Ok as long as every record was copied.
// The writer numbers the objects afresh from 0, so in the last case the record read with id 1 is
// written with id 0.
TEST_F(StreamCopyTest, SaysWhereTheCopyDiffersAndWhatItLeftOut) {
    const CopyCase cases[] = {
        {"records that cannot be read are left out",
         {},
         bytesFrom(allKindsOfRecords()),
         bytesFrom(knownRecords()),
         streamtool::kStatusProblems,
         {"0000012C  skipped: no factory for type 'No\\nSuch'", "0000014F  unresolved: OREF to id 9",
          "copied 5 of 7 top-level records to OUT: differs from the input from offset 0000012C on (input 347 bytes, "
          "copy 300 bytes)"}},
        {"unshared top-level objects get ids",
         {},
         Bytes().add(namedRecord(0xFFFFFFFF)).add(namedRecord(0xFFFFFFFF)),
         Bytes().add(namedRecord(0)).add(namedRecord(1)),
         streamtool::kStatusOk,
         {"copied 2 of 2 top-level records to OUT: differs from the input from offset 00000004 on (input 118 bytes, "
          "copy 118 bytes)"}},
        {"a 1.0.0.0 stream comes out in 1.0.0.2",
         {core::kFormatVersion1000, false},
         Bytes().tag("OCNT").le32(0).le32(35).str("NamedObject").str("NamedObject").str("n"),
         namedRecord(0),
         streamtool::kStatusOk,
         {"copied 1 of 1 top-level record to OUT: differs from the input from offset 00000008 on (input 47 bytes, "
          "copy 59 bytes)"}},
        {"a failed record is left out, the next one copied",
         {},
         Bytes().tag("OCNT").le32(0).le32(2).le32(24).str("Object").le32(2).str("Objekt").add(namedRecord(1)),
         namedRecord(0),
         streamtool::kStatusProblems,
         {"00000000  failed in 'Object': IllegalArgumentException: Invalid type read (expected 'Object', found "
          "'Objekt'",
          "copied 1 of 2 top-level records to OUT: differs from the input from offset 0000000C on (input 99 bytes, "
          "copy 59 bytes)"}},
    };
    for (const CopyCase& c : cases) {
        SCOPED_TRACE(c.mName);
        const ToolRun run = copyBytes(c.mIn.vec(), c.mOptions);
        EXPECT_EQ(run.mCopy, c.mOut.vec());
        EXPECT_EQ(run.mLines, c.mLines);
        EXPECT_EQ(run.mStatus, c.mStatus);
    }
}

TEST_F(StreamCopyTest, ACopyThatCannotBeSavedIsAFileError) {
    const std::vector<std::uint8_t> known = knownRecords();
    stream::MemoryStream in(stream::MemoryStream::kView, known.data(), known.size());
    std::ostringstream out;
    // Stays 0 unless the callback runs, so the check below shows that the whole copy was offered
    // before saving failed.
    std::size_t offered = 0;
    const int status = streamtool::copyRecords(
        in, {},
        [&](const stream::MemoryStream& copy) {
            offered = copy.size();
            // Returning false reports that the copy could not be saved.
            return false;
        },
        "OUT", out);
    EXPECT_EQ(status, streamtool::kStatusUsage);
    EXPECT_EQ(offered, known.size());
    // No "copied" line may appear for a copy that was not saved.
    EXPECT_EQ(out.str(), "");
}

} // namespace
} // namespace norvo::test
