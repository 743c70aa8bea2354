#pragma once
// A console reporter that, after the normal table, prints each benchmark's
// time as a ratio to a baseline measured in the same run.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace norvo::bench {

struct Ratio {
    std::string measured;
    std::string baseline;
    double target; // the highest acceptable measured/baseline
    bool guarded = false; // watched by the test command's regression check
};

class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(std::vector<Ratio> ratios) : mRatios(std::move(ratios)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median") {
                mTimes[run.run_name.function_name] = run.GetAdjustedRealTime();
            }
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const Ratio& ratio : mRatios) {
            auto measured = mTimes.find(ratio.measured);
            auto baseline = mTimes.find(ratio.baseline);
            if (measured == mTimes.end() || baseline == mTimes.end() || baseline->second <= 0.0) {
                continue;
            }
            const double value = measured->second / baseline->second;
            std::printf("ratio %s / %s = %.3f (target <= %.2f): %s%s\n", ratio.measured.c_str(),
                        ratio.baseline.c_str(), value, ratio.target, value <= ratio.target ? "met" : "MISSED",
                        ratio.guarded ? " [guarded]" : "");
        }
    }

private:
    std::vector<Ratio> mRatios;
    std::map<std::string, double> mTimes;
};

// Runs every registered benchmark and prints the ratios; use as main().
inline int runWithRatios(int argc, char** argv, std::vector<Ratio> ratios) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RatioReporter reporter(std::move(ratios));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

} // namespace norvo::bench
