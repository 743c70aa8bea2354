#pragma once
// The application identifier carried in the executable's own file name: a
// renamed copy such as setup_4711_x.exe reports 4711.

#include <string>
#include <string_view>

namespace norvo::app {

// The text between the first two underscores of the file name, or "0" when
// the name has no such pair or the part from the first underscore on is five
// characters or shorter.
std::string applicationIdFromPath(std::string_view path);

} // namespace norvo::app
