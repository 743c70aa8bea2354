#pragma once
// The peak of live heap over a stretch of a fuzz run, through the
// sanitizer's allocation hooks. Without AddressSanitizer nothing is measured
// and the peak reads 0.

#include <cstddef>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NORVO_FUZZ_TRACK_HEAP 1
#include <sanitizer/allocator_interface.h>
#endif
#endif

namespace norvo::fuzz {

#if defined(NORVO_FUZZ_TRACK_HEAP)
inline bool sHeapTracking = false;
inline std::size_t sHeapLive = 0;
inline std::size_t sHeapPeak = 0;

inline void onHeapMalloc(const volatile void* /*pointer*/, std::size_t size) {
    if (sHeapTracking) {
        sHeapLive += size;
        if (sHeapLive > sHeapPeak) {
            sHeapPeak = sHeapLive;
        }
    }
}

inline void onHeapFree(const volatile void* pointer) {
    if (sHeapTracking && pointer != nullptr) {
        const std::size_t size = __sanitizer_get_allocated_size(const_cast<const void*>(pointer));
        sHeapLive = size > sHeapLive ? 0 : sHeapLive - size;
    }
}
#endif

// Once, from LLVMFuzzerInitialize.
inline void installHeapHooks() {
#if defined(NORVO_FUZZ_TRACK_HEAP)
    __sanitizer_install_malloc_and_free_hooks(onHeapMalloc, onHeapFree);
#endif
}

inline void startHeapPeak() {
#if defined(NORVO_FUZZ_TRACK_HEAP)
    sHeapLive = 0;
    sHeapPeak = 0;
    sHeapTracking = true;
#endif
}

// Stops measuring and returns the peak since startHeapPeak.
inline std::size_t stopHeapPeak() {
#if defined(NORVO_FUZZ_TRACK_HEAP)
    sHeapTracking = false;
    return sHeapPeak;
#else
    return 0;
#endif
}

} // namespace norvo::fuzz
