#pragma once
// Reads a stream file's top-level records with every registered factory and
// keeps what the reader saw of each record, nested ones included.
//
// Nested records live inside class bodies, at positions only the classes'
// deserializers know, so the walk does not guess them: it reads each
// top-level record with the real reader and observes it (RecordObserver),
// which reports every record the deserializers read, in stream order, with
// the reader's own view of its header and outcome. A record the reader
// cannot create (an unknown type) is skipped whole by its data length, so
// records inside it are not listed. After a failed top-level record the walk
// goes on at that record's end when its header told it; otherwise it stops.

#include "core/SmartPtr.h"
#include "object/FormatVersion.h"
#include "object/Object.h"
#include "object/RecordObserver.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace norvo::stream {
class Stream;
}

namespace norvo::streamtool {

// How to read a stream file: the format has no header that says.
struct ReadOptions {
    core::FormatVersion mFormat = core::kCurrentFormatVersion;
    bool mSwap = false;
};

// One record as the reader saw it.
struct Record {
    core::RecordInfo mInfo;
    // Nesting level: 0 for a top-level record.
    std::int32_t mDepth = 0;
    // The type name the record carries; none when it was not read.
    const std::string* mTypeName = nullptr;
    // For a resolved "OREF": the type name of the object it refers to.
    const char* mReferencedType = nullptr;
    // Index into WalkResult::mFailures of the failure raised in this record
    // itself (not in a record inside it), or -1.
    std::int32_t mFailure = -1;
};

struct Failure {
    // Index of the innermost record that was being read.
    std::size_t mRecord = 0;
    std::string mMessage;
};

struct TopLevelRecord {
    std::size_t mRecord = 0;
    // The object read (none for a null record, a skipped or failed one, or
    // an unresolved reference).
    ::core::SmartPtr<core::Object> mObject;
};

struct WalkResult {
    // Every record in stream order, each followed by the records inside it.
    std::vector<Record> mRecords;
    std::vector<TopLevelRecord> mTopLevel;
    std::vector<Failure> mFailures;
    // Where the walk had to stop before the end of the stream, or -1.
    std::int64_t mStoppedAt = -1;
    std::int64_t mStreamEnd = 0;
    // Owns the type names the records point to.
    std::set<std::string, std::less<>> mNames;
};

// Reads the stream from its current position to its end. Never throws for
// what the stream holds; the objects read stay alive in the result.
WalkResult walkStream(stream::Stream& stream, const ReadOptions& options);

} // namespace norvo::streamtool
