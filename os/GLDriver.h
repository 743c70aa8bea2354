#pragma once
// The OpenGL driver as the renderer needs it: the system library and its
// core symbols, device contexts, pixel formats, contexts, buffer swaps, gamma
// ramps and extension entry points. Window-system extension functions are
// handed out in one shape on every backend (the WGL one, minus OS types), so
// the renderer calls them the same way everywhere.

#include "os/GLU.h"
#include "os/Windowing.h"

#include <cstdint>
#include <string>

namespace norvo::os {

struct DeviceContextObject;
using DeviceContext = DeviceContextObject*;
struct GLContextObject;
using GLContext = GLContextObject*;

// Field for field the Win32 PIXELFORMATDESCRIPTOR.
struct PixelFormatDescriptor {
    std::uint16_t size = 40;
    std::uint16_t version = 1;
    std::uint32_t flags = 0;
    std::uint8_t pixelType = 0;
    std::uint8_t colorBits = 0;
    std::uint8_t redBits = 0;
    std::uint8_t redShift = 0;
    std::uint8_t greenBits = 0;
    std::uint8_t greenShift = 0;
    std::uint8_t blueBits = 0;
    std::uint8_t blueShift = 0;
    std::uint8_t alphaBits = 0;
    std::uint8_t alphaShift = 0;
    std::uint8_t accumBits = 0;
    std::uint8_t accumRedBits = 0;
    std::uint8_t accumGreenBits = 0;
    std::uint8_t accumBlueBits = 0;
    std::uint8_t accumAlphaBits = 0;
    std::uint8_t depthBits = 0;
    std::uint8_t stencilBits = 0;
    std::uint8_t auxBuffers = 0;
    std::uint8_t layerType = 0;
    std::uint8_t reserved = 0;
    std::uint32_t layerMask = 0;
    std::uint32_t visibleMask = 0;
    std::uint32_t damageMask = 0;

    friend bool operator==(const PixelFormatDescriptor&, const PixelFormatDescriptor&) = default;
};

inline constexpr std::uint32_t kPfdDoubleBuffer = 0x01;
inline constexpr std::uint32_t kPfdDrawToWindow = 0x04;
inline constexpr std::uint32_t kPfdSupportOpenGL = 0x20;
inline constexpr std::uint8_t kPfdTypeRgba = 0;

// 256 entries per channel, red, green, blue.
struct GammaRamp {
    std::uint16_t red[256] = {};
    std::uint16_t green[256] = {};
    std::uint16_t blue[256] = {};

    friend bool operator==(const GammaRamp&, const GammaRamp&) = default;
};

// Window-system entry points, as windowSystemProcAddress hands them out.
using ExtensionsStringProc = const char* (*)(DeviceContext dc);
using ChoosePixelFormatProc = int (*)(DeviceContext dc, const int* intAttributes, const float* floatAttributes,
                                      unsigned maxFormats, int* formats, unsigned* formatCount);
using SwapIntervalProc = int (*)(int interval);
using GetSwapIntervalProc = int (*)();

// Names of the window-system features on this backend.
struct WindowSystemNames {
    const char* swapControlExtension;  // "WGL_EXT_swap_control"
    const char* pixelFormatExtension;  // "WGL_ARB_pixel_format"
    const char* extensionsStringProc;  // "wglGetExtensionsStringARB"
    const char* choosePixelFormatProc; // "wglChoosePixelFormatARB"
    const char* swapIntervalProc;      // "wglSwapIntervalEXT"
    const char* getSwapIntervalProc;   // "wglGetSwapIntervalEXT"
};

class GLDriver {
public:
    virtual ~GLDriver() = default;

    // Loads the system OpenGL library, kept for the process; true when loaded.
    virtual bool loadLibrary() = 0;
    // Why loadLibrary failed, naming the library; empty while it is loaded.
    virtual std::string libraryError() = 0;
    // An OpenGL 1.1 entry point exported by that library, or null.
    virtual void* coreProcAddress(const char* name) = 0;
    // An extension entry point for the current context, or null.
    virtual void* procAddress(const char* name) = 0;
    virtual const WindowSystemNames& windowSystemNames() const = 0;
    // Looks up one window-system entry point by its name in windowSystemNames().
    virtual void* windowSystemProcAddress(const char* name) = 0;

    // Whether the pixel-format chooser of windowSystemNames() needs a current
    // context (WGL's does, so the renderer makes one on a window of its own).
    // GLX answers from the display's configs, and a context costs the driver
    // milliseconds that the checker's start-up would pay twice.
    virtual bool chooserNeedsContext() const { return true; }

    virtual DeviceContext getDC(WindowHandle window) = 0;
    virtual bool releaseDC(WindowHandle window, DeviceContext dc) = 0;
    // The whole display's device context, for the gamma ramp.
    virtual DeviceContext getDesktopDC() = 0;
    virtual bool releaseDesktopDC(DeviceContext dc) = 0;

    // Pixel formats are 1-based indices; 0 means none.
    virtual int choosePixelFormat(DeviceContext dc, const PixelFormatDescriptor& descriptor) = 0;
    virtual int getPixelFormat(DeviceContext dc) = 0;
    // The largest format index on success, 0 on failure.
    virtual int describePixelFormat(DeviceContext dc, int format, PixelFormatDescriptor& descriptor) = 0;
    virtual bool setPixelFormat(DeviceContext dc, int format, const PixelFormatDescriptor& descriptor) = 0;

    virtual GLContext createContext(DeviceContext dc) = 0;
    virtual bool deleteContext(GLContext context) = 0;
    // Null for both makes no context current.
    virtual bool makeCurrent(DeviceContext dc, GLContext context) = 0;
    virtual bool swapBuffers(DeviceContext dc) = 0;

    virtual bool getGammaRamp(DeviceContext dc, GammaRamp& ramp) = 0;
    virtual bool setGammaRamp(DeviceContext dc, const GammaRamp& ramp) = 0;

    // The calling thread's last system error, 0 for none, and its text.
    virtual std::uint32_t lastError() = 0;
    virtual void setLastError(std::uint32_t code) = 0;
    virtual std::string errorText(std::uint32_t code) = 0;

    // The utility library whose mip-map builders draw into this driver's
    // contexts: the build's GLU backend unless a driver brings its own.
    virtual GLU& glu() { return GLU::instance(); }

    // The build's backend.
    static GLDriver& instance();
};

} // namespace norvo::os
