#pragma once
// What the fuzz targets share: their start-up, the reading modes they try,
// and the peak of live heap over a stretch of a run (through the sanitizer's
// allocation hooks; without AddressSanitizer nothing is measured and the
// peak reads 0). The fuzz preset always builds with AddressSanitizer.

#include "core/Logger.h"
#include "object/FormatVersion.h"
#include "texture/TexturePool.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NORVO_FUZZ_TRACK_HEAP 1
#include <sanitizer/allocator_interface.h>
#endif
#endif

namespace norvo::fuzz {

#if defined(NORVO_FUZZ_TRACK_HEAP)
// Live heap growth since startHeapPeak: bytes allocated minus bytes freed
// (signed: freeing what was there before lowers it), its peak, and the
// bound at which the hook traps, at the allocation that passes it, so that
// the report shows where the memory went.
inline bool sHeapTracking = false;
inline std::int64_t sHeapLive = 0;
inline std::int64_t sHeapPeak = 0;
inline std::int64_t sHeapLimit = 0;

inline void onHeapMalloc(const volatile void* /*pointer*/, std::size_t size) {
    if (sHeapTracking) {
        sHeapLive += static_cast<std::int64_t>(size);
        if (sHeapLive > sHeapPeak) {
            sHeapPeak = sHeapLive;
            if (sHeapLimit > 0 && sHeapPeak > sHeapLimit) {
                sHeapTracking = false;
                std::fprintf(stderr, "live heap grew by %lld bytes, above the bound of %lld bytes\n",
                             static_cast<long long>(sHeapPeak), static_cast<long long>(sHeapLimit));
                __builtin_trap();
            }
        }
    }
}

inline void onHeapFree(const volatile void* pointer) {
    if (sHeapTracking && pointer != nullptr) {
        sHeapLive -= static_cast<std::int64_t>(__sanitizer_get_allocated_size(const_cast<const void*>(pointer)));
    }
}
#endif

// LLVMFuzzerInitialize's work. A line for every odd record would drown the
// run's own output; formats are checked at compile time, so nothing is lost
// by not writing them.
inline void initializeFuzzing() {
    logging::engineLog().setLevelMask(0);
#if defined(NORVO_FUZZ_TRACK_HEAP)
    __sanitizer_install_malloc_and_free_hooks(onHeapMalloc, onHeapFree);
#endif
}

// Textures read by an input stay in the pool by name; without this they
// would pile up for the whole run and the heap bound would measure them.
inline void forgetPooledTextures() {
    auto* pool = texture::TexturePool::peekInstance();
    if (pool == nullptr) {
        return;
    }
    std::vector<std::string> names;
    for (const auto& entry : *pool) {
        const std::string_view name = entry.first;
        if (name != texture::TexturePool::kDefaultTextureName && name != texture::TexturePool::kErrorTextureName) {
            names.emplace_back(name);
        }
    }
    for (const std::string& name : names) {
        pool->remove(name.c_str());
    }
}

// Calls read(version, swap) for each format version in both byte orders.
template <typename Read>
void forEachReading(Read read) {
    for (const core::FormatVersion& version : {core::kFormatVersion1000, core::kFormatVersion1001,
                                               core::kFormatVersion1002}) {
        for (const bool swap : {false, true}) {
            read(version, swap);
            forgetPooledTextures();
        }
    }
}

// Starts measuring; a growth above limit bytes (0: none) traps at once.
inline void startHeapPeak(std::size_t limit = 0) {
#if defined(NORVO_FUZZ_TRACK_HEAP)
    sHeapLive = 0;
    sHeapPeak = 0;
    sHeapLimit = static_cast<std::int64_t>(limit);
    sHeapTracking = true;
#else
    (void)limit;
#endif
}

// Stops measuring and returns the peak since startHeapPeak.
inline std::size_t stopHeapPeak() {
#if defined(NORVO_FUZZ_TRACK_HEAP)
    sHeapTracking = false;
    return static_cast<std::size_t>(sHeapPeak);
#else
    return 0;
#endif
}

} // namespace norvo::fuzz
