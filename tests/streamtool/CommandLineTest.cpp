// norvo-stream's command line: options, usage errors and files.

#include "StreamToolSupport.h"

#include "streamtool/CommandLine.h"
#include "streamtool/StreamCommands.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace norvo::test {
namespace {

// Runs the stream tool in-process through runStreamTool, passing an argument list and two string
// streams, so status, standard output and error text can be compared exactly. The fixture gives
// each test its own temporary directory, where input files are written as raw bytes and copies are
// read back. Usage and file errors are driven from tables of cases, while listing, checking and
// copying are compared with records from the shared support code.
struct Result {
    int mStatus;
    std::string mOut;
    std::string mErr;
};

// The arguments start at the command or first option; there is no program name in front. An empty
// list therefore means that nothing was typed.
Result runTool(const std::vector<std::string>& args) {
    std::ostringstream out;
    std::ostringstream err;
    const int status = streamtool::runStreamTool(args, out, err);
    return {status, out.str(), err.str()};
}

class CommandLineTest : public QuietLogTest {
protected:
    // The base set-up runs first, and mDir must be set here before file() can build a path.
    void SetUp() override {
        QuietLogTest::SetUp();
        mDir = mTemp.path();
    }
    void TearDown() override { QuietLogTest::TearDown(); }

    std::string file(const char* name) const { return (mDir / name).string(); }
    // The stream is a temporary, so it is flushed and closed when the statement ends. The tool can
    // then open the file straight away and see every byte.
    void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) const {
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
    }
    // Stream-buffer iterators copy bytes unformatted, so whitespace and zero bytes survive. A file
    // that cannot be opened gives an empty vector, which fails a comparison with non-empty
    // records.
    std::vector<std::uint8_t> readFile(const std::string& path) const {
        std::ifstream in(path, std::ios::binary);
        return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Google Test builds a new fixture for each test, so names such as in.bin can be reused
    // between tests.
    norvo::test::TempDir mTemp{"streamtool"};
    std::filesystem::path mDir;
};

TEST_F(CommandLineTest, RefusesWhatItCannotRunWithStatus2) {
    struct Case {
        std::vector<std::string> mArgs;
        const char* mError;
    };
    // The first row passes no arguments at all. Operand counts leave out the command itself:
    // {"check", "a", "b"} reports 2. Both spellings of the option, with a space and with '=', must
    // reach the same version check.
    const Case cases[] = {
        {{}, "no command given (list, check or copy)"},
        {{"lst", "a"}, "unknown command 'lst' (list, check or copy)"},
        {{"list"}, "list takes FILE, not 0 operand(s)"},
        {{"check", "a", "b"}, "check takes FILE, not 2 operand(s)"},
        {{"copy", "a"}, "copy takes IN OUT, not 1 operand(s)"},
        {{"--format", "1.0.0.3", "list", "a"}, "unknown format version '1.0.0.3' (use 1.0.0.0, 1.0.0.1 or 1.0.0.2)"},
        {{"--format=1.0", "list", "a"}, "unknown format version '1.0' (use 1.0.0.0, 1.0.0.1 or 1.0.0.2)"},
        {{"list", "a", "--format"}, "--format needs a version (1.0.0.0, 1.0.0.1 or 1.0.0.2)"},
        {{"--swapped", "list", "a"}, "unknown option '--swapped'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mError);
        const Result result = runTool(c.mArgs);
        EXPECT_EQ(result.mStatus, streamtool::kStatusUsage);
        // The whole text is compared, so the prefix, the message and the hint line must each
        // appear exactly once.
        EXPECT_EQ(result.mErr, std::string("norvo-stream: ") + c.mError + "\nTry 'norvo-stream --help'.\n");
        EXPECT_EQ(result.mOut, "");
    }
}

TEST_F(CommandLineTest, HelpWinsOverEverythingElse) {
    // The second list would otherwise be a usage error, since copy has only one operand. Help must
    // win even when it comes last.
    for (const auto& args : {std::vector<std::string>{"--help"}, std::vector<std::string>{"copy", "a", "-h"}}) {
        const Result result = runTool(args);
        EXPECT_EQ(result.mStatus, streamtool::kStatusOk);
        EXPECT_EQ(result.mOut, streamtool::helpText());
        EXPECT_EQ(result.mErr, "");
    }
}

TEST_F(CommandLineTest, ListsAndChecksAFileWithTheOptionsGivenAnywhere) {
    const std::string path = file("all.bin");
    writeFile(path, allKindsOfRecords());
    const Result list = runTool({"list", path});
    // This input yields the problems status, yet standard error stays empty: what is wrong with
    // the records belongs to the listing, not to the tool's own errors.
    EXPECT_EQ(list.mStatus, streamtool::kStatusProblems);
    std::string expected;
    // The expected text comes from listing the same bytes in memory, so this pins the command's
    // output to that listing, with one newline after each line.
    for (const std::string& line : listBytes(allKindsOfRecords()).mLines) {
        expected += line + "\n";
    }
    EXPECT_EQ(list.mOut, expected);
    EXPECT_EQ(list.mErr, "");

    // A 1.0.0.0 Object record, big-endian.
    const std::string old = file("old.bin");
    // The length field counts only what follows the 12-byte header of tag, id and length. Here
    // that is two strings, each a 4-byte size plus 6 characters: 2 * (4 + 6) = 20.
    writeFile(old, {'O', 'C', 'N', 'T', 0, 0, 0, 1, 0, 0, 0, 20, 0, 0, 0, 6, 'O', 'b', 'j', 'e', 'c', 't',
                    0, 0, 0, 6, 'O', 'b', 'j', 'e', 'c', 't'});
    // Options sit before and after the operand here, so parsing must not stop at the first
    // operand.
    const Result check = runTool({"check", "--swap", old, "--format", "1.0.0.0"});
    EXPECT_EQ(check.mOut, "1 top-level record, 1 record: all read and resolved\n");
    EXPECT_EQ(check.mStatus, streamtool::kStatusOk);
    // "--" ends the options.
    EXPECT_EQ(runTool({"--format=1.0.0.0", "--swap", "list", "--", old}).mOut,
              "00000000  OCNT id=1 length=20 'Object'\n");
}

TEST_F(CommandLineTest, CopiesToAFile) {
    const std::string in = file("in.bin");
    const std::string out = file("out.bin");
    writeFile(in, knownRecords());
    const Result result = runTool({"copy", in, out});
    EXPECT_EQ(result.mOut, "copied 5 of 5 top-level records to " + out + ": identical to the input\n");
    EXPECT_EQ(result.mStatus, streamtool::kStatusOk);
    // The file is compared as well as the message, so a claim of an identical copy cannot pass by
    // itself.
    EXPECT_EQ(readFile(out), knownRecords());
}

TEST_F(CommandLineTest, FilesThatCannotBeReadOrWrittenAreStatus2) {
    const std::string in = file("in.bin");
    writeFile(in, knownRecords());
    const std::string missing = file("missing.bin");
    const std::string dir = mDir.string();
    struct Case {
        std::vector<std::string> mArgs;
        std::string mError;
    };
    // The third row names one file as both IN and OUT, which must be refused before the output is
    // opened, since truncating it would destroy the input.
    const Case cases[] = {
        {{"list", missing}, "norvo-stream: cannot read '" + missing + "': File not found: '" + missing + "'\n"},
        {{"check", dir}, "norvo-stream: cannot read '" + dir + "': it is a directory\n"},
        {{"copy", in, in}, "norvo-stream: IN and OUT are the same file ('" + in + "')\n"},
        {{"copy", in, dir}, "norvo-stream: cannot write '" + dir + "': Unable to open file '" + dir + "'\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mError);
        const Result result = runTool(c.mArgs);
        EXPECT_EQ(result.mStatus, streamtool::kStatusUsage);
        EXPECT_EQ(result.mErr, c.mError);
        EXPECT_EQ(result.mOut, "");
    }
    // Checked after all the cases, this shows that neither refused copy changed the input.
    EXPECT_EQ(readFile(in), knownRecords());
}

} // namespace
} // namespace norvo::test
