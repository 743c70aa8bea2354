#pragma once
// The three commands of norvo-stream on streams already opened.

#include "streamtool/StreamWalk.h"

#include <functional>
#include <ostream>
#include <string_view>

namespace norvo::stream {
class MemoryStream;
class Stream;
}

namespace norvo::streamtool {

// Exit statuses.
inline constexpr int kStatusOk = 0;
// Something failed, was skipped (an unknown type) or stayed unresolved.
inline constexpr int kStatusProblems = 1;
// A usage error, or a file that cannot be opened, read or written.
inline constexpr int kStatusUsage = 2;

// One line per record, nested records indented under their parent.
int listRecords(stream::Stream& in, const ReadOptions& options, std::ostream& out);

// One line per problem, then a summary.
int checkRecords(stream::Stream& in, const ReadOptions& options, std::ostream& out);

// Takes the bytes of a copy somewhere; false (having said why) on failure.
using CopySink = std::function<bool(const stream::MemoryStream& copy)>;

// Reads every top-level object and writes them again, in order (format
// 1.0.0.2, each top-level object shared), hands the bytes to save, then says
// whether they equal the input's. outName names the copy in the messages.
// Records that could not be read are not copied; a copy that cannot be
// written is not saved at all.
int copyRecords(stream::Stream& in, const ReadOptions& options, const CopySink& save, std::string_view outName,
                std::ostream& out);

} // namespace norvo::streamtool
