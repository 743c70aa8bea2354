// Runs norvo-stream's list, check and copy on arbitrary bytes, in both byte
// orders and all three format versions. Any crash, sanitizer report, escaping
// exception or exit status other than 0 or 1 is a finding, and so is a peak
// of live heap that grows faster than the input: the tool keeps a record's
// worth per record, so more than 64 times the input plus 1 MiB means it
// allocated for something the input did not hold.

#include "object/MemoryStream.h"
#include "streamtool/StreamCommands.h"
#include "FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ostream>

namespace {

namespace stream = norvo::stream;
namespace streamtool = norvo::streamtool;

template <typename Command>
void runCommand(const char* name, const std::uint8_t* data, std::size_t size, Command command) {
    stream::MemoryStream in(stream::MemoryStream::kView, data, size);
    norvo::fuzz::startHeapPeak();
    const int status = command(in);
    const std::size_t peak = norvo::fuzz::stopHeapPeak();
    const std::size_t limit = 64 * size + (1u << 20);
    if (peak > limit) {
        std::fprintf(stderr, "%s: peak heap %zu bytes for %zu input bytes (limit %zu)\n", name, peak, size, limit);
        std::abort();
    }
    if (status != streamtool::kStatusOk && status != streamtool::kStatusProblems) {
        std::fprintf(stderr, "%s: exit status %d\n", name, status);
        std::abort();
    }
}

void runAll(const std::uint8_t* data, std::size_t size, const streamtool::ReadOptions& options) {
    // Lines are formatted in full and then dropped.
    std::ostream discard(nullptr);
    runCommand("list", data, size, [&](stream::Stream& in) { return streamtool::listRecords(in, options, discard); });
    runCommand("check", data, size,
               [&](stream::Stream& in) { return streamtool::checkRecords(in, options, discard); });
    runCommand("copy", data, size, [&](stream::Stream& in) {
        return streamtool::copyRecords(
            in, options, [](const stream::MemoryStream& /*copy*/) { return true; }, "copy", discard);
    });
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    norvo::fuzz::initializeFuzzing();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    norvo::fuzz::forEachReading(
        [&](const norvo::core::FormatVersion& version, bool swap) { runAll(data, size, {version, swap}); });
    return 0;
}
