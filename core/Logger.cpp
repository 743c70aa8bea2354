/*
 * Formats each log message once and hands it to the appenders in the order they were added, with
 * the elapsed time from the logger's timer. The logger owns its appenders and deletes them in its
 * destructor.
 */
#include "core/Logger.h"

#include <new>
#include <string>

namespace logging {

Logger::Logger(Appender* first, norvo::os::System& system) : mTimer(new core::Timer(system)) {
    if (first != nullptr) {
        mAppenders.push_back(first);
    }
}

Logger::~Logger() {
    for (Appender* appender : mAppenders) {
        delete appender;
    }
    mAppenders.clear();
}

void Logger::addAppender(Appender* appender) {
    if (appender != nullptr) {
        mAppenders.push_back(appender);
    }
}

void Logger::emitForwarded(std::int32_t level, const core::Exception* exception, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    emitV(level, exception, format, args);
    va_end(args);
}

void Logger::emitV(std::int32_t level, const core::Exception* exception, const char* format, std::va_list args) {
    const std::string message = core::vformat(format, args);
    for (Appender* appender : mAppenders) {
        // The text pointer is valid just until emitV returns, and the time is read anew for each
        // appender.
        appender->append(level, mTimer->elapsed(), message.c_str(), exception);
    }
}

Logger& engineLog() {
    // The static is a plain pointer, so no destructor runs at exit; its initialisation happens
    // once even if threads race to it.
    static Logger* const sLog = new Logger(new SimpleAppender(new SimpleLayout(SimpleLayout::ALL, 43)));
    return *sLog;
}

} // namespace logging
