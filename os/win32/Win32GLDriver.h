/*
 * Declares the Windows driver behind the GLDriver interface, which hides the Win32 handle types
 * from the renderer. Its one piece of state records whether the library loaded; handles and
 * contexts stay with the caller, who pairs each getDC with releaseDC and each createContext with
 * deleteContext.
 */
#pragma once
// opengl32 with WGL, loaded at run time, and the gdi32 pixel-format, swap
// and gamma calls.

#include "os/GLDriver.h"

namespace norvo::os::win32 {

class Win32GLDriver final : public GLDriver {
public:
    bool loadLibrary() override;
    std::string libraryError() override;
    void* coreProcAddress(const char* name) override;
    void* procAddress(const char* name) override;
    const WindowSystemNames& windowSystemNames() const override;
    void* windowSystemProcAddress(const char* name) override;

    DeviceContext getDC(WindowHandle window) override;
    bool releaseDC(WindowHandle window, DeviceContext dc) override;
    DeviceContext getDesktopDC() override;
    bool releaseDesktopDC(DeviceContext dc) override;

    int choosePixelFormat(DeviceContext dc, const PixelFormatDescriptor& descriptor) override;
    int getPixelFormat(DeviceContext dc) override;
    // Writes the descriptor only when the result is not 0.
    int describePixelFormat(DeviceContext dc, int format, PixelFormatDescriptor& descriptor) override;
    bool setPixelFormat(DeviceContext dc, int format, const PixelFormatDescriptor& descriptor) override;

    GLContext createContext(DeviceContext dc) override;
    bool deleteContext(GLContext context) override;
    bool makeCurrent(DeviceContext dc, GLContext context) override;
    bool swapBuffers(DeviceContext dc) override;

    bool getGammaRamp(DeviceContext dc, GammaRamp& ramp) override;
    bool setGammaRamp(DeviceContext dc, const GammaRamp& ramp) override;

    std::uint32_t lastError() override;
    void setLastError(std::uint32_t code) override;
    std::string errorText(std::uint32_t code) override;

private:
    // Written by loadLibrary and read by coreProcAddress, so loadLibrary has to come first.
    bool mLoaded = false;
};

} // namespace norvo::os::win32
