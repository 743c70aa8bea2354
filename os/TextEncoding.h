#pragma once
// UTF-8 and UTF-16 text. The program keeps text, paths included, in UTF-8;
// Windows wants UTF-16 for names that are not plain ASCII, so its backends
// convert at the system call. Written here rather than taken from the C++
// library: its converters need std::locale, which costs every program that
// links them about 600 KB in a static Windows build, and they throw on text
// they cannot convert.

#include <string>
#include <string_view>

namespace norvo::os {

// UTF-16 code units as UTF-8. A lone surrogate becomes U+FFFD.
std::string utf8FromUtf16(std::u16string_view text);
// UTF-8 as UTF-16 code units. Every byte that does not start or continue a
// well-formed sequence (overlong forms and encoded surrogates included)
// becomes U+FFFD.
std::u16string utf16FromUtf8(std::string_view text);

#if defined(_WIN32)
// The same for the system's wide strings (16-bit wchar_t).
std::string utf8FromWide(std::wstring_view text);
std::wstring wideFromUtf8(std::string_view text);
#endif

} // namespace norvo::os
