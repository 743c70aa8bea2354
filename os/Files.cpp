/*
 * Builds path text with a separator fixed at compile time, without consulting the disk.
 */
#include "os/Files.h"

namespace norvo::os {

char Files::separator() {
#if defined(_WIN32)
    return '\\';
#else
    return '/';
#endif
}

std::string Files::join(std::string_view folder, std::string_view name) {
    std::string joined(folder);
    if (!joined.empty()) {
        const char last = joined.back();
#if defined(_WIN32)
        // A longer folder ending in ':' is no bare drive and gets a separator.
        const bool ends = last == '\\' || last == '/' || (last == ':' && joined.size() == 2);
#else
        const bool ends = last == '/';
#endif
        if (!ends) {
            joined += separator();
        }
    }
    joined += name;
    return joined;
}

} // namespace norvo::os
