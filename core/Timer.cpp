#include "core/Timer.h"

namespace core {

Timer::Timer(norvo::os::System& system) : mSystem(&system) {
    Timer::restart();
}

void Timer::restart() {
    mFrequency = mSystem->performanceFrequency();
    mStart = mSystem->performanceCounter();
}

std::int32_t Timer::elapsed() {
    std::int64_t counterPart = 0;
    if (mPaused == 0 && mFrequency > 0) {
        // ticks * 1000 / frequency, split so that long uptimes on a
        // nanosecond counter cannot overflow; truncates toward zero.
        const std::int64_t ticks = mSystem->performanceCounter() - mStart;
        counterPart = ticks / mFrequency * 1000 + ticks % mFrequency * 1000 / mFrequency;
    }
    const auto result = static_cast<std::int32_t>(static_cast<std::uint32_t>(counterPart + mOffset));
    mLastElapsed = static_cast<std::uint32_t>(result);
    return result;
}

} // namespace core
