#include "os/Console.h"

#include <windows.h>

#include <cstdio>

namespace norvo::os {

namespace {

// A handle the C runtime already writes through: a file or pipe the caller redirected to.
bool redirected(DWORD which) {
    const HANDLE handle = GetStdHandle(which);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

} // namespace

void useParentConsole() {
    const bool outRedirected = redirected(STD_OUTPUT_HANDLE);
    const bool errRedirected = redirected(STD_ERROR_HANDLE);
    if (outRedirected && errRedirected) {
        return;
    }
    // Fails without a parent console (a double click, Explorer): nothing to write to then.
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) {
        return;
    }
    if (!outRedirected) {
        std::FILE* ignored = std::freopen("CONOUT$", "w", stdout);
        static_cast<void>(ignored);
    }
    if (!errRedirected) {
        std::FILE* ignored = std::freopen("CONOUT$", "w", stderr);
        static_cast<void>(ignored);
    }
}

} // namespace norvo::os
