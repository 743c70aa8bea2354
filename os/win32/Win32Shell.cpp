/*
 * Creates the process's one Shell on first use, never deletes it, and hands URLs to ShellExecuteA,
 * whose handle-typed result is really a status number.
 */
#include "os/win32/Win32Shell.h"

#include <windows.h>

#include <shellapi.h>

namespace norvo::os {

Shell& Shell::instance() {
    static Shell* const sShell = new win32::Win32Shell();
    return *sShell;
}

namespace win32 {

bool Win32Shell::openUrl(const std::string& url) {
    const HINSTANCE result = ShellExecuteA(nullptr, "open", url.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    // Values above 32 mean success.
    return reinterpret_cast<INT_PTR>(result) > 32;
}

} // namespace win32
} // namespace norvo::os
