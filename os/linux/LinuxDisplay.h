#pragma once
// The process's one connection to the X server, shared by every Linux
// backend, and what keeps a dead or frozen server from taking the process
// with it: Xlib's fatal I/O error marks the connection lost instead of
// exiting, protocol errors are recorded instead of exiting, and a watchdog
// cuts the connection when the server leaves a request unanswered for too
// long, so the waiting call returns into the same lost path.

#include <chrono>
#include <csetjmp>
#include <csignal>
#include <cstdint>

// Xlib's own declaration, without the macros of <X11/Xlib.h> (None, Bool, ...)
// in every file that only needs the connection.
typedef struct _XDisplay Display;

namespace norvo::os::linux_backend {

// How long one stretch of requests may wait for the server.
inline constexpr std::chrono::milliseconds kServerDeadline{3000};

// Opened on first use and kept; null when no display is reachable, when it
// did not answer the connection set-up in time, and once it is lost. Every
// caller checks for null before each use, so nothing reaches Xlib, GLX or
// the driver again after a loss.
Display* display();
// True once the open connection broke (the server died or was cut off).
bool displayLost();
// Cuts the connection as the watchdog does; the next request finds it lost.
void abandonDisplay();

std::uint32_t lastXError();
void setLastXError(std::uint32_t code);
// Waits for the server and reports whether a request failed since the last
// error was cleared (setLastXError(0)); a lost display counts as failed.
bool syncFailed();

// Marks a stretch of requests that may wait on the server; nested stretches
// count as one. Lasting past kServerDeadline cuts the connection.
class ServerWait {
public:
    ServerWait();
    ~ServerWait();
    ServerWait(const ServerWait&) = delete;
    ServerWait& operator=(const ServerWait&) = delete;
};

// While one lives, a SIGSEGV or SIGBUS on a broken connection jumps back to
// its jump buffer instead of ending the process, and so does the SIGABRT of
// Xlib's own assertions on replies cut short by a dying server ("Too much
// data requested from _XRead"). Use through driverCall.
class FaultGuard {
public:
    FaultGuard();
    ~FaultGuard();
    FaultGuard(const FaultGuard&) = delete;
    FaultGuard& operator=(const FaultGuard&) = delete;
    sigjmp_buf& jump() { return mJump; }
    // Puts back the handler this guard replaced for SIGSEGV, SIGBUS or SIGABRT.
    void restoreOuter(int signal);

private:
    sigjmp_buf mJump;
    FaultGuard* mOuter;
    struct sigaction mOldSegv;
    struct sigaction mOldBus;
    struct sigaction mOldAbort;
};

// Runs one GLX call that may wait on the server. Mesa's GLX dereferences
// replies that never came when the server dies under it; on a connection
// that is broken such a fault fails the call (false, the display then counts
// as lost) instead of the process. Nothing may be left in the call that needs
// a destructor, and GLX is never entered again after a loss. A fault with
// the connection intact stays fatal.
template <class Call>
bool driverCall(Call&& call) {
    const ServerWait wait;
    FaultGuard guard;
    if (sigsetjmp(guard.jump(), 1) != 0) {
        return false;
    }
    call();
    return true;
}

} // namespace norvo::os::linux_backend
