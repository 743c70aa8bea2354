// The whole checker run, from process start to the report URL handed to
// the opener, and the whole process from start to exit, against
// `glxinfo -B` on the same display: both start a
// process, open the display, create an OpenGL context and report what the
// driver says. Target: the checker is no slower.
//
// Run it on an X server that does not reset when its last client leaves
// (Xvfb -noreset, or any desktop): a resetting Xvfb makes every connection
// that follows a disconnect wait for the reset, which measures the server.

#include "BenchRatio.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

fs::path benchDirectory() {
    std::error_code error;
    return fs::read_symlink("/proc/self/exe", error).parent_path();
}

// A $BROWSER that only hands the URL on through a named pipe, so no real
// browser starts and the benchmark sees the moment the URL arrives.
struct RecordingBrowser {
    fs::path directory;
    fs::path script;
    fs::path pipe;
};

const RecordingBrowser& recordingBrowser() {
    static const RecordingBrowser sBrowser = [] {
        RecordingBrowser browser;
        browser.directory = fs::temp_directory_path() / ("norvo-checker-bench-" + std::to_string(getpid()));
        fs::create_directories(browser.directory);
        browser.script = browser.directory / "record-url";
        browser.pipe = browser.directory / "url";
        std::ofstream(browser.script) << "#!/bin/sh\nprintf '%s\\n' \"$1\" > \"" << browser.pipe.string() << "\"\n";
        fs::permissions(browser.script, fs::perms::owner_all);
        mkfifo(browser.pipe.c_str(), 0600);
        return browser;
    }();
    return sBrowser;
}

// Starts a program with stdout and stderr on /dev/null; 0 when it could not start.
pid_t start(const std::vector<std::string>& arguments, const std::vector<std::string>& extraEnvironment) {
    std::vector<std::string> environment(extraEnvironment);
    for (char** variable = environ; *variable != nullptr; ++variable) {
        environment.emplace_back(*variable);
    }
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& variable : environment) {
        envp.push_back(const_cast<char*>(variable.c_str()));
    }
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? child : 0;
}

bool exitedCleanly(pid_t child) {
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Reads what arrives on the pipe until the writer closes it, or gives up
// after the timeout; the time of the first byte goes to arrival.
std::string readUrl(int fd, std::chrono::seconds timeout, Clock::time_point& arrival) {
    std::string url;
    const Clock::time_point deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
        pollfd entry{fd, POLLIN, 0};
        if (poll(&entry, 1, 50) <= 0) {
            continue;
        }
        char buffer[4096];
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got > 0) {
            if (url.empty()) {
                arrival = Clock::now();
            }
            url.append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0 && !url.empty()) {
            break;
        }
    }
    while (!url.empty() && url.back() == '\n') {
        url.pop_back();
    }
    return url;
}

bool haveDisplay(benchmark::State& state) {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        state.SkipWithError("no DISPLAY: start Xvfb -noreset and set DISPLAY");
        return false;
    }
    return true;
}

// The checker built beside the benchmarks, or empty (the run skipped) when
// it or a display is missing.
fs::path checkerToRun(benchmark::State& state) {
    const fs::path checker = benchDirectory() / ".." / "app" / "norvo-checker";
    if (!haveDisplay(state)) {
        return {};
    }
    if (!fs::exists(checker)) {
        state.SkipWithError("norvo-checker not built next to the benchmarks");
        return {};
    }
    return checker;
}

void BM_CheckerRun(benchmark::State& state) {
    const fs::path checker = checkerToRun(state);
    if (checker.empty()) {
        return;
    }
    const RecordingBrowser& browser = recordingBrowser();
    const std::vector<std::string> environment = {"BROWSER=" + browser.script.string()};
    for (auto _ : state) {
        // Opened before the run and without blocking, so no writer is missed.
        const int fd = open(browser.pipe.c_str(), O_RDONLY | O_NONBLOCK);
        const Clock::time_point begin = Clock::now();
        const pid_t child = start({checker.string()}, environment);
        Clock::time_point arrival = begin;
        const std::string url = child != 0 ? readUrl(fd, std::chrono::seconds(30), arrival) : std::string();
        const bool clean = child != 0 && exitedCleanly(child);
        close(fd);
        // A run that did not reach the real renderer is not the run to measure.
        if (!clean || url.find("&gRendererVersion=") == std::string::npos ||
            url.find("&gRendererVersion=0&") != std::string::npos) {
            state.SkipWithError("the checker did not report a working renderer");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(arrival - begin).count());
    }
}
BENCHMARK(BM_CheckerRun)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(25)
    ->ReportAggregatesOnly(true);

void BM_GlxinfoBrief(benchmark::State& state) {
    if (!haveDisplay(state)) {
        return;
    }
    for (auto _ : state) {
        const Clock::time_point begin = Clock::now();
        const pid_t child = start({"glxinfo", "-B"}, {});
        if (child == 0 || !exitedCleanly(child)) {
            state.SkipWithError("glxinfo -B did not run");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - begin).count());
    }
}
BENCHMARK(BM_GlxinfoBrief)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(25)
    ->ReportAggregatesOnly(true);

// The whole process, start to exit, opener included, against glxinfo -B:
// 25 pairs run one after the other, the figure is the median of the 25
// ratios (a pair shares the machine's load of its moment). The opener writes
// the URL to a file, so the checker waits for a real process, not a pipe.
void BM_WholeCheckerProcess(benchmark::State& state) {
    const fs::path checker = checkerToRun(state);
    if (checker.empty()) {
        return;
    }
    const fs::path directory = recordingBrowser().directory;
    const fs::path script = directory / "record-url-file";
    const fs::path file = directory / "url.txt";
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$1\" > \"" << file.string() << "\"\n";
    fs::permissions(script, fs::perms::owner_all);
    const std::vector<std::string> environment = {"BROWSER=" + script.string()};
    constexpr int kPairs = 25;
    for (auto _ : state) {
        std::vector<double> ratios;
        std::vector<double> checkerTimes;
        for (int pair = 0; pair < kPairs; ++pair) {
            std::error_code error;
            fs::remove(file, error);
            Clock::time_point begin = Clock::now();
            pid_t child = start({checker.string()}, environment);
            const bool checkerClean = child != 0 && exitedCleanly(child);
            const double checkerTime = std::chrono::duration<double>(Clock::now() - begin).count();
            std::string url;
            std::getline(std::ifstream(file), url);
            if (!checkerClean || url.find("&gRendererVersion=") == std::string::npos ||
                url.find("&gRendererVersion=0&") != std::string::npos) {
                state.SkipWithError("the checker did not report a working renderer");
                return;
            }
            begin = Clock::now();
            child = start({"glxinfo", "-B"}, {});
            if (child == 0 || !exitedCleanly(child)) {
                state.SkipWithError("glxinfo -B did not run");
                return;
            }
            const double glxinfoTime = std::chrono::duration<double>(Clock::now() - begin).count();
            ratios.push_back(checkerTime / glxinfoTime);
            checkerTimes.push_back(checkerTime);
        }
        std::sort(ratios.begin(), ratios.end());
        std::sort(checkerTimes.begin(), checkerTimes.end());
        state.SetIterationTime(checkerTimes[kPairs / 2]);
        state.counters["median_ratio"] = ratios[kPairs / 2];
        // The goal: the whole process at most 0.9 of glxinfo -B.
        state.counters["target"] = 0.9;
    }
}
BENCHMARK(BM_WholeCheckerProcess)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    // Repetitions of the two alternate, so a change in the machine's load
    // falls on both sides alike.
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    const auto arguments = std::make_unique<char*[]>(static_cast<std::size_t>(argc) + 2);
    arguments[0] = argv[0];
    arguments[1] = interleave.data();
    for (int i = 1; i < argc; ++i) {
        arguments[static_cast<std::size_t>(i) + 1] = argv[i];
    }
    const int result =
        norvo::bench::runWithRatios(argc + 1, arguments.get(), {{"BM_CheckerRun", "BM_GlxinfoBrief", 1.0}});
    std::error_code error;
    fs::remove_all(recordingBrowser().directory, error);
    return result;
}
