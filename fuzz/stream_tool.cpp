// Runs norvo-stream's list, check and copy on arbitrary bytes, in both byte
// orders and all three format versions. Any crash, sanitizer report or
// escaping exception is a finding, and so is a peak of live heap that grows
// faster than the input: the tool keeps a line's worth per record, so more
// than 64 times the input plus 1 MiB means it allocated for something the
// input did not hold.

#include "core/Logger.h"
#include "object/FormatVersion.h"
#include "object/MemoryStream.h"
#include "streamtool/StreamCommands.h"
#include "HeapPeak.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ostream>

namespace {

void checkPeak(std::size_t size, const char* command) {
    const std::size_t peak = norvo::fuzz::stopHeapPeak();
    const std::size_t limit = 64 * size + (1u << 20);
    if (peak > limit) {
        std::fprintf(stderr, "%s: peak heap %zu bytes for %zu input bytes (limit %zu)\n", command, peak, size, limit);
        std::abort();
    }
}

void runAll(const std::uint8_t* data, std::size_t size, const norvo::streamtool::ReadOptions& options) {
    namespace stream = norvo::stream;
    namespace streamtool = norvo::streamtool;
    // Lines are formatted in full and then dropped.
    std::ostream discard(nullptr);
    {
        stream::MemoryStream in(stream::MemoryStream::kView, data, size);
        norvo::fuzz::startHeapPeak();
        const int status = streamtool::listRecords(in, options, discard);
        checkPeak(size, "list");
        if (status != streamtool::kStatusOk && status != streamtool::kStatusProblems) {
            std::abort();
        }
    }
    {
        stream::MemoryStream in(stream::MemoryStream::kView, data, size);
        norvo::fuzz::startHeapPeak();
        const int status = streamtool::checkRecords(in, options, discard);
        checkPeak(size, "check");
        if (status != streamtool::kStatusOk && status != streamtool::kStatusProblems) {
            std::abort();
        }
    }
    {
        stream::MemoryStream in(stream::MemoryStream::kView, data, size);
        const int status = streamtool::copyRecords(
            in, options, [](const stream::MemoryStream& /*copy*/) { return true; }, "copy", discard);
        if (status != streamtool::kStatusOk && status != streamtool::kStatusProblems) {
            std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    logging::engineLog().setLevelMask(0);
    norvo::fuzz::installHeapHooks();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const norvo::core::FormatVersion versions[] = {norvo::core::kFormatVersion1000, norvo::core::kFormatVersion1001,
                                                   norvo::core::kFormatVersion1002};
    for (const norvo::core::FormatVersion& version : versions) {
        for (bool swap : {false, true}) {
            runAll(data, size, {version, swap});
        }
    }
    return 0;
}
