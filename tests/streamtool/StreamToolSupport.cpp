/*
 * Feeds byte vectors to the stream tool's list, check and copy commands and turns the printed text
 * into lines that tests can compare. List and check share one helper because their signatures
 * match, while copy also needs a callback that receives the rewritten stream. The fixture bytes
 * come from engine objects written through one serializer, with hand-made records appended behind
 * them. The log fixture changes a global level mask, so its setup and teardown have to run as a
 * pair.
 */
#include "StreamToolSupport.h"

#include "object/ObjectTestSupport.h"

#include "core/Logger.h"
#include "object/ExtraData.h"
#include "object/ExtraDataEntry.h"
#include "object/MemoryStream.h"
#include "object/NamedObject.h"
#include "object/Serializer.h"
#include "streamtool/StreamCommands.h"

#include <sstream>

namespace norvo::test {

namespace {

using Command = int (*)(stream::Stream&, const streamtool::ReadOptions&, std::ostream&);

ToolRun run(Command command, const std::vector<std::uint8_t>& bytes, const streamtool::ReadOptions& options) {
    stream::MemoryStream in(stream::MemoryStream::kView, bytes.data(), bytes.size());
    std::ostringstream out;
    ToolRun result;
    result.mStatus = command(in, options, out);
    result.mLines = splitLines(out.str());
    return result;
}

} // namespace

void QuietLogTest::SetUp() {
    // The engine log is shared by the whole process, so the old mask is saved before it is
    // cleared; otherwise the silence would carry over into later tests.
    mMask = logging::engineLog().getLevelMask();
    logging::engineLog().setLevelMask(0);
}

void QuietLogTest::TearDown() {
    logging::engineLog().setLevelMask(mMask);
}

ToolRun listBytes(const std::vector<std::uint8_t>& bytes, const streamtool::ReadOptions& options) {
    return run(&streamtool::listRecords, bytes, options);
}

ToolRun checkBytes(const std::vector<std::uint8_t>& bytes, const streamtool::ReadOptions& options) {
    return run(&streamtool::checkRecords, bytes, options);
}

ToolRun copyBytes(const std::vector<std::uint8_t>& bytes, const streamtool::ReadOptions& options) {
    stream::MemoryStream in(stream::MemoryStream::kView, bytes.data(), bytes.size());
    std::ostringstream out;
    ToolRun result;
    result.mStatus = streamtool::copyRecords(
        in, options,
        [&](const stream::MemoryStream& copy) {
            // Copies the bytes out during the callback, so the result does not depend on how long
            // the command's stream lives. If the command never gets here, mCopy stays empty.
            result.mCopy.assign(copy.data(), copy.data() + copy.size());
            return true;
        },
        "OUT", out);
    result.mLines = splitLines(out.str());
    return result;
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // A final line feed does not produce an extra empty line, and empty text gives no lines, but
    // blank lines in between are kept.
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::uint8_t> knownRecords() {
    ::core::SmartPtr<core::Object> object(new core::Object());
    ::core::SmartPtr<core::NamedObject> named(new core::NamedObject("named"));
    ::core::SmartPtr<core::ExtraData> extra(new core::ExtraData());
    ::core::SmartPtr<core::ExtraDataEntry> entry(new core::ExtraDataEntry("entry"));
    extra->addEntry(&core::NamedObject::sType, entry.get());
    extra->addEntry(&core::NamedObject::sType, entry.get());

    stream::MemoryStream out;
    core::Serializer writer;
    core::writeObject(writer, object.get(), out, true);
    core::writeObject(writer, named.get(), out, true);
    // The writer has already given this object id 1, so the second write becomes a 12-byte OREF
    // instead of another body.
    core::writeObject(writer, named.get(), out, true);
    core::writeObject(writer, nullptr, out, true);
    core::writeObject(writer, extra.get(), out, true);
    return std::vector<std::uint8_t>(out.data(), out.data() + out.size());
}

Bytes bytesFrom(const std::vector<std::uint8_t>& bytes) {
    Bytes result;
    // The explicit size keeps zero bytes, which are frequent in these streams and would end a
    // plain C string.
    result.raw(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    return result;
}

std::vector<std::uint8_t> allKindsOfRecords() {
    Bytes unknown;
    // The name takes 4 + 7 bytes and the two numbers 8, which gives the length of 19 written
    // below.
    unknown.str("No\nSuch").le32(1).le32(2);
    Bytes all = bytesFrom(knownRecords());
    all.tag("OCNT")
        .le32(0xFFFFFFFF)
        .le32(1)
        .le32(static_cast<std::uint32_t>(unknown.size()))
        .add(unknown)
        .tag("OREF")
        .le32(9)
        .le32(0);
    return all.vec();
}

} // namespace norvo::test
