#pragma once
// A render context binding OpenGL to a window: the window's device context,
// its pixel format chosen from the settings, the GL context, and the display
// gamma ramp saved at construction and restored at release.

#include "os/GLDriver.h"
#include "os/Windowing.h"
#include "renderer/RenderContext.h"
#include "renderer/gl/GLDispatch.h"

namespace norvo::renderer::gl {

class GLRenderContext : public RenderContext {
public:
    // Throws core::Exception when no device context, pixel format or GL
    // context can be had.
    GLRenderContext(const RendererSettings& settings, os::WindowHandle window, os::Windowing& windowing,
                    os::GLDriver& driver, const GLDispatch& gl);
    // Releases what release() has not; a failure is logged then.
    ~GLRenderContext() override;

    void makeCurrent() override;
    void swapBuffers() override;
    void makeNotCurrent() override;

    bool setGamma(float red, float green, float blue);

    // Restores the gamma ramp, deletes the GL context and releases the device
    // context. Throws core::Exception "Unable to delete GL Context"; runs once.
    void release();

    os::DeviceContext getDC() const { return mDC; }
    os::GLContext getGLContext() const { return mContext; }
    os::WindowHandle getWindow() const { return mWindow; }
    const os::PixelFormatDescriptor& getPixelFormatDescriptor() const { return mPixelFormat; }
    const os::GammaRamp& getGammaRamp() const { return mGammaRamp; }
    bool isMultisampled() const { return mMultisample; }

    // The standard descriptor for the settings' colour, depth and stencil bits.
    static os::PixelFormatDescriptor standardDescriptor(const RendererSettings& settings);

    // The multisample probe keeps its auxiliary class and the pixel-format
    // chooser for the process. Forgets both, for a driver that changed.
    static void forgetProcessState();

private:
    bool setupPixelFormat();
    // A multisample-capable format found through an auxiliary window and a
    // temporary context, or 0.
    int tryMultisampleFormat();
    os::WindowHandle createAuxiliaryWindow();
    void logSystemError(const char* text);

    os::Windowing& mWindowing;
    os::GLDriver& mDriver;
    const GLDispatch& mGL;
    os::WindowHandle mWindow;
    os::GLContext mContext = nullptr;
    os::DeviceContext mDC = nullptr;
    os::PixelFormatDescriptor mPixelFormat;
    os::GammaRamp mGammaRamp;
    os::GammaRamp mSavedGammaRamp;
    bool mSavedGammaValid = false;
    bool mMultisample = false;
    bool mReleased = false;
};

} // namespace norvo::renderer::gl
