// Costs of the core's hot paths against what they must not exceed:
// a disabled log level against a loop that tests one bit, and SmartPtr
// copy-and-drop against std::shared_ptr copy-and-drop.

#include "BenchRatio.h"
#include "core/Logger.h"
#include "core/SmartPtr.h"

#include <memory>
#include <thread>

namespace {

struct MaskHolder {
    std::int32_t mMask = logging::Logger::kDefaultLevelMask;
};

[[gnu::noinline]] void sink(int value) { benchmark::DoNotOptimize(value); }

void BM_EmptyBitTestLoop(benchmark::State& state) {
    MaskHolder holder;
    benchmark::DoNotOptimize(&holder); // the mask lives in memory, as the logger's does
    int i = 0;
    for (auto _ : state) {
        benchmark::ClobberMemory();
        if ((holder.mMask & logging::LEVEL_DEBUG) != 0) [[unlikely]] {
            sink(i);
        }
        ++i;
    }
}
BENCHMARK(BM_EmptyBitTestLoop);

void BM_DisabledLogCall(benchmark::State& state) {
    logging::Logger& log = logging::engineLog();
    int i = 0;
    for (auto _ : state) {
        benchmark::ClobberMemory();
        log.debug("frame %d took %s", i, "long");
        ++i;
    }
}
BENCHMARK(BM_DisabledLogCall);

class Counted : public core::IRefCount {};

void BM_SharedPtrCopyAndDrop(benchmark::State& state) {
    auto shared = std::make_shared<int>(7);
    for (auto _ : state) {
        std::shared_ptr<int> copy = shared;
        benchmark::DoNotOptimize(copy.get());
    }
}
BENCHMARK(BM_SharedPtrCopyAndDrop);

void BM_SmartPtrCopyAndDrop(benchmark::State& state) {
    core::SmartPtr<Counted> shared(new Counted);
    for (auto _ : state) {
        core::SmartPtr<Counted> copy = shared;
        benchmark::DoNotOptimize(copy.get());
    }
}
BENCHMARK(BM_SmartPtrCopyAndDrop);

} // namespace

int main(int argc, char** argv) {
    // libstdc++ drops shared_ptr's atomic operations while a process has only
    // one thread. Engine objects are shared between threads, so compare the
    // two with a second thread started, as in the checker and any engine user.
    std::thread([] {}).join();
    return norvo::bench::runWithRatios(argc, argv,
                                       {{"BM_DisabledLogCall", "BM_EmptyBitTestLoop", 1.5},
                                        {"BM_SmartPtrCopyAndDrop", "BM_SharedPtrCopyAndDrop", 1.0}});
}
