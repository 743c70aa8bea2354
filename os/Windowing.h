#pragma once
// Windows, window classes, display modes and message boxes as the renderer
// needs them. Styles and message-box types carry the Win32 values, so the
// renderer states its choices once for every backend; the Linux backend maps
// what has a meaning for X and ignores the rest.

#include <cstdint>
#include <vector>

namespace norvo::os {

// Opaque to everything outside the backend.
struct WindowObject;
using WindowHandle = WindowObject*;

struct WindowRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

// Class styles.
inline constexpr std::uint32_t kClassVRedraw = 0x0001;
inline constexpr std::uint32_t kClassHRedraw = 0x0002;
inline constexpr std::uint32_t kClassDoubleClicks = 0x0008;
inline constexpr std::uint32_t kClassOwnDC = 0x0020;

// Window styles.
inline constexpr std::uint32_t kStyleOverlappedWindow = 0x00CF0000;
inline constexpr std::uint32_t kStylePopup = 0x80000000;
inline constexpr std::uint32_t kStyleClipSiblings = 0x04000000;
inline constexpr std::uint32_t kStyleClipChildren = 0x02000000;
inline constexpr std::uint32_t kExStyleAppWindow = 0x00040000;
inline constexpr std::uint32_t kExStyleWindowEdge = 0x00000100;

// Message-box types and answers.
inline constexpr std::uint32_t kMessageBoxOk = 0x00;
inline constexpr std::uint32_t kMessageBoxYesNo = 0x04;
inline constexpr std::uint32_t kMessageBoxIconError = 0x10;
inline constexpr std::uint32_t kMessageBoxIconExclamation = 0x30;
enum class MessageBoxAnswer : std::int32_t { None = 0, Ok = 1, Cancel = 2, Yes = 6, No = 7 };

enum class ClassRegistration { Registered, AlreadyExists, Failed };

// What a window the user sees reports (norvo-view --window). Pointer
// positions are client coordinates, origin at the top left.
enum class WindowEventType : std::uint8_t { Close, Resize, PointerDown, PointerUp, PointerMove, Wheel, Key };
enum class PointerButton : std::uint8_t { Unknown, Left, Middle, Right };

// Keys: letters as their lower-case ASCII code, digits and '+', '-', '='
// as themselves; the rest below.
inline constexpr std::uint32_t kKeyEscape = 0x1B;
inline constexpr std::uint32_t kKeyLeft = 0x100;
inline constexpr std::uint32_t kKeyRight = 0x101;
inline constexpr std::uint32_t kKeyUp = 0x102;
inline constexpr std::uint32_t kKeyDown = 0x103;
inline constexpr std::uint32_t kKeyHome = 0x104;
inline constexpr std::uint32_t kKeyPageUp = 0x105;
inline constexpr std::uint32_t kKeyPageDown = 0x106;

struct WindowEvent {
    WindowEventType type = WindowEventType::Close;
    // Pointer position (button, move, wheel) or the new client size (resize).
    std::int32_t x = 0;
    std::int32_t y = 0;
    PointerButton button = PointerButton::Unknown;
    // Wheel steps: positive away from the user.
    std::int32_t wheelSteps = 0;
    std::uint32_t key = 0;
};

struct DisplayModeRequest {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t bitsPerPixel = 0;
};

class Windowing {
public:
    virtual ~Windowing() = default;

    // Classes use the system's default window procedure, logo icon and arrow cursor.
    virtual ClassRegistration registerClass(const char* name, std::uint32_t classStyle) = 0;
    virtual bool unregisterClass(const char* name) = 0;

    // Grows a client rectangle to the window rectangle for the styles (no menu).
    virtual bool adjustWindowRect(WindowRect& rect, std::uint32_t style, std::uint32_t exStyle) = 0;
    // A hidden top-level window; null on failure.
    virtual WindowHandle createWindow(const char* className, const char* caption, std::uint32_t style,
                                      std::uint32_t exStyle, std::int32_t x, std::int32_t y, std::int32_t width,
                                      std::int32_t height) = 0;
    virtual bool isWindow(WindowHandle window) = 0;
    virtual bool destroyWindow(WindowHandle window) = 0;

    // Switches the display for a fullscreen window; true when the system reports success.
    virtual bool changeDisplayMode(const DisplayModeRequest& mode) = 0;
    // Back to the mode stored in the system's settings.
    virtual void restoreDisplayMode() = 0;

    // No owner window.
    virtual MessageBoxAnswer messageBox(const char* text, const char* caption, std::uint32_t type) = 0;
    virtual void showCursor(bool show) = 0;

    // Shows a window and starts its events; the renderer's own windows stay
    // hidden unless an application asks for this.
    virtual bool showWindow(WindowHandle window) = 0;
    virtual bool setWindowCaption(WindowHandle window, const char* caption) = 0;
    // The client area's size as the system has it now.
    virtual bool getClientSize(WindowHandle window, std::int32_t& width, std::int32_t& height) = 0;
    // Appends what happened to a shown window since the last call; never
    // waits. Closing asks (a Close event): the window stays until destroyed.
    virtual void pollEvents(WindowHandle window, std::vector<WindowEvent>& events) = 0;

    // True once the connection to the display server broke: whatever was
    // created on it is gone, and a renderer set up across it cannot work.
    virtual bool displayLost() = 0;

    // The calling thread's system id.
    virtual std::uint32_t currentThreadId() = 0;

    // The build's backend.
    static Windowing& instance();
};

} // namespace norvo::os
