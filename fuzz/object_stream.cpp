// Reads arbitrary bytes as an object stream, with every registered factory,
// in both byte orders and all three format versions, then writes what was
// read back out. Any crash, sanitizer report, escaping non-engine exception,
// or a peak of live heap above 4 times the input plus 1 MiB is a finding.

#include "core/Exception.h"
#include "core/Logger.h"
#include "object/ExtraDatable.h"
#include "object/MemoryStream.h"
#include "object/Serializer.h"
#include "FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>

namespace {

// The bound on what reading may hold: 4 times the input plus 1 MiB. The
// heap hook traps as soon as the read passes it; this reports the peak of a
// read that stayed below (NORVO_FUZZ_REPORT_PEAK) and checks it once more.
std::size_t heapBound(std::size_t size) {
    return 4 * size + (1u << 20);
}

void checkPeak(std::size_t size, const norvo::core::FormatVersion& version, bool swap) {
#if defined(NORVO_FUZZ_TRACK_HEAP)
    const std::size_t peak = norvo::fuzz::stopHeapPeak();
    const std::size_t limit = heapBound(size);
    static const bool sReport = std::getenv("NORVO_FUZZ_REPORT_PEAK") != nullptr;
    if (sReport) {
        std::fprintf(stderr, "peak heap %zu bytes for %zu input bytes, version %u, swap %d\n", peak, size,
                     static_cast<unsigned>(version.mBytes[3]), swap ? 1 : 0);
    }
    if (peak > limit) {
        std::fprintf(stderr, "peak heap %zu bytes for %zu input bytes (limit %zu), version %u, swap %d\n", peak, size,
                     limit, static_cast<unsigned>(version.mBytes[3]), swap ? 1 : 0);
        std::abort();
    }
#else
    (void)size;
    (void)version;
    (void)swap;
#endif
}

void readAll(const std::uint8_t* data, std::size_t size, norvo::core::FormatVersion version, bool swap) {
    namespace core = norvo::core;
    namespace stream = norvo::stream;
    stream::MemoryStream in(stream::MemoryStream::kView, data, size);
    in.mSwapBytes = swap;
    auto reader = core::Serializer::withRegisteredFactories(version);
    norvo::fuzz::startHeapPeak(heapBound(size));
    std::deque<::core::SmartPtr<core::Object>> objects;
    try {
        while (in.available() > 0) {
            core::Serializable* read = core::readObject(*reader, core::kAnyType, nullptr, in);
            if (auto* object = dynamic_cast<core::Object*>(read)) {
                objects.emplace_back(object);
            }
        }
    } catch (const ::core::Exception&) {
        // Refusing the stream is the expected outcome for most inputs.
    }
    checkPeak(size, version, swap);

    // The same bytes as the body of the one plain record the object model
    // reads without a record around it.
    {
        stream::MemoryStream body(stream::MemoryStream::kView, data, size);
        body.mSwapBytes = swap;
        auto bodyReader = core::Serializer::withRegisteredFactories(version);
        core::ExtraDatable owner;
        try {
            owner.getExtraDatableData().deserialize(body, *bodyReader);
        } catch (const ::core::Exception&) {
        }
    }

    stream::MemoryStream out;
    out.mSwapBytes = swap;
    core::Serializer writer;
    try {
        for (const auto& object : objects) {
            core::writeObject(writer, object.get(), out, true);
            (void)object->toString();
            try {
                core::CloningOptions options;
                ::core::SmartPtr<core::Object> copy(object->clone(options));
            } catch (const ::core::Exception&) {
                // Most classes do not support cloning.
            }
        }
    } catch (const ::core::Exception&) {
        // Some objects refuse to be written (for example names too long).
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    norvo::fuzz::initializeFuzzing();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    norvo::fuzz::forEachReading(
        [&](const norvo::core::FormatVersion& version, bool swap) { readAll(data, size, version, swap); });
    return 0;
}
