#pragma once
// A timer with a per-update tick: the renderer's frame timer.

#include "core/Timer.h"

namespace norvo::core {

class TimeCounter : public ::core::Timer {
public:
    explicit TimeCounter(os::System& system = os::System::instance());

    void restart() override;
    // Takes a new reading; returns the new current time in seconds.
    float update();

    std::int32_t getCurrent() const { return mCurrent; }
    std::int32_t getDelta() const { return mDelta; }
    float getCurrentSeconds() const { return mCurrentSeconds; }
    float getDeltaSeconds() const { return mDeltaSeconds; }

private:
    std::int32_t mPrevious = 0;
    std::int32_t mCurrent = 0;
    std::int32_t mDelta = 0;
    float mCurrentSeconds = 0.0f;
    float mDeltaSeconds = 0.0f;
};

} // namespace norvo::core
