/*
 * Checks that raw counter ticks become milliseconds correctly at any frequency, and that
 * TimeCounter builds its per-update time and delta from them. The tests set the fake counter and
 * frequency directly, so no real time passes.
 */
#include "core/TimeCounter.h"
#include "core/Timer.h"
#include "fakes/FakeSystem.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using norvo::fakes::FakeSystem;

TEST(TimerTest, ReadingIsIndependentOfTheCounterFrequency) {
    for (std::int64_t frequency : {1000LL, 3579545LL, 10000000LL, 1000000000LL}) {
        FakeSystem system;
        system.mFrequency = frequency;
        system.mCounter = 123456789;
        core::Timer timer(system);
        // One and a half seconds of ticks. At 3579545 Hz the halving rounds down to 5369317 ticks,
        // just under 1500 ms, and truncation gives 1499; hence the tolerance of one.
        system.mCounter += frequency * 3 / 2;
        const std::int32_t reading = timer.elapsed();
        EXPECT_NEAR(reading, 1500, 1) << frequency;
        EXPECT_EQ(timer.getLastElapsed(), reading);
    }
}

TEST(TimerTest, TruncatesTowardZeroAndRestartsFromNow) {
    FakeSystem system;
    system.mFrequency = 3;
    core::Timer timer(system);
    system.mCounter += 2; // 666.67 ms
    EXPECT_EQ(timer.elapsed(), 666);
    timer.restart();
    EXPECT_EQ(timer.elapsed(), 0);
}

TEST(TimerTest, ReadingsAreThirtyTwoBitsAndWrapAfterAbout24Days) {
    FakeSystem system;
    system.mFrequency = 1000000000; // nanoseconds, as on Linux
    core::Timer timer(system);
    system.advanceMs(2147483647LL);
    EXPECT_EQ(timer.elapsed(), 2147483647);
    system.advanceMs(1);
    // 2147483648 does not fit a signed 32-bit value and turns negative, while getLastElapsed keeps
    // the same bits as a positive 64-bit number.
    EXPECT_EQ(timer.elapsed(), INT32_MIN);
    EXPECT_EQ(timer.getLastElapsed(), 2147483648LL) << "stored zero-extended";
    // 200 days of nanoseconds would overflow a naive ticks * 1000.
    system.mCounter = 200LL * 86400 * 1000000000;
    // 200 days are 17280000000 ms; the low 32 bits leave 100130816.
    EXPECT_EQ(timer.elapsed(), static_cast<std::int32_t>(static_cast<std::uint32_t>(200LL * 86400000)));
}

TEST(TimeCounterTest, StartsAtZeroAndTicksBetweenUpdates) {
    FakeSystem system;
    norvo::core::TimeCounter counter(system);
    EXPECT_EQ(counter.getCurrent(), 0);
    EXPECT_EQ(counter.getDelta(), 0);
    EXPECT_FLOAT_EQ(counter.getCurrentSeconds(), 0.0f);

    system.advanceMs(1000);
    EXPECT_FLOAT_EQ(counter.update(), 1.0f);
    system.advanceMs(16);
    EXPECT_FLOAT_EQ(counter.update(), 1.016f);
    EXPECT_EQ(counter.getCurrent(), 1016);
    EXPECT_EQ(counter.getDelta(), 16);
    EXPECT_FLOAT_EQ(counter.getDeltaSeconds(), 0.016f);
    EXPECT_FLOAT_EQ(counter.getCurrentSeconds(), 1.016f);
}

TEST(TimeCounterTest, RestartClearsTheTick) {
    FakeSystem system;
    norvo::core::TimeCounter counter(system);
    system.advanceMs(500);
    counter.update();
    counter.restart();
    EXPECT_EQ(counter.getCurrent(), 0);
    EXPECT_EQ(counter.getDelta(), 0);
    system.advanceMs(20);
    // The delta is measured from the restart, so the 500 ms before it must not show up.
    counter.update();
    EXPECT_EQ(counter.getDelta(), 20);
}

} // namespace
