/*
 * Turns a finished walk into printable text, one record at a time. The listing line marks each
 * record's outcome, while the problem line comes back empty when there is nothing to report, so a
 * caller can skip it. Type names, tags and failure messages pass through escapeControls before
 * they join a line. The walk is only read here, and a record finds its message by its index into
 * the walk's failure list.
 */
#include "streamtool/RecordText.h"

#include "core/Escape.h"
#include "core/Format.h"

#include <cinttypes>

namespace norvo::streamtool {

namespace {

using core::RecordOutcome;

// A missing name still gives a pair of quotes, '', so the sentence around it keeps its shape.
std::string quotedName(const std::string* name) {
    return "'" + (name != nullptr ? ::core::escapeControls(*name) : std::string()) + "'";
}

// The message of the failure raised in the record itself.
std::string failureMessage(const WalkResult& walk, const Record& record) {
    // Needs mFailure >= 0: the cast would turn -1 into a huge index. Both callers test for that
    // first.
    return ::core::escapeControls(walk.mFailures[static_cast<std::size_t>(record.mFailure)].mMessage);
}

} // namespace

// Eight digits are a minimum, not a limit: 31 gives 0000001F, and an offset beyond 32 bits is
// printed in full.
std::string offsetText(std::int64_t offset) {
    return ::core::format("%08" PRIX64, static_cast<std::uint64_t>(offset));
}

std::string listLine(const WalkResult& walk, const Record& record) {
    const core::RecordInfo& info = record.mInfo;
    std::string line = offsetText(info.mOffset);
    line += "  ";
    line.append(static_cast<std::size_t>(record.mDepth) * 2, ' ');
    // The length 4 is passed explicitly, so the tag needs no terminator. The dashes fill the same
    // four columns when there is no tag.
    line += info.mHasTag ? ::core::escapeControls(std::string_view(info.mTag, 4)) : "----";
    if (info.mHasId) {
        line += ::core::format(" id=%d", info.mId);
    }
    if (info.mHasSerialUID) {
        line += ::core::format(" suid=%d", info.mSerialUID);
    }
    if (info.mHasDataLength) {
        line += ::core::format(" length=%d", info.mDataLength);
    }
    if (info.mOutcome == RecordOutcome::NULL_OBJECT) {
        line += " null";
    }
    if (record.mTypeName != nullptr) {
        line += " " + quotedName(record.mTypeName);
    }
    switch (info.mOutcome) {
    case RecordOutcome::RESOLVED:
        line += " -> '";
        // The referenced type is null when the walk saw no object for the reference; the quotes
        // are then left empty.
        line += ::core::escapeControls(record.mReferencedType != nullptr ? record.mReferencedType : "");
        line += "'";
        break;
    case RecordOutcome::UNRESOLVED:
        line += " [unresolved OREF]";
        break;
    case RecordOutcome::SKIPPED:
        line += " [unknown type]";
        break;
    case RecordOutcome::REALIGNED:
        line += " [offset mismatch: ends at " + offsetText(info.mEnd) + ", read to " + offsetText(info.mPosition) +
                "]";
        break;
    case RecordOutcome::FAILED:
        // Only the record that raised the failure shows the message; those enclosing it get the
        // bare mark.
        line += record.mFailure >= 0 ? " [failed: " + failureMessage(walk, record) + "]" : " [failed]";
        break;
    case RecordOutcome::NULL_OBJECT:
    case RecordOutcome::READ:
        break;
    }
    return line;
}

std::string stoppedLine(const WalkResult& walk) {
    // With a stop at 0x40 and the stream's end at 0x100, the line starts with 00000040 and counts
    // 192 bytes.
    return ::core::format("%s  stopped: the %" PRId64 " bytes from here on cannot be walked",
                          offsetText(walk.mStoppedAt).c_str(), walk.mStreamEnd - walk.mStoppedAt);
}

std::string problemLine(const WalkResult& walk, const Record& record) {
    const core::RecordInfo& info = record.mInfo;
    const std::string offset = offsetText(info.mOffset);
    switch (info.mOutcome) {
    case RecordOutcome::FAILED:
        // The records around a failed one failed with it; the failure is told once.
        if (record.mFailure < 0) {
            return {};
        }
        return offset + "  failed" + (record.mTypeName != nullptr ? " in " + quotedName(record.mTypeName) : "") +
               ": " + failureMessage(walk, record);
    case RecordOutcome::SKIPPED:
        return offset + "  skipped: no factory for type " + quotedName(record.mTypeName);
    case RecordOutcome::UNRESOLVED:
        return offset + ::core::format("  unresolved: OREF to id %d", info.mId);
    case RecordOutcome::REALIGNED:
        return offset + "  warning: offset mismatch in " + quotedName(record.mTypeName) + ": the record ends at " +
               offsetText(info.mEnd) + ", its body was read to " + offsetText(info.mPosition);
    // Sound outcomes are named instead of caught by a default and fall through to the empty
    // result.
    case RecordOutcome::NULL_OBJECT:
    case RecordOutcome::READ:
    case RecordOutcome::RESOLVED:
        break;
    }
    return {};
}

} // namespace norvo::streamtool
