#pragma once
// Outside text (environment, files, registry, driver strings, object
// streams) shown in a log line or an exception message: control characters
// are escaped, so such text can never end a line and forge the next one.

#include <string>
#include <string_view>

namespace core {

// Line feed, carriage return and tab as \n, \r and \t; every other byte
// below 0x20 and DEL as \xNN (upper-case hex). All other bytes, backslashes
// and UTF-8 sequences included, are kept as they are.
std::string escapeControls(std::string_view text);

} // namespace core
