/*
 * Maps the engine's windowing calls onto user32: register a class, work out the outer size, create
 * the window, and later destroy it and unregister the class. Handles pass through as opaque casts,
 * and no window list or display state is kept here, so the order of calls and the clean-up rest
 * with the caller. Classes and windows are tied to the module of the executable.
 */
#include "os/win32/Win32Windowing.h"

#include <windows.h>

namespace norvo::os {

Windowing& Windowing::instance() {
    static Windowing* const sWindowing = new win32::Win32Windowing();
    return *sWindowing;
}

namespace win32 {

namespace {

HWND hwndOf(WindowHandle window) {
    return reinterpret_cast<HWND>(window);
}

HINSTANCE processModule() {
    return GetModuleHandleA(nullptr);
}

} // namespace

ClassRegistration Win32Windowing::registerClass(const char* name, std::uint32_t classStyle) {
    WNDCLASSA windowClass{};
    windowClass.style = classStyle;
    // Windows of this class give every message the default handling unless their procedure is
    // replaced after creation.
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = processModule();
    windowClass.hIcon = LoadIconA(nullptr, IDI_WINLOGO);
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.lpszClassName = name;
    if (RegisterClassA(&windowClass) != 0) {
        return ClassRegistration::Registered;
    }
    // The error code must be read before any other system call can overwrite it. An existing class
    // is told apart from a failure because windows can still be created from it.
    return GetLastError() == ERROR_CLASS_ALREADY_EXISTS ? ClassRegistration::AlreadyExists
                                                        : ClassRegistration::Failed;
}

bool Win32Windowing::unregisterClass(const char* name) {
    return UnregisterClassA(name, processModule()) != 0;
}

bool Win32Windowing::adjustWindowRect(WindowRect& rect, std::uint32_t style, std::uint32_t exStyle) {
    // The client area goes in and the outer rectangle comes out. For a framed window, 0,0,800,600
    // returns with a negative left and top and a right and bottom beyond 800 and 600. FALSE means
    // that no menu bar is counted.
    RECT adjusted{rect.left, rect.top, rect.right, rect.bottom};
    if (AdjustWindowRectEx(&adjusted, style, FALSE, exStyle) == 0) {
        return false;
    }
    rect = WindowRect{adjusted.left, adjusted.top, adjusted.right, adjusted.bottom};
    return true;
}

WindowHandle Win32Windowing::createWindow(const char* className, const char* caption, std::uint32_t style,
                                          std::uint32_t exStyle, std::int32_t x, std::int32_t y, std::int32_t width,
                                          std::int32_t height) {
    const HWND window = CreateWindowExA(exStyle, className, caption, style, x, y, width, height, nullptr, nullptr,
                                        processModule(), nullptr);
    // Null when the window could not be created.
    return reinterpret_cast<WindowHandle>(window);
}

bool Win32Windowing::isWindow(WindowHandle window) {
    WINDOWINFO info{};
    info.cbSize = sizeof info;
    // The query fails for a handle that names no existing window, and that failure is the answer
    // wanted here.
    return window != nullptr && GetWindowInfo(hwndOf(window), &info) != 0;
}

bool Win32Windowing::destroyWindow(WindowHandle window) {
    return DestroyWindow(hwndOf(window)) != 0;
}

bool Win32Windowing::changeDisplayMode(const DisplayModeRequest& mode) {
    DEVMODEA settings{};
    settings.dmSize = sizeof settings;
    settings.dmPelsWidth = mode.width;
    settings.dmPelsHeight = mode.height;
    settings.dmBitsPerPel = mode.bitsPerPixel;
    // Only the members named here are applied; the refresh rate is left out, so the system chooses
    // it.
    settings.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL;
    // CDS_FULLSCREEN makes the change temporary: the mode stored in the registry stays as it was,
    // and restoreDisplayMode relies on that.
    return ChangeDisplaySettingsA(&settings, CDS_FULLSCREEN) == DISP_CHANGE_SUCCESSFUL;
}

void Win32Windowing::restoreDisplayMode() {
    // A null mode with no flags returns to the mode stored in the registry.
    ChangeDisplaySettingsA(nullptr, 0);
}

MessageBoxAnswer Win32Windowing::messageBox(const char* text, const char* caption, std::uint32_t type) {
    return static_cast<MessageBoxAnswer>(MessageBoxA(nullptr, text, caption, type));
}

void Win32Windowing::showCursor(bool show) {
    // The system keeps a display count rather than a flag: two hides need two shows before the
    // cursor is visible again.
    ShowCursor(show ? TRUE : FALSE);
}

std::uint32_t Win32Windowing::currentThreadId() {
    return static_cast<std::uint32_t>(GetCurrentThreadId());
}

} // namespace win32
} // namespace norvo::os
