// The whole checker run, from process start to the report URL handed to
// the opener, against `glxinfo -B` on the same display: both start a
// process, open the display, create an OpenGL context and print what the
// driver says. Target: the checker is no slower.

#include "BenchRatio.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

fs::path benchDirectory() {
    std::error_code error;
    return fs::read_symlink("/proc/self/exe", error).parent_path();
}

// A $BROWSER that only writes the URL down, so no real browser starts.
const fs::path& recordingBrowser() {
    static const fs::path sScript = [] {
        const fs::path directory = fs::temp_directory_path() / ("norvo-checker-bench-" + std::to_string(getpid()));
        fs::create_directories(directory);
        const fs::path script = directory / "record-url";
        std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$1\" > \"$0.url\"\n";
        fs::permissions(script, fs::perms::owner_all);
        return script;
    }();
    return sScript;
}

std::string recordedUrl() {
    std::ifstream file(recordingBrowser().string() + ".url");
    std::string url;
    std::getline(file, url);
    return url;
}

// Runs a program to its end with stdout and stderr on /dev/null; the wall
// time in seconds, or a negative value when it could not run or failed.
double timedRun(const std::vector<std::string>& arguments, const std::vector<std::string>& extraEnvironment) {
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

    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return -1.0;
    }
    int status = 0;
    waitpid(child, &status, 0);
    const auto end = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return -1.0;
    }
    return std::chrono::duration<double>(end - start).count();
}

bool haveDisplay(benchmark::State& state) {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        state.SkipWithError("no DISPLAY: start Xvfb and set DISPLAY");
        return false;
    }
    return true;
}

void BM_CheckerRun(benchmark::State& state) {
    const fs::path checker = benchDirectory() / ".." / "app" / "norvo-checker";
    if (!haveDisplay(state)) {
        return;
    }
    if (!fs::exists(checker)) {
        state.SkipWithError("norvo-checker not built next to the benchmarks");
        return;
    }
    const std::vector<std::string> environment = {"BROWSER=" + recordingBrowser().string()};
    for (auto _ : state) {
        fs::remove(recordingBrowser().string() + ".url");
        const double seconds = timedRun({checker.string()}, environment);
        const std::string url = recordedUrl();
        // A run that did not reach the real renderer is not the run to measure.
        if (seconds < 0.0 || url.find("&gRendererVersion=0&") != std::string::npos ||
            url.find("&gRendererVersion=") == std::string::npos) {
            state.SkipWithError("the checker did not report a working renderer");
            return;
        }
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_CheckerRun)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(21)
    ->ReportAggregatesOnly(true);

void BM_GlxinfoBrief(benchmark::State& state) {
    if (!haveDisplay(state)) {
        return;
    }
    for (auto _ : state) {
        const double seconds = timedRun({"glxinfo", "-B"}, {});
        if (seconds < 0.0) {
            state.SkipWithError("glxinfo -B did not run");
            return;
        }
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_GlxinfoBrief)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(21)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv) {
    const int result = norvo::bench::runWithRatios(argc, argv, {{"BM_CheckerRun", "BM_GlxinfoBrief", 1.0}});
    std::error_code error;
    fs::remove_all(recordingBrowser().parent_path(), error);
    return result;
}
