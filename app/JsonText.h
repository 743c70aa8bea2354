#pragma once
// JSON string literals for outside text (registry, driver and file contents).

#include <string>
#include <string_view>

namespace norvo::app {

// The text as a JSON string, quotes included. '"' and '\' are escaped,
// control characters and DEL as \b \f \n \r \t or \u00XX; well-formed UTF-8
// is kept as it is, and every byte that is not part of a well-formed UTF-8
// sequence (a Windows code-page text) becomes the code point of the same
// number, \u0080 to \u00FF, so the output is always valid JSON.
std::string jsonString(std::string_view text);

} // namespace norvo::app
