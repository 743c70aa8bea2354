/*
 * Loads a named DLL from the system folder, checks its exports up front and then hands out entry
 * points by name. The constructor does all the work that can fail and leaves either a module or a
 * text in mError, so symbol() only needs the null test. systemErrorText supplies the readable half
 * of the load message.
 */
#include "os/win32/Win32Library.h"

#include <windows.h>

namespace norvo::os::win32 {

namespace {

// Optional system libraries come from the system folder only: a plain
// LoadLibraryA searches the program's own folder first, so a DLL planted next
// to a downloaded checker would run inside it.
HMODULE loadSystemLibrary(const char* name) {
    char folder[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryA(folder, sizeof folder);
    // On success the result is the length without the terminator; for a buffer that is too small
    // it is the size needed. A result of 260 or more therefore means folder holds no usable path.
    if (length == 0 || length >= sizeof folder) {
        return nullptr;
    }
    std::string path(folder, length);
    path += '\\';
    path += name;
    return LoadLibraryA(path.c_str());
}

} // namespace

Win32Library::Win32Library(const char* name, std::initializer_list<const char*> required) : mName(name) {
    HMODULE module = loadSystemLibrary(name);
    if (module == nullptr) {
        const DWORD code = GetLastError();
        const std::string reason = systemErrorText(code);
        mError = std::string("Unable to load ") + name + ": " + (reason.empty() ? "error " + std::to_string(code) : reason);
        return;
    }
    for (const char* symbolName : required) {
        if (GetProcAddress(module, symbolName) == nullptr) {
            mError = std::string(name) + " lacks " + symbolName;
            FreeLibrary(module);
            return;
        }
    }
    // Set only once every required export was found, so a rejected library looks the same to
    // callers as one that never loaded.
    mModule = reinterpret_cast<void*>(module);
}

void* Win32Library::symbol(const char* symbolName) const {
    if (mModule == nullptr) {
        return nullptr;
    }
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(mModule), symbolName));
}

std::string systemErrorText(unsigned long code) {
    char text[512] = {};
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                                        MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text, sizeof text, nullptr);
    std::string message(text, length);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) {
        message.pop_back();
    }
    return message;
}

} // namespace norvo::os::win32
