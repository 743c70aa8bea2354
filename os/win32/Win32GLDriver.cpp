/*
 * Drives OpenGL on Windows: finds functions, sets pixel formats, creates and switches contexts,
 * swaps buffers and handles gamma ramps. The renderer's opaque handles are cast to Win32 handles
 * and passed on, either to gdi32 and user32 or to WGL functions fetched by name from opengl32.
 * Those WGL pointers are looked up once, shared by all calls, and tested for null before use. A
 * device context needs its pixel format before a GL context can be created on it, and that context
 * must be current before extension functions are looked up.
 */
#include "os/win32/Win32GLDriver.h"

#include "os/win32/Win32Library.h"

#include <windows.h>

#include <cstring>

namespace norvo::os {

// Created on first use and never deleted, so GL cleanup late in the program's exit can still reach
// it.
GLDriver& GLDriver::instance() {
    static GLDriver* const sDriver = new win32::Win32GLDriver();
    return *sDriver;
}

namespace win32 {

namespace {

// The strings fill the fields by position, so their order has to follow WindowSystemNames.
const WindowSystemNames kNames{
    "WGL_EXT_swap_control",    "WGL_ARB_pixel_format", "wglGetExtensionsStringARB",
    "wglChoosePixelFormatARB", "wglSwapIntervalEXT",   "wglGetSwapIntervalEXT",
};

// opengl32 is loaded at run time, never imported: a system without it must
// still start the program. gdi32's pixel-format and swap calls load it too.
const Win32Library& openGLLibrary() {
    static const Win32Library sLibrary("opengl32.dll",
                                       {"wglCreateContext", "wglDeleteContext", "wglMakeCurrent", "wglGetProcAddress"});
    return sLibrary;
}

// The WGL entry points the driver calls itself; all null without opengl32.
struct WglEntryPoints {
    HGLRC(WINAPI* createContext)(HDC);
    BOOL(WINAPI* deleteContext)(HGLRC);
    BOOL(WINAPI* makeCurrent)(HDC, HGLRC);
    PROC(WINAPI* getProcAddress)(LPCSTR);
};

// The pointers are looked up on the first call and never refreshed, so one that is null then stays
// null for the process. They are listed in the order of the struct's fields; decltype ties each
// cast to its field's type.
const WglEntryPoints& wgl() {
    static const WglEntryPoints sEntries{
        openGLLibrary().function<decltype(WglEntryPoints::createContext)>("wglCreateContext"),
        openGLLibrary().function<decltype(WglEntryPoints::deleteContext)>("wglDeleteContext"),
        openGLLibrary().function<decltype(WglEntryPoints::makeCurrent)>("wglMakeCurrent"),
        openGLLibrary().function<decltype(WglEntryPoints::getProcAddress)>("wglGetProcAddress"),
    };
    return sEntries;
}

HDC hdcOf(DeviceContext dc) {
    return reinterpret_cast<HDC>(dc);
}

// Copies field by field, so the renderer's struct need not share the Win32 layout. Size and
// version come from the caller too; Windows expects 40 and 1 there.
PIXELFORMATDESCRIPTOR toWin32(const PixelFormatDescriptor& in) {
    static_assert(sizeof(PIXELFORMATDESCRIPTOR) == 40);
    PIXELFORMATDESCRIPTOR out{};
    out.nSize = in.size;
    out.nVersion = in.version;
    out.dwFlags = in.flags;
    out.iPixelType = in.pixelType;
    out.cColorBits = in.colorBits;
    out.cRedBits = in.redBits;
    out.cRedShift = in.redShift;
    out.cGreenBits = in.greenBits;
    out.cGreenShift = in.greenShift;
    out.cBlueBits = in.blueBits;
    out.cBlueShift = in.blueShift;
    out.cAlphaBits = in.alphaBits;
    out.cAlphaShift = in.alphaShift;
    out.cAccumBits = in.accumBits;
    out.cAccumRedBits = in.accumRedBits;
    out.cAccumGreenBits = in.accumGreenBits;
    out.cAccumBlueBits = in.accumBlueBits;
    out.cAccumAlphaBits = in.accumAlphaBits;
    out.cDepthBits = in.depthBits;
    out.cStencilBits = in.stencilBits;
    out.cAuxBuffers = in.auxBuffers;
    out.iLayerType = in.layerType;
    out.bReserved = in.reserved;
    out.dwLayerMask = in.layerMask;
    out.dwVisibleMask = in.visibleMask;
    out.dwDamageMask = in.damageMask;
    return out;
}

// The reverse of toWin32. A field added to one of the two must be added to the other, or it is
// lost on the way.
PixelFormatDescriptor fromWin32(const PIXELFORMATDESCRIPTOR& in) {
    PixelFormatDescriptor out;
    out.size = in.nSize;
    out.version = in.nVersion;
    out.flags = in.dwFlags;
    out.pixelType = in.iPixelType;
    out.colorBits = in.cColorBits;
    out.redBits = in.cRedBits;
    out.redShift = in.cRedShift;
    out.greenBits = in.cGreenBits;
    out.greenShift = in.cGreenShift;
    out.blueBits = in.cBlueBits;
    out.blueShift = in.cBlueShift;
    out.alphaBits = in.cAlphaBits;
    out.alphaShift = in.cAlphaShift;
    out.accumBits = in.cAccumBits;
    out.accumRedBits = in.cAccumRedBits;
    out.accumGreenBits = in.cAccumGreenBits;
    out.accumBlueBits = in.cAccumBlueBits;
    out.accumAlphaBits = in.cAccumAlphaBits;
    out.depthBits = in.cDepthBits;
    out.stencilBits = in.cStencilBits;
    out.auxBuffers = in.cAuxBuffers;
    out.layerType = in.iLayerType;
    out.reserved = in.bReserved;
    out.layerMask = in.dwLayerMask;
    out.visibleMask = in.dwVisibleMask;
    out.damageMask = in.dwDamageMask;
    return out;
}

} // namespace

// Sets the flag that coreProcAddress tests. Until this has run, that method answers null even
// where opengl32 is present, while the WGL calls do not look at the flag.
bool Win32GLDriver::loadLibrary() {
    mLoaded = openGLLibrary().loaded();
    return mLoaded;
}

std::string Win32GLDriver::libraryError() {
    return openGLLibrary().error();
}

// Looks among the exports of opengl32 itself. The core functions of OpenGL 1.1 have to come from
// here, since wglGetProcAddress is meant for extensions and later versions.
void* Win32GLDriver::coreProcAddress(const char* name) {
    return mLoaded ? openGLLibrary().symbol(name) : nullptr;
}

// Needs a current context on the calling thread; without one WGL finds nothing.
void* Win32GLDriver::procAddress(const char* name) {
    if (wgl().getProcAddress == nullptr) {
        return nullptr;
    }
    void* entry = reinterpret_cast<void*>(wgl().getProcAddress(name));
    // Some drivers answer a missing name with a small number instead of null.
    const auto value = reinterpret_cast<std::intptr_t>(entry);
    // The signed cast makes a pointer with all bits set compare equal to -1.
    if (value == 1 || value == 2 || value == 3 || value == -1) {
        return nullptr;
    }
    return entry;
}

const WindowSystemNames& Win32GLDriver::windowSystemNames() const {
    return kNames;
}

void* Win32GLDriver::windowSystemProcAddress(const char* name) {
    // The WGL functions have the renderer's shape already: on x86-64 there is
    // one calling convention and HDC is the opaque device context.
    return procAddress(name);
}

DeviceContext Win32GLDriver::getDC(WindowHandle window) {
    return reinterpret_cast<DeviceContext>(GetDC(reinterpret_cast<HWND>(window)));
}

// ReleaseDC answers 1 when the context was released and 0 when not. The window must be the one the
// context was got for.
bool Win32GLDriver::releaseDC(WindowHandle window, DeviceContext dc) {
    return ReleaseDC(reinterpret_cast<HWND>(window), hdcOf(dc)) == 1;
}

// A null window means the whole screen; releaseDesktopDC passes the same null back.
DeviceContext Win32GLDriver::getDesktopDC() {
    return reinterpret_cast<DeviceContext>(GetDC(nullptr));
}

bool Win32GLDriver::releaseDesktopDC(DeviceContext dc) {
    return ReleaseDC(nullptr, hdcOf(dc)) == 1;
}

// Gives the index of the nearest format, counted from 1, or 0 on failure. The match can differ
// from the request, so describePixelFormat is the way to see what was chosen.
int Win32GLDriver::choosePixelFormat(DeviceContext dc, const PixelFormatDescriptor& descriptor) {
    const PIXELFORMATDESCRIPTOR pfd = toWin32(descriptor);
    return ChoosePixelFormat(hdcOf(dc), &pfd);
}

int Win32GLDriver::getPixelFormat(DeviceContext dc) {
    return GetPixelFormat(hdcOf(dc));
}

// The return value is the highest format index of the device context, not a mere success flag: 120
// means that formats 1 to 120 can be described. On 0 the descriptor is left as it was.
int Win32GLDriver::describePixelFormat(DeviceContext dc, int format, PixelFormatDescriptor& descriptor) {
    PIXELFORMATDESCRIPTOR pfd{};
    const int count = DescribePixelFormat(hdcOf(dc), format, sizeof pfd, &pfd);
    if (count != 0) {
        descriptor = fromWin32(pfd);
    }
    return count;
}

// The index alone selects the format. Windows lets a window's pixel format be set only once, so
// another choice needs a new window.
bool Win32GLDriver::setPixelFormat(DeviceContext dc, int format, const PixelFormatDescriptor& descriptor) {
    const PIXELFORMATDESCRIPTOR pfd = toWin32(descriptor);
    return SetPixelFormat(hdcOf(dc), format, &pfd) != 0;
}

GLContext Win32GLDriver::createContext(DeviceContext dc) {
    if (wgl().createContext == nullptr) {
        // Sets an error code by hand, as no system call has failed here, so that lastError
        // explains the null just as it does after a failed wglCreateContext.
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<GLContext>(wgl().createContext(hdcOf(dc)));
}

bool Win32GLDriver::deleteContext(GLContext context) {
    return wgl().deleteContext != nullptr && wgl().deleteContext(reinterpret_cast<HGLRC>(context)) != 0;
}

// A null context makes the thread's current one no longer current.
bool Win32GLDriver::makeCurrent(DeviceContext dc, GLContext context) {
    return wgl().makeCurrent != nullptr && wgl().makeCurrent(hdcOf(dc), reinterpret_cast<HGLRC>(context)) != 0;
}

bool Win32GLDriver::swapBuffers(DeviceContext dc) {
    return SwapBuffers(hdcOf(dc)) != 0;
}

bool Win32GLDriver::getGammaRamp(DeviceContext dc, GammaRamp& ramp) {
    // The system call writes 1536 bytes through an untyped pointer, so a GammaRamp of another size
    // would be overrun or misread.
    static_assert(sizeof(GammaRamp) == 3 * 256 * sizeof(WORD));
    return GetDeviceGammaRamp(hdcOf(dc), &ramp) != 0;
}

bool Win32GLDriver::setGammaRamp(DeviceContext dc, const GammaRamp& ramp) {
    // The system call takes a pointer to non-const data, so it gets a copy and the caller's ramp
    // stays const.
    GammaRamp copy = ramp;
    return SetDeviceGammaRamp(hdcOf(dc), &copy) == TRUE;
}

// The code is kept per thread and later Win32 calls may overwrite it, so read it straight after
// the call that failed.
std::uint32_t Win32GLDriver::lastError() {
    return GetLastError();
}

void Win32GLDriver::setLastError(std::uint32_t code) {
    SetLastError(code);
}

std::string Win32GLDriver::errorText(std::uint32_t code) {
    return systemErrorText(code);
}

} // namespace win32
} // namespace norvo::os
