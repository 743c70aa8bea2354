#pragma once
// user32 windows, classes, display modes and message boxes.

#include "os/Windowing.h"

namespace norvo::os::win32 {

class Win32Windowing final : public Windowing {
public:
    ClassRegistration registerClass(const char* name, std::uint32_t classStyle) override;
    bool unregisterClass(const char* name) override;
    bool adjustWindowRect(WindowRect& rect, std::uint32_t style, std::uint32_t exStyle) override;
    WindowHandle createWindow(const char* className, const char* caption, std::uint32_t style,
                              std::uint32_t exStyle, std::int32_t x, std::int32_t y, std::int32_t width,
                              std::int32_t height) override;
    bool isWindow(WindowHandle window) override;
    bool destroyWindow(WindowHandle window) override;
    bool changeDisplayMode(const DisplayModeRequest& mode) override;
    void restoreDisplayMode() override;
    MessageBoxAnswer messageBox(const char* text, const char* caption, std::uint32_t type) override;
    void showCursor(bool show) override;
    bool showWindow(WindowHandle window) override;
    bool setWindowCaption(WindowHandle window, const char* caption) override;
    bool getClientSize(WindowHandle window, std::int32_t& width, std::int32_t& height) override;
    void pollEvents(WindowHandle window, std::vector<WindowEvent>& events) override;
    // A Windows desktop has no connection that could break.
    bool displayLost() override { return false; }
    std::uint32_t currentThreadId() override;
};

} // namespace norvo::os::win32
