#pragma once
// printf-style formatting shared by the log and the exception family.

#include <cstdarg>
#include <string>

// Marks a printf-style function so the compiler checks every call's format
// against its arguments. fmt and first are 1-based; member functions count
// the implicit this as argument 1.
#if defined(__clang__)
#define NORVO_PRINTF(fmt, first) __attribute__((format(printf, fmt, first)))
#elif defined(__GNUC__)
#define NORVO_PRINTF(fmt, first) __attribute__((format(gnu_printf, fmt, first)))
#else
#define NORVO_PRINTF(fmt, first)
#endif

namespace core {

// Formats into a buffer of the format's length plus 1024 characters; a longer
// result is formatted again into a buffer of its exact size, so nothing is
// ever cut or overrun.
std::string vformat(const char* format, std::va_list args);
std::string format(const char* format, ...) NORVO_PRINTF(1, 2);

} // namespace core
