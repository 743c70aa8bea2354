/*
 * Checks the text a log layout produces and the way a logger filters and delivers events. The
 * first tests call SimpleLayout directly through formatLine, while the fixture tests send
 * printf-style calls through a Logger whose SimpleAppender output is collected in the fake
 * system's mDebugOutput. The fake clock moves only when a test advances it, so elapsed fields can
 * be compared as exact text. The date is left out wherever whole lines are compared.
 */
#include "core/Exception.h"
#include "core/Logger.h"
#include "fakes/FakeSystem.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace {

using logging::LoggingEvent;
using logging::SimpleLayout;

// Counts counter reads, so a test can prove a disabled level reads no timer.
class CountingSystem : public norvo::fakes::FakeSystem {
public:
    std::int64_t performanceCounter() override {
        ++mCounterReads;
        return FakeSystem::performanceCounter();
    }
    int mCounterReads = 0;
};

// Stores each event in a vector owned by the test, so the raw event can be inspected before any
// layout turns it into text. The vector is held by reference and must outlive every write.
class RecordingAppender : public logging::Appender {
public:
    explicit RecordingAppender(logging::Layout* layout, std::vector<LoggingEvent>& events)
        : Appender(layout), mEvents(events) {}
    void write(const LoggingEvent& event) override { mEvents.push_back(event); }

private:
    std::vector<LoggingEvent>& mEvents;
};

// The date and time change from run to run; clearing just that bit keeps all other parts on, so
// the rest of the line can be compared exactly.
constexpr std::int32_t kNoDate = SimpleLayout::ALL & ~SimpleLayout::DATE_TIME;

std::string formatLine(std::int32_t flags, std::int32_t level, std::int32_t ms, const std::string& message,
                       const std::string& exception = {}) {
    SimpleLayout layout(flags);
    LoggingEvent event{level, ms, message, exception};
    std::string line;
    layout.format(event, line);
    return line;
}

TEST(SimpleLayoutTest, ElapsedFieldIsHoursMinutesSecondsMillisWithHoursModulo24) {
    struct Case {
        std::int32_t ms;
        const char* field;
    };
    // The third row is 1 h (3600000) + 2 min (120000) + 3 s (3000) + 4 ms. 25 hours shows as 01
    // because 25 modulo 24 is 1, and the last row is one millisecond before the field wraps to
    // zero.
    const Case cases[] = {
        {0, "00:00:00.000|"},
        {83456, "00:01:23.456|"},
        {3723004, "01:02:03.004|"},
        {25 * 3600000, "01:00:00.000|"},
        {24 * 3600000 - 1, "23:59:59.999|"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatLine(SimpleLayout::ELAPSED, logging::LEVEL_WARNING, c.ms, "m"), c.field) << c.ms;
    }
}

TEST(SimpleLayoutTest, LevelTextForEachLevelAndUnknownValues) {
    struct Case {
        std::int32_t level;
        const char* text;
    };
    // Known levels are single bits. Zero, a combination such as 3 (1 + 2) and a bit above the
    // highest level all fall back to the question mark.
    const Case cases[] = {{1, "D|"}, {2, "I|"}, {4, "W|"}, {8, "E|"}, {16, "F|"}, {0, "?|"}, {3, "?|"}, {32, "?|"}};
    for (const Case& c : cases) {
        EXPECT_EQ(formatLine(SimpleLayout::LEVEL, c.level, 0, "m"), c.text) << c.level;
    }
}

TEST(SimpleLayoutTest, FullLineStartsWithLocalDateAndTime) {
    const std::string line = formatLine(SimpleLayout::ALL, logging::LEVEL_WARNING, 83456, "disk full");
    // Only the shape of the date and time is matched, since their values depend on when the test
    // runs; 83456 ms must still read as 1 min 23.456 s.
    EXPECT_TRUE(std::regex_match(line, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\|00:01:23\.456\|W\|disk full\n)")))
        << line;
}

TEST(SimpleLayoutTest, ExceptionBlockOnlyWhenTheExceptionTextIsNotEmpty) {
    EXPECT_EQ(formatLine(kNoDate, logging::LEVEL_ERROR, 5, "failed", "IllegalStateException: x"),
              "00:00:00.005|E|failed\n\tIllegalStateException: x\n");
    EXPECT_EQ(formatLine(kNoDate, logging::LEVEL_ERROR, 5, "failed", ""), "00:00:00.005|E|failed\n");
}

TEST(SimpleLayoutTest, FlagsSelectTheParts) {
    // With few flags set, the final line break is missing too. The break and tab before the
    // exception belong to the exception part, so MESSAGE alone drops them together with the text
    // "exc".
    EXPECT_EQ(formatLine(SimpleLayout::MESSAGE, logging::LEVEL_ERROR, 5, "only", "exc"), "only");
    EXPECT_EQ(formatLine(SimpleLayout::MESSAGE | SimpleLayout::EXCEPTION, logging::LEVEL_ERROR, 5, "m", "exc"),
              "m\n\texc");
}

class LoggerTest : public ::testing::Test {
protected:
    LoggerTest() : mLogger(new logging::SimpleAppender(new SimpleLayout(kNoDate), mSystem), mSystem) {}

    // Members are built in declaration order, and both the appender and the logger take mSystem in
    // the constructor, so it must stay declared before mLogger. It is then also destroyed after
    // the logger.
    CountingSystem mSystem;
    logging::Logger mLogger;
};

TEST_F(LoggerTest, DefaultMaskWritesWarningErrorAndFatalOnly) {
    // 0x1C is 4 + 8 + 16, that is warning, error and fatal; debug (1) and info (2) are off.
    EXPECT_EQ(mLogger.getLevelMask(), 0x1C);
    mSystem.advanceMs(83456);
    mLogger.debug("debug %d", 1);
    mLogger.info("info %d", 2);
    mLogger.warning("warning %d", 3);
    mLogger.error("error %s", "4");
    mLogger.fatal("fatal %u", 5u);
    EXPECT_EQ(mSystem.mDebugOutput,
              "00:01:23.456|W|warning 3\n00:01:23.456|E|error 4\n00:01:23.456|F|fatal 5\n");
}

TEST_F(LoggerTest, DisabledLevelReadsNoTimerAndWritesNothing) {
    // Taken after the fixture is built, so counter reads made during construction do not affect
    // the comparison.
    const int readsBefore = mSystem.mCounterReads;
    mLogger.debug("%s", "never formatted");
    mLogger.info("%d", 7);
    EXPECT_EQ(mSystem.mCounterReads, readsBefore);
    EXPECT_TRUE(mSystem.mDebugOutput.empty());
}

TEST_F(LoggerTest, ErrorWithExceptionAppendsItsFullDescription) {
    core::IllegalStateException cause("Bad state %d", 3);
    core::Exception outer("outer");
    // The cause is handed over as a separate heap copy, not as the address of the local object. In
    // the output the tab stands only before the first line of the description; the "Caused by"
    // line starts at the margin.
    outer.setCause(new core::IllegalStateException(cause));
    mLogger.error(outer, "Unable to initialize renderer");
    EXPECT_EQ(mSystem.mDebugOutput, "00:00:00.000|E|Unable to initialize renderer\n\tException: outer\n"
                                    "[Caused by: IllegalStateException: Bad state 3]\n");
}

TEST_F(LoggerTest, ErrorWithoutExceptionHasNoTabBlock) {
    // The cast gives the null pointer the exception type, which selects the overload that takes an
    // exception.
    mLogger.error(static_cast<const core::Exception*>(nullptr), "plain");
    EXPECT_EQ(mSystem.mDebugOutput, "00:00:00.000|E|plain\n");
}

TEST_F(LoggerTest, MessageLongerThanTheFormatBufferIsKeptWhole) {
    const std::string longText(5000, 'x');
    // The exclamation mark comes after the 5000 characters, so a cut at any point would lose it
    // and fail the comparison.
    mLogger.warning("%s!", longText.c_str());
    EXPECT_EQ(mSystem.mDebugOutput, "00:00:00.000|W|" + longText + "!\n");
}

TEST_F(LoggerTest, ExternalTextIsAnArgumentNeverAFormat) {
    // If the argument were formatted a second time, %s, %n and %d would consume arguments that do
    // not exist.
    mLogger.warning("%s", "100%s %n %d");
    EXPECT_EQ(mSystem.mDebugOutput, "00:00:00.000|W|100%s %n %d\n");
}

TEST_F(LoggerTest, EveryAppenderReceivesTheEventAndOneWithoutLayoutWritesNothing) {
    std::vector<LoggingEvent> recorded;
    std::vector<LoggingEvent> unrecorded;
    mLogger.addAppender(new RecordingAppender(new SimpleLayout(), recorded));
    // This appender has no layout, and its write must never be reached: the check for a layout
    // happens before the call.
    mLogger.addAppender(new RecordingAppender(nullptr, unrecorded));
    mSystem.advanceMs(1500);
    mLogger.warning("w%d", 1);
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].mLevel, logging::LEVEL_WARNING);
    EXPECT_EQ(recorded[0].mElapsedMs, 1500);
    EXPECT_EQ(recorded[0].mMessage, "w1");
    EXPECT_TRUE(recorded[0].mException.empty());
    EXPECT_TRUE(unrecorded.empty());
    EXPECT_EQ(mSystem.mDebugOutput, "00:00:01.500|W|w1\n");
}

TEST(EngineLogTest, IsOneProcessWideLoggerWithTheDefaultMask) {
    EXPECT_EQ(&logging::engineLog(), &logging::engineLog());
    // The logger is shared by the whole process, so this holds only while nothing run earlier has
    // changed its mask.
    EXPECT_EQ(logging::engineLog().getLevelMask(), logging::Logger::kDefaultLevelMask);
}

} // namespace
