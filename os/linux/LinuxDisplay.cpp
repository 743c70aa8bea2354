#include "os/linux/LinuxDisplay.h"

#include <X11/Xlib.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

namespace norvo::os::linux_backend {

namespace {

std::atomic<std::uint32_t> sLastXError{0};
std::atomic<bool> sLost{false};
std::atomic<int> sSocket{-1};

int recordXError(Display*, XErrorEvent* event) {
    sLastXError.store(event->error_code);
    return 0;
}

// Set on the thread that runs XOpenDisplay, whose connection has no exit
// handler of ours yet.
thread_local std::promise<Display*>* tOpening = nullptr;

// Xlib calls both on a broken connection: first the I/O error handler, then
// the display's exit handler, whose default ends the process. Returning from
// the exit handler leaves the display dead, and Xlib then answers every call
// on it without touching the socket; display() stops handing it out.
int recordIOError(Display*) {
    if (tOpening != nullptr) {
        // Broken during the open: returning would reach Xlib's default exit
        // handler. The opener reports no display and never returns instead.
        tOpening->set_value(nullptr);
        for (;;) {
            ::pause();
        }
    }
    sLost.store(true);
    return 0;
}

void keepRunning(Display*, void*) {
    sLost.store(true);
}

// Shutting the socket down wakes a read or write that waits on it, which then
// fails into the I/O error path above; the descriptor stays open for Xlib.
void cutConnection() {
    const int socket = sSocket.load();
    if (socket >= 0) {
        ::shutdown(socket, SHUT_RDWR);
    }
    sLost.store(true);
}

// Async-signal-safe: the peer hung up or the socket was cut.
bool connectionBroken() {
    if (sLost.load()) {
        return true;
    }
    pollfd entry{sSocket.load(), POLLRDHUP, 0};
    return entry.fd >= 0 && ::poll(&entry, 1, 0) == 1 && (entry.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

thread_local FaultGuard* tGuard = nullptr;

void onFault(int signal) {
    if (tGuard != nullptr && connectionBroken()) {
        sLost.store(true);
        siglongjmp(tGuard->jump(), 1);
    }
    // Not a lost server's doing: the handler that was there before (the
    // default, or a sanitizer's) takes the re-executed instruction, or
    // abort's second raise.
    if (tGuard != nullptr) {
        tGuard->restoreOuter(signal);
    } else {
        std::signal(signal, SIG_DFL);
    }
}

class Watchdog {
public:
    void enter() {
        const std::lock_guard lock(mMutex);
        if (mDepth++ == 0) {
            mSince = std::chrono::steady_clock::now();
            mChanged.notify_one();
        }
    }

    void leave() {
        const std::lock_guard lock(mMutex);
        if (--mDepth == 0) {
            mChanged.notify_one();
        }
    }

    void run() {
        std::unique_lock lock(mMutex);
        for (;;) {
            if (mDepth == 0) {
                mChanged.wait(lock);
                continue;
            }
            const auto deadline = mSince + kServerDeadline;
            if (std::chrono::steady_clock::now() < deadline) {
                mChanged.wait_until(lock, deadline);
                continue;
            }
            cutConnection();
            mChanged.wait(lock, [this] { return mDepth == 0; });
        }
    }

private:
    std::mutex mMutex;
    std::condition_variable mChanged;
    int mDepth = 0;
    std::chrono::steady_clock::time_point mSince;
};

void ignoreSignal(int) {}

// A write to a server that died raises SIGPIPE, whose default ends the
// process before Xlib sees the error. A handler that does nothing (rather than
// SIG_IGN) lets the write fail with EPIPE, and exec gives programs we start
// the default back.
void surviveBrokenPipe() {
    struct sigaction current {};
    if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
        struct sigaction action {};
        action.sa_handler = ignoreSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(SIGPIPE, &action, nullptr);
    }
}

Watchdog& watchdog() {
    // Never destroyed: its thread waits on it until the process ends.
    static Watchdog* const sWatchdog = [] {
        auto* created = new Watchdog();
        std::thread([created] { created->run(); }).detach();
        return created;
    }();
    return *sWatchdog;
}

// XOpenDisplay waits for the server's set-up reply, before there is a
// connection the watchdog could cut; so it runs on a thread of its own, and a
// server that stays silent past the deadline counts as unreachable. The
// thread is left behind then, still waiting.
Display* openWithin(std::chrono::milliseconds limit) {
    auto opened = std::make_shared<std::promise<Display*>>();
    std::future<Display*> result = opened->get_future();
    std::thread([opened] {
        tOpening = opened.get();
        Display* display = XOpenDisplay(nullptr);
        tOpening = nullptr;
        opened->set_value(display);
    }).detach();
    if (result.wait_for(limit) != std::future_status::ready) {
        return nullptr;
    }
    return result.get();
}

} // namespace

Display* display() {
    static Display* const sDisplay = [] {
        surviveBrokenPipe();
        XSetErrorHandler(recordXError);
        XSetIOErrorHandler(recordIOError);
        Display* opened = openWithin(kServerDeadline);
        if (opened != nullptr) {
            XSetIOErrorExitHandler(opened, keepRunning, nullptr);
            sSocket.store(ConnectionNumber(opened));
        }
        return opened;
    }();
    return sLost.load() ? nullptr : sDisplay;
}

bool displayLost() {
    return sLost.load();
}

void abandonDisplay() {
    display();
    cutConnection();
}

std::uint32_t lastXError() {
    return sLastXError.load();
}

void setLastXError(std::uint32_t code) {
    sLastXError.store(code);
}

bool syncFailed() {
    Display* dpy = display();
    if (dpy == nullptr) {
        return true;
    }
    const ServerWait wait;
    XSync(dpy, False);
    return displayLost() || lastXError() != 0;
}

FaultGuard::FaultGuard() : mOuter(tGuard) {
    struct sigaction action {};
    action.sa_handler = onFault;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_NODEFER;
    sigaction(SIGSEGV, &action, &mOldSegv);
    sigaction(SIGBUS, &action, &mOldBus);
    sigaction(SIGABRT, &action, &mOldAbort);
    tGuard = this;
}

FaultGuard::~FaultGuard() {
    tGuard = mOuter;
    sigaction(SIGSEGV, &mOldSegv, nullptr);
    sigaction(SIGBUS, &mOldBus, nullptr);
    sigaction(SIGABRT, &mOldAbort, nullptr);
}

void FaultGuard::restoreOuter(int signal) {
    const struct sigaction* old = signal == SIGBUS ? &mOldBus : signal == SIGABRT ? &mOldAbort : &mOldSegv;
    sigaction(signal, old, nullptr);
}

ServerWait::ServerWait() {
    watchdog().enter();
}

ServerWait::~ServerWait() {
    watchdog().leave();
}

} // namespace norvo::os::linux_backend
