/*
 * Runs the list, check and copy commands, each of which first walks the whole input and only then
 * prints. The walk's result feeds both the printed lines and the problem counts, and those counts
 * decide the exit status. Copying goes further: it serializes the objects that were read into
 * memory, hands the bytes to the sink, and then rewinds the input to compare it with the copy. The
 * input must therefore be seekable for the comparison, and the walk result must stay alive until
 * the objects are written.
 */
#include "streamtool/StreamCommands.h"

#include "core/Escape.h"
#include "core/Exception.h"
#include "core/Format.h"
#include "object/MemoryStream.h"
#include "object/Serializer.h"
#include "streamtool/RecordText.h"

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstring>

namespace norvo::streamtool {

namespace {

using core::RecordOutcome;

// Tallies of one walk, from which the exit status and check's summary are made.
struct Problems {
    std::size_t mFailed = 0;
    std::size_t mSkipped = 0;
    std::size_t mUnresolved = 0;
    std::size_t mRealigned = 0;
    bool mStopped = false;

    // Offset mismatches are left out on purpose of the sum: a stream whose only trouble is
    // realigned records still gives kStatusOk.
    int status() const {
        return mFailed + mSkipped + mUnresolved == 0 && !mStopped ? kStatusOk : kStatusProblems;
    }
};

Problems countProblems(const WalkResult& walk) {
    Problems problems;
    // Taken from the failure list, not from FAILED outcomes, because one failure also marks the
    // records around it. A failure two levels deep leaves three FAILED records but counts once.
    problems.mFailed = walk.mFailures.size();
    // Offset 0 is a real stopping place, so the test is >= 0 and only -1 means the walk reached
    // the end.
    problems.mStopped = walk.mStoppedAt >= 0;
    for (const Record& record : walk.mRecords) {
        switch (record.mInfo.mOutcome) {
        case RecordOutcome::SKIPPED:
            ++problems.mSkipped;
            break;
        case RecordOutcome::UNRESOLVED:
            ++problems.mUnresolved;
            break;
        case RecordOutcome::REALIGNED:
            ++problems.mRealigned;
            break;
        default:
            break;
        }
    }
    return problems;
}

// check's line for every problem, in stream order.
void printProblems(const WalkResult& walk, std::ostream& out) {
    for (const Record& record : walk.mRecords) {
        const std::string line = problemLine(walk, record);
        if (!line.empty()) {
            out << line << '\n';
        }
    }
    if (walk.mStoppedAt >= 0) {
        out << stoppedLine(walk) << '\n';
    }
}

// Zero takes the plural form, as in "0 records".
const char* plural(std::size_t count, const char* one, const char* many) {
    return count == 1 ? one : many;
}

// The first offset at which the two streams differ from their starts, or -1.
std::int64_t firstDifference(stream::Stream& in, const stream::MemoryStream& written) {
    // The walk has left the input at some later position. If it cannot be rewound, the streams are
    // reported as different from offset 0.
    if (!in.seek(0, stream::Stream::ORIGIN_START)) {
        return 0;
    }
    const std::uint8_t* bytes = written.data();
    const std::size_t size = written.size();
    std::array<std::uint8_t, 64 * 1024> buffer;
    std::size_t offset = 0;
    for (;;) {
        const std::size_t got = in.read(buffer.data(), 1, buffer.size());
        // Limited to what is left of the copy, so the comparison never reads past its last byte
        // when the input is longer.
        const std::size_t compared = std::min(got, size - offset);
        const auto mismatch = std::mismatch(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(compared),
                                            bytes + offset);
        if (mismatch.first != buffer.begin() + static_cast<std::ptrdiff_t>(compared)) {
            // A mismatch at index 9 of the second block gives 65536 + 9 = 65545.
            return static_cast<std::int64_t>(offset) + (mismatch.first - buffer.begin());
        }
        offset += compared;
        // Input 100 bytes, copy 80: got is 100, compared is 80, and the result is 80. With the
        // sizes swapped, the short read ends the loop and offset 80 != size 100 gives 80 again.
        // Two equal streams of exactly 65536 bytes need a second round, which reads nothing and
        // returns -1.
        if (got != compared || got < buffer.size()) {
            // One of them ends here: identical only when both do.
            return got == compared && offset == size ? -1 : static_cast<std::int64_t>(offset);
        }
    }
}

} // namespace

int listRecords(stream::Stream& in, const ReadOptions& options, std::ostream& out) {
    const WalkResult walk = walkStream(in, options);
    for (const Record& record : walk.mRecords) {
        out << listLine(walk, record) << '\n';
    }
    if (walk.mStoppedAt >= 0) {
        out << stoppedLine(walk) << '\n';
    }
    return countProblems(walk).status();
}

int checkRecords(stream::Stream& in, const ReadOptions& options, std::ostream& out) {
    const WalkResult walk = walkStream(in, options);
    printProblems(walk, out);
    const Problems problems = countProblems(walk);
    out << ::core::format("%zu top-level %s, %zu %s: ", walk.mTopLevel.size(),
                          plural(walk.mTopLevel.size(), "record", "records"), walk.mRecords.size(),
                          plural(walk.mRecords.size(), "record", "records"));
    // The mismatch count is tested separately because status() ignores it. One realigned record
    // thus prints the counts but still exits with kStatusOk.
    if (problems.status() == kStatusOk && problems.mRealigned == 0) {
        out << "all read and resolved\n";
    } else {
        out << ::core::format("%zu failed, %zu skipped, %zu unresolved, %zu offset %s%s\n", problems.mFailed,
                              problems.mSkipped, problems.mUnresolved, problems.mRealigned,
                              plural(problems.mRealigned, "mismatch", "mismatches"),
                              problems.mStopped ? ", not walked to the end" : "");
    }
    return problems.status();
}

int copyRecords(stream::Stream& in, const ReadOptions& options, const CopySink& save, std::string_view outName,
                std::ostream& out) {
    const WalkResult walk = walkStream(in, options);
    printProblems(walk, out);
    const Problems problems = countProblems(walk);

    stream::MemoryStream written;
    // The copy is written in the current format whatever options.mFormat the input was read with,
    // so reading an older format can by itself make the two differ.
    core::Serializer writer(core::kCurrentFormatVersion);
    std::size_t copied = 0;
    for (const TopLevelRecord& top : walk.mTopLevel) {
        const RecordOutcome outcome = walk.mRecords[top.mRecord].mInfo.mOutcome;
        // An empty object is right for a null record, which must be written as null to keep its
        // place. With another outcome it means nothing could be read, and the record is left out.
        if (top.mObject.get() == nullptr && outcome != RecordOutcome::NULL_OBJECT) {
            continue;
        }
        try {
            core::writeObject(writer, top.mObject.get(), written, true);
        } catch (const ::core::Exception& exception) {
            out << offsetText(walk.mRecords[top.mRecord].mInfo.mOffset) << "  failed to write: "
                << ::core::escapeControls(exception.getDescription()) << '\n';
            // Returning here, before save is called, keeps a partial copy from reaching the sink.
            out << "nothing written to " << outName << '\n';
            return kStatusProblems;
        }
        ++copied;
    }
    // The sink has already told the reason, so only the status is returned, and it takes
    // precedence over problems found in the walk.
    if (!save(written)) {
        return kStatusUsage;
    }

    out << ::core::format("copied %zu of %zu top-level %s", copied, walk.mTopLevel.size(),
                          plural(walk.mTopLevel.size(), "record", "records"))
        << " to " << outName << ": ";
    // The comparison uses the bytes in memory, not what the sink stored.
    const std::int64_t difference = firstDifference(in, written);
    if (difference < 0) {
        out << "identical to the input\n";
    } else {
        out << ::core::format("differs from the input from offset %s on (input %" PRId64 " bytes, copy %zu bytes)\n",
                              offsetText(difference).c_str(), walk.mStreamEnd, written.size());
    }
    // A copy that differs does not change the status; only the problems of the walk count.
    return problems.status();
}

} // namespace norvo::streamtool
