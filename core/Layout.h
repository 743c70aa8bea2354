#pragma once
// Turning a log event into a line of text.

#include <cstdint>
#include <string>

namespace core {
class Exception;
}

namespace logging {

enum Level : std::int32_t {
    LEVEL_DEBUG = 1,
    LEVEL_INFO = 2,
    LEVEL_WARNING = 4,
    LEVEL_ERROR = 8,
    LEVEL_FATAL = 16,
};

// "D|", "I|", "W|", "E|", "F|", or "?|" for any other value.
const char* levelText(std::int32_t level);

struct LoggingEvent {
    std::int32_t mLevel = 0;
    std::int32_t mElapsedMs = 0;
    std::string mMessage;
    std::string mException;
};

class Layout {
public:
    virtual ~Layout() = default;
    // The exception text is the exception's full description, or empty.
    virtual void fillEvent(std::int32_t level, std::int32_t elapsedMs, const char* message,
                           const core::Exception* exception, LoggingEvent& event);
    virtual void format(const LoggingEvent& event, std::string& output) = 0;
};

class SimpleLayout : public Layout {
public:
    // Parts of a line, written in this order.
    enum Flags : std::int32_t {
        DATE_TIME = 1,
        ELAPSED = 2,
        LEVEL = 4,
        MESSAGE = 8,
        EXCEPTION = 16,
        LINE_END = 32,
        ALL = 63,
    };

    explicit SimpleLayout(std::int32_t flags = ALL, std::int32_t reserveSize = 43)
        : mFlags(flags), mReserveSize(reserveSize) {}

    void format(const LoggingEvent& event, std::string& output) override;

private:
    std::int32_t mFlags;
    std::int32_t mReserveSize;
};

} // namespace logging
