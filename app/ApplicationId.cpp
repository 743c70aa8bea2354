/*
 * Cuts a path down to its file name and takes the text between that name's first two underscores.
 */
#include "app/ApplicationId.h"

namespace norvo::app {

std::string applicationIdFromPath(std::string_view path) {
    const auto separator = path.find_last_of("/\\");
    const std::string_view fileName = separator == std::string_view::npos ? path : path.substr(separator + 1);
    const auto first = fileName.find('_');
    if (first == std::string_view::npos || fileName.size() - first <= 5) {
        return "0";
    }
    const auto second = fileName.find('_', first + 1);
    if (second == std::string_view::npos) {
        return "0";
    }
    // Two underscores side by side give an empty string, not "0": a__bcdef.exe arrives here with a
    // length of zero.
    return std::string(fileName.substr(first + 1, second - first - 1));
}

} // namespace norvo::app
