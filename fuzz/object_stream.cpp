// Reads arbitrary bytes as an object stream, with every registered factory,
// in both byte orders and all three format versions, then writes what was
// read back out. Any crash, sanitizer report, escaping non-engine exception,
// or a peak of live heap above 4 times the input plus 1 MiB is a finding.

#include "core/Exception.h"
#include "core/Logger.h"
#include "object/ExtraDatable.h"
#include "object/MemoryStream.h"
#include "object/Serializer.h"
#include "texture/TexturePool.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NORVO_FUZZ_TRACK_HEAP 1
#include <sanitizer/allocator_interface.h>
#endif
#endif

namespace {

#if defined(NORVO_FUZZ_TRACK_HEAP)
bool sTracking = false;
std::size_t sLive = 0;
std::size_t sPeak = 0;

void onMalloc(const volatile void* /*pointer*/, std::size_t size) {
    if (sTracking) {
        sLive += size;
        if (sLive > sPeak) {
            sPeak = sLive;
        }
    }
}

void onFree(const volatile void* pointer) {
    if (sTracking && pointer != nullptr) {
        const std::size_t size = __sanitizer_get_allocated_size(const_cast<const void*>(pointer));
        sLive = size > sLive ? 0 : sLive - size;
    }
}
#endif

void startTracking() {
#if defined(NORVO_FUZZ_TRACK_HEAP)
    sLive = 0;
    sPeak = 0;
    sTracking = true;
#endif
}

// The bound on what reading may hold: 4 times the input plus 1 MiB.
void checkPeak(std::size_t size, const norvo::core::FormatVersion& version, bool swap) {
#if defined(NORVO_FUZZ_TRACK_HEAP)
    sTracking = false;
    const std::size_t limit = 4 * size + (1u << 20);
    static const bool sReport = std::getenv("NORVO_FUZZ_REPORT_PEAK") != nullptr;
    if (sReport) {
        std::fprintf(stderr, "peak heap %zu bytes for %zu input bytes, version %u, swap %d\n", sPeak, size,
                     static_cast<unsigned>(version.mBytes[3]), swap ? 1 : 0);
    }
    if (sPeak > limit) {
        std::fprintf(stderr, "peak heap %zu bytes for %zu input bytes (limit %zu), version %u, swap %d\n", sPeak, size,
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
    startTracking();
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

// Textures read register themselves in the process-wide pool; without this
// every input's textures would pile up for the rest of the run.
void forgetPooledTextures() {
    auto* pool = norvo::texture::TexturePool::peekInstance();
    if (pool == nullptr) {
        return;
    }
    std::vector<std::string> names;
    for (const auto& entry : *pool) {
        const std::string_view name = entry.first;
        if (name != norvo::texture::TexturePool::kDefaultTextureName &&
            name != norvo::texture::TexturePool::kErrorTextureName) {
            names.emplace_back(name);
        }
    }
    for (const std::string& name : names) {
        pool->remove(name.c_str());
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    // A line for every odd record would drown the run's own output. Formats
    // are checked at compile time, so nothing is lost by not writing them.
    logging::engineLog().setLevelMask(0);
#if defined(NORVO_FUZZ_TRACK_HEAP)
    __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree);
#endif
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const norvo::core::FormatVersion versions[] = {norvo::core::kFormatVersion1000, norvo::core::kFormatVersion1001,
                                                   norvo::core::kFormatVersion1002};
    for (const norvo::core::FormatVersion& version : versions) {
        for (bool swap : {false, true}) {
            readAll(data, size, version, swap);
            forgetPooledTextures();
        }
    }
    return 0;
}
