#pragma once
// Runs norvo-stream's commands on bytes in memory and keeps their lines, and
// builds the hand-made streams of the tests.

#include "streamtool/StreamWalk.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace norvo::test {

// Silences the engine log while a test runs: the reader's warnings would
// only repeat the tool's own lines.
class QuietLogTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

private:
    std::int32_t mMask = 0;
};

struct ToolRun {
    int mStatus = -1;
    std::vector<std::string> mLines;
    // copy only: the bytes it wrote.
    std::vector<std::uint8_t> mCopy;
};

ToolRun listBytes(const std::vector<std::uint8_t>& bytes, const streamtool::ReadOptions& options = {});
ToolRun checkBytes(const std::vector<std::uint8_t>& bytes, const streamtool::ReadOptions& options = {});
ToolRun copyBytes(const std::vector<std::uint8_t>& bytes, const streamtool::ReadOptions& options = {});

class Bytes;
// Fixture bytes that start with these.
Bytes bytesFrom(const std::vector<std::uint8_t>& bytes);

// The lines of a text, without their line feeds.
std::vector<std::string> splitLines(const std::string& text);

// Records of the classes the object stream brings, written by the engine
// through one serializer: an Object (id 0), a NamedObject "named" (id 1), a
// back-reference to it, a null record, and an ExtraData (id 2) holding the
// ExtraDataEntry "entry" (id 3) twice under the key NamedObject, so a nested
// record and a nested back-reference.
std::vector<std::uint8_t> knownRecords();

// knownRecords, then a record of an unknown type named "No\nSuch" and a
// back-reference to the never-read id 9.
std::vector<std::uint8_t> allKindsOfRecords();

} // namespace norvo::test
