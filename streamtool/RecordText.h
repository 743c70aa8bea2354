#pragma once
// The lines norvo-stream prints about records.

#include "streamtool/StreamWalk.h"

#include <cstdint>
#include <string>

namespace norvo::streamtool {

// A byte offset as eight hexadecimal digits, like the reader's messages.
std::string offsetText(std::int64_t offset);

// The list line of one record: offset, indentation by depth, tag, id, SUID,
// data length, type name and the marks of what went wrong.
std::string listLine(const WalkResult& walk, const Record& record);

// The line for a walk that stopped before the end of the stream.
std::string stoppedLine(const WalkResult& walk);

// What check reports about one record: empty when the record is sound.
std::string problemLine(const WalkResult& walk, const Record& record);

} // namespace norvo::streamtool
