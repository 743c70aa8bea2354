#pragma once
// Elapsed wall-clock milliseconds on the system's high-resolution counter.

#include "core/IRefCount.h"
#include "os/System.h"

#include <cstdint>

namespace core {

class Timer : public IRefCount {
public:
    explicit Timer(norvo::os::System& system = norvo::os::System::instance());
    ~Timer() override = default;

    virtual void restart();
    // Milliseconds since the last restart plus the offset, as 32 bits: about
    // 24.8 days after a restart the readings wrap to negative values.
    std::int32_t elapsed();

    std::int64_t getLastElapsed() const { return mLastElapsed; }
    std::int64_t getFrequency() const { return mFrequency; }

private:
    norvo::os::System* mSystem;
    std::int64_t mFrequency = 0;
    std::int64_t mStart = 0;
    std::int64_t mLastElapsed = 0;
    std::int32_t mOffset = 0;
    std::int32_t mPaused = 0;
};

} // namespace core
