/*
 * Turns a printf-style format and its arguments into a string of exactly the formatted length.
 */
#include "core/Format.h"

#include <cstdio>
#include <cstring>

namespace core {

std::string vformat(const char* format, std::va_list args) {
    if (format == nullptr) {
        return {};
    }
    std::string text(std::strlen(format) + 1024, '\0');
    // The first vsnprintf call uses up args, so a second pass needs a copy taken beforehand.
    std::va_list retry;
    va_copy(retry, args);
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#endif
    int length = std::vsnprintf(text.data(), text.size(), format, args);
    // The returned length excludes the terminator, so a length equal to the buffer size already
    // means a cut text.
    if (length >= 0 && static_cast<std::size_t>(length) >= text.size()) {
        text.resize(static_cast<std::size_t>(length) + 1);
        length = std::vsnprintf(text.data(), text.size(), format, retry);
    }
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
    va_end(retry);
    // A negative length reports a formatting error and gives an empty string.
    text.resize(length < 0 ? 0 : static_cast<std::size_t>(length));
    return text;
}

std::string format(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::string text = vformat(format, args);
    va_end(args);
    return text;
}

} // namespace core
