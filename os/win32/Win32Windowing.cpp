#include "os/win32/Win32Windowing.h"

#include <windows.h>
#include <windowsx.h>

#include <map>
#include <utility>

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

// A shown window's own procedure, put in front of the class's default one:
// it queues what the user does for pollEvents and keeps a close request
// from destroying the window under the renderer.
struct ShownWindow {
    WNDPROC previous = nullptr;
    std::vector<WindowEvent> queue;
};

std::map<HWND, ShownWindow>& shownWindows() {
    static std::map<HWND, ShownWindow> sShown;
    return sShown;
}

PointerButton buttonOf(UINT message) {
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
        return PointerButton::Left;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
        return PointerButton::Middle;
    default:
        return PointerButton::Right;
    }
}

std::uint32_t keyOf(WPARAM virtualKey) {
    switch (virtualKey) {
    case VK_ESCAPE:
        return kKeyEscape;
    case VK_LEFT:
        return kKeyLeft;
    case VK_RIGHT:
        return kKeyRight;
    case VK_UP:
        return kKeyUp;
    case VK_DOWN:
        return kKeyDown;
    case VK_HOME:
        return kKeyHome;
    case VK_PRIOR:
        return kKeyPageUp;
    case VK_NEXT:
        return kKeyPageDown;
    case VK_ADD:
    case VK_OEM_PLUS:
        return '+';
    case VK_SUBTRACT:
    case VK_OEM_MINUS:
        return '-';
    default:
        break;
    }
    if ((virtualKey >= 'A' && virtualKey <= 'Z')) {
        return static_cast<std::uint32_t>(virtualKey - 'A' + 'a');
    }
    if (virtualKey >= '0' && virtualKey <= '9') {
        return static_cast<std::uint32_t>(virtualKey);
    }
    return 0;
}

LRESULT CALLBACK shownWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto& shown = shownWindows();
    const auto it = shown.find(hwnd);
    if (it == shown.end()) {
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
    ShownWindow& window = it->second;
    WindowEvent event;
    switch (message) {
    case WM_CLOSE:
        event.type = WindowEventType::Close;
        window.queue.push_back(event);
        return 0;
    case WM_SIZE:
        event.type = WindowEventType::Resize;
        event.x = LOWORD(lParam);
        event.y = HIWORD(lParam);
        window.queue.push_back(event);
        break;
    case WM_LBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_MBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MOUSEMOVE:
        if (message == WM_MOUSEMOVE) {
            event.type = WindowEventType::PointerMove;
        } else if (message == WM_LBUTTONDOWN || message == WM_MBUTTONDOWN || message == WM_RBUTTONDOWN) {
            // Keeps a drag that leaves the window reporting to it.
            SetCapture(hwnd);
            event.type = WindowEventType::PointerDown;
            event.button = buttonOf(message);
        } else {
            ReleaseCapture();
            event.type = WindowEventType::PointerUp;
            event.button = buttonOf(message);
        }
        event.x = GET_X_LPARAM(lParam);
        event.y = GET_Y_LPARAM(lParam);
        window.queue.push_back(event);
        return 0;
    case WM_MOUSEWHEEL: {
        POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ScreenToClient(hwnd, &point);
        event.type = WindowEventType::Wheel;
        event.x = point.x;
        event.y = point.y;
        event.wheelSteps = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
        if (event.wheelSteps != 0) {
            window.queue.push_back(event);
        }
        return 0;
    }
    case WM_KEYDOWN:
        event.type = WindowEventType::Key;
        event.key = keyOf(wParam);
        if (event.key != 0) {
            window.queue.push_back(event);
        }
        return 0;
    case WM_NCDESTROY: {
        const WNDPROC previous = window.previous;
        shown.erase(it);
        return CallWindowProcA(previous, hwnd, message, wParam, lParam);
    }
    default:
        break;
    }
    return CallWindowProcA(window.previous, hwnd, message, wParam, lParam);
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

bool Win32Windowing::showWindow(WindowHandle window) {
    const HWND hwnd = hwndOf(window);
    if (!isWindow(window)) {
        return false;
    }
    auto& shown = shownWindows();
    if (shown.count(hwnd) == 0) {
        const auto previous = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(hwnd, GWLP_WNDPROC));
        shown[hwnd].previous = previous;
        SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&shownWindowProc));
    }
    ShowWindow(hwnd, SW_SHOWNORMAL);
    UpdateWindow(hwnd);
    SetForegroundWindow(hwnd);
    return true;
}

bool Win32Windowing::setWindowCaption(WindowHandle window, const char* caption) {
    return SetWindowTextA(hwndOf(window), caption != nullptr ? caption : "") != 0;
}

bool Win32Windowing::getClientSize(WindowHandle window, std::int32_t& width, std::int32_t& height) {
    RECT client{};
    if (GetClientRect(hwndOf(window), &client) == 0) {
        return false;
    }
    width = client.right - client.left;
    height = client.bottom - client.top;
    return true;
}

void Win32Windowing::pollEvents(WindowHandle window, std::vector<WindowEvent>& events) {
    MSG message{};
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE) != 0) {
        if (message.message == WM_QUIT) {
            events.push_back(WindowEvent{WindowEventType::Close});
            continue;
        }
        DispatchMessageA(&message);
    }
    auto& shown = shownWindows();
    const auto it = shown.find(hwndOf(window));
    if (it == shown.end()) {
        // Destroyed from outside (or never shown): nothing more will come.
        if (!isWindow(window)) {
            events.push_back(WindowEvent{WindowEventType::Close});
        }
        return;
    }
    events.insert(events.end(), it->second.queue.begin(), it->second.queue.end());
    it->second.queue.clear();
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
