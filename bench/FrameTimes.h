#pragma once
// Per-frame times of a benchmark loop and their percentiles: a frame budget
// is about the slow frames, which a mean hides.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace norvo::bench {

class FrameTimes {
public:
    using Clock = std::chrono::steady_clock;

    void add(Clock::duration frame) { mMilliseconds.push_back(std::chrono::duration<double, std::milli>(frame).count()); }
    std::size_t size() const { return mMilliseconds.size(); }

    // Nearest rank: the smallest time that at least p percent of the frames
    // do not exceed. 0 without frames.
    double percentile(double p) const {
        if (mMilliseconds.empty()) {
            return 0.0;
        }
        std::vector<double> sorted = mMilliseconds;
        std::sort(sorted.begin(), sorted.end());
        const auto rank = static_cast<std::size_t>(std::ceil(p / 100.0 * static_cast<double>(sorted.size())));
        return sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1];
    }

    // As counters of the run (milliseconds); repetitions aggregate them.
    void setCounters(benchmark::State& state) const {
        state.counters["p50_ms"] = percentile(50.0);
        state.counters["p95_ms"] = percentile(95.0);
        state.counters["p99_ms"] = percentile(99.0);
    }

    void append(const FrameTimes& other) {
        mMilliseconds.insert(mMilliseconds.end(), other.mMilliseconds.begin(), other.mMilliseconds.end());
    }

    void print(const std::string& name) const {
        std::printf("frame times %s: median %.3f ms, 95th %.3f ms, 99th %.3f ms (%zu frames)\n", name.c_str(),
                    percentile(50.0), percentile(95.0), percentile(99.0), size());
    }

private:
    std::vector<double> mMilliseconds;
};

} // namespace norvo::bench
