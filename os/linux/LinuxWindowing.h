#pragma once
// Xlib windows for the renderer: unmapped, WM_CLASS is the class name and
// the title the caption. Window classes exist only inside the process, as
// X has none; display modes go through XRandR.

#include "os/Windowing.h"

#include <X11/Xlib.h>
#include <GL/glx.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace norvo::os {

// Device context of a window or of the whole display (window null).
struct DeviceContextObject {
    WindowObject* window = nullptr;
};

// A window as the Linux backend keeps it. Setting a pixel format creates the
// X window again with the format's visual, since X fixes it at creation.
struct WindowObject {
    ::Window xwindow = 0;
    ::Colormap colormap = 0;
    std::string className;
    std::string caption;
    std::int32_t width = 0;
    std::int32_t height = 0;
    int pixelFormat = 0;
    // Mapped and taking input (showWindow).
    bool shown = false;
    GLXFBConfig fbconfig = nullptr;
    DeviceContextObject dc;
};

namespace linux_backend {

// Creates the X window of a window object with the given visual (default
// visual when null) and names it; false when the server refused.
bool createXWindow(WindowObject& window, XVisualInfo* visual);
void destroyXWindow(WindowObject& window);

class LinuxWindowing final : public Windowing {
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
    bool displayLost() override;
    std::uint32_t currentThreadId() override;

private:
    // Class name to the number of its live windows.
    std::map<std::string, int> mClasses;
    std::set<WindowHandle> mWindows;
    bool mModeChanged = false;
    int mSavedSizeIndex = 0;
    std::uint16_t mSavedRotation = 0;
};

} // namespace linux_backend
} // namespace norvo::os
