/*
 * Turns a log call into an event through the layout and hands it to the subclass's write;
 * SimpleAppender formats it and sends the text to debug output.
 */
#include "core/Appender.h"

#include <string>

namespace logging {

void Appender::append(std::int32_t level, std::int32_t elapsedMs, const char* message,
                      const core::Exception* exception) {
    if (mLayout == nullptr) {
        return;
    }
    LoggingEvent event;
    mLayout->fillEvent(level, elapsedMs, message, exception, event);
    write(event);
}

void SimpleAppender::write(const LoggingEvent& event) {
    std::string text;
    layout()->format(event, text);
    mSystem->debugOutput(text.c_str());
}

} // namespace logging
