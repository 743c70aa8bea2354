#pragma once
// The operating system as the engine and the platform probe see it.
// Exactly one backend (os/win32 or os/linux) implements it per build;
// tests substitute tests/fakes/FakeSystem.

#include <cstdint>

namespace norvo::os {

class System {
public:
    virtual ~System() = default;

    // Debugger output: OutputDebugStringA on Windows, stderr on Linux.
    virtual void debugOutput(const char* text) = 0;

    // High-resolution counter and its ticks per second.
    virtual std::int64_t performanceCounter() = 0;
    virtual std::int64_t performanceFrequency() = 0;

    // The build's backend. Safe to call from any static initialiser.
    static System& instance();
};

} // namespace norvo::os
