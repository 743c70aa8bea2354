#pragma once
// Collects the engine log's lines while alive, at every level.

#include "core/Logger.h"

#include <string>
#include <vector>

namespace norvo::testing {

class LogCapture {
public:
    struct Line {
        std::int32_t level;
        std::string message;
        std::string exception;
    };

    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<Line>& lines() const { return mLines; }
    // Messages at one level, in order.
    std::vector<std::string> at(std::int32_t level) const;
    bool contains(std::int32_t level, const std::string& message) const;
    void clear() { mLines.clear(); }

    // Where the shared appender delivers; null when no capture is alive.
    static LogCapture* sActive;
    std::vector<Line> mLines;

private:
    std::int32_t mPreviousMask;
    LogCapture* mPrevious;
};

} // namespace norvo::testing
