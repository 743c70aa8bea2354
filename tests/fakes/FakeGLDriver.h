#pragma once
// A scriptable os::GLDriver over a FakeWindowing and a FakeGL: pixel formats,
// contexts, gamma ramps and the window-system functions, with a record of
// every request.

#include "fakes/FakeGL.h"
#include "fakes/FakeGLU.h"
#include "fakes/FakeWindowing.h"
#include "os/GLDriver.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace norvo::fakes {

class FakeGLDriver : public os::GLDriver {
public:
    FakeGLDriver(FakeWindowing& windowing, FakeGL& gl);
    ~FakeGLDriver() override;

    static FakeGLDriver* current();

    bool loadLibrary() override;
    std::string libraryError() override { return mLibraryPresent ? std::string() : mLibraryError; }
    void* coreProcAddress(const char* name) override { return mGL.coreProcAddress(name); }
    void* procAddress(const char* name) override;
    const os::WindowSystemNames& windowSystemNames() const override { return mNames; }
    void* windowSystemProcAddress(const char* name) override;
    bool chooserNeedsContext() const override { return mChooserNeedsContext; }

    os::DeviceContext getDC(os::WindowHandle window) override;
    bool releaseDC(os::WindowHandle window, os::DeviceContext dc) override;
    os::DeviceContext getDesktopDC() override;
    bool releaseDesktopDC(os::DeviceContext dc) override;

    int choosePixelFormat(os::DeviceContext dc, const os::PixelFormatDescriptor& descriptor) override;
    int getPixelFormat(os::DeviceContext dc) override;
    int describePixelFormat(os::DeviceContext dc, int format, os::PixelFormatDescriptor& descriptor) override;
    bool setPixelFormat(os::DeviceContext dc, int format, const os::PixelFormatDescriptor& descriptor) override;

    os::GLContext createContext(os::DeviceContext dc) override;
    bool deleteContext(os::GLContext context) override;
    bool makeCurrent(os::DeviceContext dc, os::GLContext context) override;
    bool swapBuffers(os::DeviceContext dc) override;

    bool getGammaRamp(os::DeviceContext dc, os::GammaRamp& ramp) override;
    bool setGammaRamp(os::DeviceContext dc, const os::GammaRamp& ramp) override;

    std::uint32_t lastError() override { return mLastError; }
    void setLastError(std::uint32_t code) override { mLastError = code; }
    std::string errorText(std::uint32_t code) override;
    // The fake mip-map builder, recording into the FakeGL.
    os::GLU& glu() override { return mGLU; }

    // The class name of the window a device context belongs to ("" for the desktop).
    std::string classOf(os::DeviceContext dc) const;
    os::DeviceContext desktopDC() const;

    // Answers.
    bool mLibraryPresent = true;
    std::string mLibraryError = "Unable to load opengl32.dll: The specified module could not be found.";
    int mLibraryLoads = 0;
    os::WindowSystemNames mNames{"WGL_EXT_swap_control", "WGL_ARB_pixel_format", "wglGetExtensionsStringARB",
                                 "wglChoosePixelFormatARB", "wglSwapIntervalEXT", "wglGetSwapIntervalEXT"};
    std::string mWindowSystemExtensions = "WGL_ARB_extensions_string WGL_ARB_pixel_format WGL_EXT_swap_control ";
    std::set<std::string> mMissingWindowSystemProcs;
    bool mChooserNeedsContext = true; // WGL's rule; GLX's chooser needs none
    std::vector<os::PixelFormatDescriptor> mFormats; // format i + 1
    int mStandardFormat = 1;                         // what choosePixelFormat answers
    int mMultisampleFormat = 2;                      // what the chooser answers; 0 = none found
    std::map<std::string, int> mPresetFormats;       // class name -> format its windows start with
    bool mFailGetDC = false;
    bool mFailSetPixelFormat = false;
    bool mFailCreateContext = false;
    bool mFailDeleteContext = false;
    bool mFailMakeCurrent = false;
    bool mFailGetGamma = false;
    bool mFailSetGamma = false;
    std::uint32_t mLastError = 0;
    os::GammaRamp mDisplayRamp; // the display's current ramp

    // What was asked.
    struct PixelFormatRequest {
        std::string className;
        os::PixelFormatDescriptor descriptor;
    };
    std::vector<PixelFormatRequest> mStandardRequests;
    struct MultisampleRequest {
        std::string className;
        std::vector<int> intAttributes;
        std::vector<float> floatAttributes;
        unsigned maxFormats;
    };
    std::vector<MultisampleRequest> mMultisampleRequests;
    std::map<std::string, int> mFormatsSet;          // class name -> format set on its last window
    std::vector<std::string> mCalls;
    int mContextsCreated = 0;
    std::set<std::uintptr_t> mLiveContexts;
    os::GLContext mCurrentContext = nullptr;
    os::DeviceContext mCurrentDC = nullptr;
    struct GammaWrite {
        std::string className; // "" for the desktop
        os::GammaRamp ramp;
    };
    std::vector<GammaWrite> mGammaWrites;
    int mOutstandingDCs = 0;
    FakeGLU mGLU;

private:
    FakeWindowing& mWindowing;
    FakeGL& mGL;
    FakeGLDriver* mPrevious;
    std::map<std::uintptr_t, int> mWindowFormats; // window id -> format
    std::uintptr_t mNextContext = 0x5000;
};

} // namespace norvo::fakes
