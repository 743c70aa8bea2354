#pragma once
// A scriptable os::System: tests set its answers and read what was asked.

#include "os/System.h"

#include <string>

namespace norvo::fakes {

class FakeSystem : public os::System {
public:
    void debugOutput(const char* text) override { mDebugOutput += text; }
    std::int64_t performanceCounter() override { return mCounter; }
    std::int64_t performanceFrequency() override { return mFrequency; }

    // Moves the counter forward by the given milliseconds at the current frequency.
    void advanceMs(std::int64_t ms) { mCounter += ms * mFrequency / 1000; }

    std::string mDebugOutput;
    std::int64_t mCounter = 0;
    std::int64_t mFrequency = 10000000;
};

} // namespace norvo::fakes
