/*
 * Measures the time between successive updates and keeps it, with the current time, in
 * milliseconds and seconds.
 */
#include "core/TimeCounter.h"

namespace norvo::core {

TimeCounter::TimeCounter(os::System& system) : ::core::Timer(system) {
    TimeCounter::restart();
}

void TimeCounter::restart() {
    ::core::Timer::restart();
    mPrevious = 0;
    mCurrent = 0;
    mDelta = 0;
    mCurrentSeconds = 0.0f;
    mDeltaSeconds = 0.0f;
    // With the previous reading at zero, this first delta covers the time since the restart.
    update();
}

float TimeCounter::update() {
    const std::int32_t now = elapsed();
    // Unsigned subtraction stays defined when the counter wraps: from 2147483647 to -2147483648
    // gives 1.
    mDelta = static_cast<std::int32_t>(static_cast<std::uint32_t>(now) - static_cast<std::uint32_t>(mPrevious));
    mCurrent = now;
    mPrevious = now;
    mCurrentSeconds = static_cast<float>(now) * 0.001f;
    mDeltaSeconds = static_cast<float>(mDelta) * 0.001f;
    return mCurrentSeconds;
}

} // namespace norvo::core
