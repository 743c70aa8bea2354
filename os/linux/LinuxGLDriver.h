#pragma once
// libGL and GLX for the renderer: fbconfigs stand in for pixel formats (a
// format is the 1-based index in the screen's fbconfig list), GLX contexts
// for WGL ones, and XRandR CRTC gamma for the device gamma ramp.

#include "os/GLDriver.h"

namespace norvo::os::linux_backend {

class LinuxGLDriver final : public GLDriver {
public:
    bool loadLibrary() override;
    std::string libraryError() override;
    void* coreProcAddress(const char* name) override;
    void* procAddress(const char* name) override;
    const WindowSystemNames& windowSystemNames() const override;
    void* windowSystemProcAddress(const char* name) override;
    // glXChooseFBConfig needs a display, no context and no window.
    bool chooserNeedsContext() const override { return false; }

    DeviceContext getDC(WindowHandle window) override;
    bool releaseDC(WindowHandle window, DeviceContext dc) override;
    DeviceContext getDesktopDC() override;
    bool releaseDesktopDC(DeviceContext dc) override;

    int choosePixelFormat(DeviceContext dc, const PixelFormatDescriptor& descriptor) override;
    int getPixelFormat(DeviceContext dc) override;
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
    void* mLibrary = nullptr;
    std::string mLibraryError;
};

// A CRTC's gamma reply of size entries per channel, resampled to 256 entries;
// false for an empty reply.
bool rampFromCrtcGamma(const std::uint16_t* red, const std::uint16_t* green, const std::uint16_t* blue, int size,
                       GammaRamp& ramp);

} // namespace norvo::os::linux_backend
