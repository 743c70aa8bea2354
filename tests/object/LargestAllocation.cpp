#include "LargestAllocation.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<std::size_t> sLargestAllocation{0};

void* trackedAllocation(std::size_t size) noexcept {
    std::size_t largest = sLargestAllocation.load(std::memory_order_relaxed);
    while (size > largest && !sLargestAllocation.compare_exchange_weak(largest, size)) {
    }
    return std::malloc(size == 0 ? 1 : size);
}
} // namespace

// Every scalar form, so that what one allocates another may free. Kept out
// of line so the compiler sees only the replaced pair, never malloc and free.
[[gnu::noinline]] void* operator new(std::size_t size) {
    if (void* p = trackedAllocation(size)) {
        return p;
    }
    throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return trackedAllocation(size);
}
[[gnu::noinline]] void operator delete(void* p) noexcept {
    std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}

namespace norvo::test {

void resetLargestAllocation() {
    sLargestAllocation = 0;
}

std::size_t largestAllocation() {
    return sLargestAllocation.load();
}

} // namespace norvo::test
