#include "os/linux/LinuxShell.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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

enum class Outcome { Opened, Failed, Undecided };

// Opener files get no handle to our standard output or error: an opener that
// outlives us (a browser started directly) would otherwise keep a caller's
// pipe open, and `out=$(norvo-checker)` would wait for the browser to exit.
class QuietFileActions {
public:
    QuietFileActions() {
        mReady = posix_spawn_file_actions_init(&mActions) == 0;
        mReady = mReady && posix_spawn_file_actions_addopen(&mActions, 1, "/dev/null", O_WRONLY, 0) == 0 &&
                 posix_spawn_file_actions_addopen(&mActions, 2, "/dev/null", O_WRONLY, 0) == 0;
    }
    ~QuietFileActions() { posix_spawn_file_actions_destroy(&mActions); }
    QuietFileActions(const QuietFileActions&) = delete;
    QuietFileActions& operator=(const QuietFileActions&) = delete;

    const posix_spawn_file_actions_t* get() const { return mReady ? &mActions : nullptr; }

private:
    posix_spawn_file_actions_t mActions{};
    bool mReady = false;
};

// A descriptor that becomes readable when the process ends; -1 where the
// kernel has none.
class ProcessDescriptor {
public:
    explicit ProcessDescriptor(pid_t process) : mFd(static_cast<int>(syscall(SYS_pidfd_open, process, 0))) {}
    ~ProcessDescriptor() {
        if (mFd >= 0) {
            close(mFd);
        }
    }
    ProcessDescriptor(const ProcessDescriptor&) = delete;
    ProcessDescriptor& operator=(const ProcessDescriptor&) = delete;

    int get() const { return mFd; }

private:
    int mFd;
};

Outcome runOpener(const std::string& program, const std::string& url, std::chrono::milliseconds verdictTime) {
    const QuietFileActions actions;
    if (actions.get() == nullptr) {
        return Outcome::Failed;
    }
    std::string programArgument = program;
    std::string urlArgument = url;
    char* argv[] = {programArgument.data(), urlArgument.data(), nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, program.c_str(), actions.get(), nullptr, argv, environ) != 0) {
        return Outcome::Failed;
    }
    const auto deadline = std::chrono::steady_clock::now() + verdictTime;
    // An opener usually ends within a few milliseconds, and the checker's exit
    // waits for it: a process descriptor wakes us the moment it ends. Without
    // one (kernels before 5.3) the status is polled, at 1 ms at first.
    const ProcessDescriptor descriptor(child);
    std::chrono::milliseconds pause(1);
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) {
            return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? Outcome::Opened : Outcome::Failed;
        }
        if (done < 0 && errno != EINTR) {
            return Outcome::Undecided; // the child is not ours to wait for
        }
        const auto left = deadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero()) {
            break;
        }
        if (descriptor.get() >= 0) {
            pollfd entry{descriptor.get(), POLLIN, 0};
            const auto timeout = std::chrono::ceil<std::chrono::milliseconds>(left).count();
            if (poll(&entry, 1, static_cast<int>(timeout)) >= 0 || errno == EINTR) {
                continue;
            }
            // A descriptor that poll refuses: the timed polls below instead.
        }
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, left));
        pause = std::min(pause * 2, std::chrono::milliseconds(10));
    }
    // Still running: it may be a browser showing the page, or an opener that
    // hangs. Nobody knows the URL arrived.
    return Outcome::Undecided;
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

LinuxShell::LinuxShell(std::chrono::milliseconds verdictTime) : mVerdictTime(verdictTime) {}

bool LinuxShell::openUrl(const std::string& url) {
    for (const std::string& program : openerPrograms(std::getenv("BROWSER"))) {
        const Outcome outcome = runOpener(program, url, mVerdictTime);
        if (outcome == Outcome::Opened) {
            return true;
        }
        if (outcome == Outcome::Undecided) {
            // The next opener could show the page a second time; the user
            // gets the URL to open by hand instead.
            break;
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
