#pragma once
// The engine log: level calls, printf-style, fanned out to appenders.

#include "core/Appender.h"
#include "core/Format.h"
#include "core/SmartPtr.h"
#include "core/Timer.h"

#include <cstdint>
#include <vector>

namespace logging {

// With GCC the level calls are inlined into the caller and forward their
// arguments with __builtin_va_arg_pack, so a disabled level costs exactly
// one bit test at the call site; other compilers get an out-of-line call.
#if defined(__GNUC__) && !defined(__clang__)
#define NORVO_LOG_CALL(level, exception)                                              \
    if ((mLevelMask & (level)) != 0) [[unlikely]] {                                  \
        emitForwarded((level), (exception), format, __builtin_va_arg_pack());                \
    }
#define NORVO_LOG_INLINE __attribute__((always_inline)) inline
#else
#define NORVO_LOG_CALL(level, exception)                                              \
    if ((mLevelMask & (level)) != 0) {                                               \
        std::va_list args;                                                          \
        va_start(args, format);                                                     \
        emitV((level), (exception), format, args);                                  \
        va_end(args);                                                               \
    }
#define NORVO_LOG_INLINE inline
#endif

class Logger {
public:
    static constexpr std::int32_t kDefaultLevelMask = LEVEL_WARNING | LEVEL_ERROR | LEVEL_FATAL;

    // Takes ownership of the first appender (may be none).
    explicit Logger(Appender* first = nullptr, norvo::os::System& system = norvo::os::System::instance());
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;
    virtual ~Logger();

    NORVO_LOG_INLINE void debug(const char* format, ...) NORVO_PRINTF(2, 3) { NORVO_LOG_CALL(LEVEL_DEBUG, nullptr) }
    NORVO_LOG_INLINE void info(const char* format, ...) NORVO_PRINTF(2, 3) { NORVO_LOG_CALL(LEVEL_INFO, nullptr) }
    NORVO_LOG_INLINE void warning(const char* format, ...) NORVO_PRINTF(2, 3) { NORVO_LOG_CALL(LEVEL_WARNING, nullptr) }
    NORVO_LOG_INLINE void error(const char* format, ...) NORVO_PRINTF(2, 3) { NORVO_LOG_CALL(LEVEL_ERROR, nullptr) }
    NORVO_LOG_INLINE void fatal(const char* format, ...) NORVO_PRINTF(2, 3) { NORVO_LOG_CALL(LEVEL_FATAL, nullptr) }
    // An error with a caught exception attached (may be none).
    NORVO_LOG_INLINE void error(const core::Exception* exception, const char* format, ...) NORVO_PRINTF(3, 4) {
        NORVO_LOG_CALL(LEVEL_ERROR, exception)
    }
    NORVO_LOG_INLINE void error(const core::Exception& exception, const char* format, ...) NORVO_PRINTF(3, 4) {
        NORVO_LOG_CALL(LEVEL_ERROR, &exception)
    }

    bool isEnabled(std::int32_t level) const { return (mLevelMask & level) != 0; }
    std::int32_t getLevelMask() const { return mLevelMask; }
    void setLevelMask(std::int32_t mask) { mLevelMask = mask; }
    // Takes ownership.
    void addAppender(Appender* appender);

    // Formats and appends without the level test.
    void emitV(std::int32_t level, const core::Exception* exception, const char* format, std::va_list args);

private:
    // Target of the inlined level calls, whose call sites check the format.
    void emitForwarded(std::int32_t level, const core::Exception* exception, const char* format, ...);

    std::int32_t mLevelMask = kDefaultLevelMask;
    std::vector<Appender*> mAppenders;
    core::SmartPtr<core::Timer> mTimer;
};

#undef NORVO_LOG_CALL
#undef NORVO_LOG_INLINE

// The process-wide engine log: a simple layout with every part, written to
// the debugger output. Built on first use, so any static initialiser may log;
// never destroyed, so any static destructor may log too.
Logger& engineLog();

} // namespace logging
