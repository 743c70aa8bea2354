/*
 * Fills log events and writes them as text. fillEvent copies the message and the exception's
 * description into the event, so formatting needs neither original pointer. SimpleLayout then
 * appends the parts its flags select. The date is read from the clock while formatting, whereas
 * the elapsed time and level come from the event.
 */
#include "core/Layout.h"

#include "core/Exception.h"

#include <cstdio>
#include <ctime>

namespace logging {

const char* levelText(std::int32_t level) {
    switch (level) {
    case LEVEL_DEBUG: return "D|";
    case LEVEL_INFO: return "I|";
    case LEVEL_WARNING: return "W|";
    case LEVEL_ERROR: return "E|";
    case LEVEL_FATAL: return "F|";
    default: return "?|";
    }
}

void Layout::fillEvent(std::int32_t level, std::int32_t elapsedMs, const char* message,
                       const core::Exception* exception, LoggingEvent& event) {
    event.mLevel = level;
    event.mElapsedMs = elapsedMs;
    // A std::string must not be assigned a null pointer, so a null message becomes empty text.
    event.mMessage = message != nullptr ? message : "";
    event.mException = exception != nullptr ? exception->getFullDescription() : std::string();
}

void SimpleLayout::format(const LoggingEvent& event, std::string& output) {
    std::size_t reserve = static_cast<std::size_t>(mReserveSize);
    if (mFlags & MESSAGE) {
        reserve += event.mMessage.size();
    }
    if (mFlags & EXCEPTION) {
        reserve += event.mException.size();
    }
    // Text already in output is kept, so its size counts towards the reservation.
    output.reserve(output.size() + reserve);

    char buffer[32];
    if (mFlags & DATE_TIME) {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
#if defined(_WIN32)
        localtime_s(&local, &now);
#else
        localtime_r(&now, &local);
#endif
        if (std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S|", &local) > 0) {
            output += buffer;
        }
    }
    if (mFlags & ELAPSED) {
        const std::int32_t ms = event.mElapsedMs;
        // Hours wrap after a day: 90061001 ms is 25 h 1 min 1.001 s and prints as 01:01:01.001 and
        // a bar.
        std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d.%03d|", ms / 3600000 % 24, ms / 60000 % 60,
                      ms / 1000 % 60, ms % 1000);
        output += buffer;
    }
    if (mFlags & LEVEL) {
        output += levelText(event.mLevel);
    }
    if (mFlags & MESSAGE) {
        output += event.mMessage;
    }
    // Without an exception, no empty indented line is added.
    if ((mFlags & EXCEPTION) && !event.mException.empty()) {
        output += "\n\t";
        output += event.mException;
    }
    if (mFlags & LINE_END) {
        output += "\n";
    }
}

} // namespace logging
