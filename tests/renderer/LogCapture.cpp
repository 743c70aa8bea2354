/*
 * Routes engine log events into the current capture: a permanently installed appender appends to
 * the object sActive points at, and the constructor and destructor of a capture swap that pointer
 * together with the level mask. Each capture saves the previous pointer and mask, so captures nest
 * and must be destroyed in reverse order of construction. Only the innermost one receives lines.
 */
#include "LogCapture.h"

#include <algorithm>

namespace norvo::testing {

namespace {

class CaptureAppender : public logging::Appender {
public:
    CaptureAppender() : Appender(new logging::SimpleLayout(logging::SimpleLayout::ALL)) {}
    void write(const logging::LoggingEvent& event) override {
        if (LogCapture::sActive != nullptr) {
            LogCapture::sActive->mLines.push_back({event.mLevel, event.mMessage, event.mException});
        }
    }
};

// The function-local static runs its initialiser on the first call only. A second appender would
// record each line twice.
void installAppenderOnce() {
    // The engine log cannot drop an appender, so one stays and forwards to the live capture.
    static const bool sInstalled = [] {
        logging::engineLog().addAppender(new CaptureAppender());
        return true;
    }();
    (void)sInstalled;
}

} // namespace

LogCapture* LogCapture::sActive = nullptr;

// The old mask is read in the initialiser list, before the body widens it.
LogCapture::LogCapture() : mPreviousMask(logging::engineLog().getLevelMask()), mPrevious(sActive) {
    installAppenderOnce();
    logging::engineLog().setLevelMask(logging::LEVEL_DEBUG | logging::LEVEL_INFO | logging::LEVEL_WARNING |
                                      logging::LEVEL_ERROR | logging::LEVEL_FATAL);
    sActive = this;
}

LogCapture::~LogCapture() {
    sActive = mPrevious;
    logging::engineLog().setLevelMask(mPreviousMask);
}

std::vector<std::string> LogCapture::at(std::int32_t level) const {
    std::vector<std::string> result;
    for (const Line& line : mLines) {
        if (line.level == level) {
            result.push_back(line.message);
        }
    }
    return result;
}

bool LogCapture::contains(std::int32_t level, const std::string& message) const {
    return std::any_of(mLines.begin(), mLines.end(),
                       [&](const Line& line) { return line.level == level && line.message == message; });
}

} // namespace norvo::testing
