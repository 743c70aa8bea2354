#include "os/linux/LinuxShell.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <thread>

extern char** environ;

namespace norvo::os {

Shell& Shell::instance() {
    static Shell* const sShell = new linux_backend::LinuxShell();
    return *sShell;
}

namespace linux_backend {

namespace {

// How long an opener may take to say it failed. Openers that are the browser
// itself keep running, and are then taken to have opened the URL.
constexpr auto kOpenerVerdict = std::chrono::seconds(5);

enum class Outcome { Opened, Failed };

Outcome runOpener(const std::string& program, const std::string& url) {
    std::string programArgument = program;
    std::string urlArgument = url;
    char* argv[] = {programArgument.data(), urlArgument.data(), nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv, environ) != 0) {
        return Outcome::Failed;
    }
    const auto deadline = std::chrono::steady_clock::now() + kOpenerVerdict;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) {
            return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? Outcome::Opened : Outcome::Failed;
        }
        if (done < 0 && errno != EINTR) {
            return Outcome::Opened; // the child is not ours to wait for
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return Outcome::Opened;
}

} // namespace

std::vector<std::string> openerPrograms(const char* browserVariable) {
    std::vector<std::string> programs;
    if (browserVariable != nullptr) {
        std::istringstream entries(browserVariable);
        std::string entry;
        while (std::getline(entries, entry, ':')) {
            if (!entry.empty()) {
                programs.push_back(entry);
            }
        }
    }
    if (programs.empty()) {
        programs.emplace_back("xdg-open");
    }
    return programs;
}

bool LinuxShell::openUrl(const std::string& url) {
    for (const std::string& program : openerPrograms(std::getenv("BROWSER"))) {
        if (runOpener(program, url) == Outcome::Opened) {
            return true;
        }
    }
    // A headless machine still gets its report.
    std::fputs(url.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    return false;
}

} // namespace linux_backend
} // namespace norvo::os
