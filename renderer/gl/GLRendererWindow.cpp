/*
 * Opens and closes the renderer's window through the windowing interface. createWindow registers
 * the window class, switches the display mode if fullscreen is asked for, falling back to windowed
 * mode if the user agrees, and only then picks the style and creates the window. destroyWindow
 * removes the window first and its class after it. Failures that end either operation are reported
 * by exceptions.
 */
#include "core/Exception.h"
#include "renderer/gl/GLRenderer.h"
#include "renderer/gl/GLWindowStyle.h"

#include <string>
#include <utility>

namespace norvo::renderer::gl {

namespace {
constexpr const char* kCaption = "Norvo OpenGL Renderer";
}

void GLRenderer::createWindow() {
    std::uint32_t width = mSettings.mViewport.mWidth;
    std::uint32_t height = mSettings.mViewport.mHeight;
    if (mSettings.mViewport.mRotated) {
        std::swap(width, height);
    }
    os::WindowRect rect{0, 0, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)};

    if (mWindowing.registerClass(mWindowClassName, kRenderWindowClassStyle) != os::ClassRegistration::Registered) {
        throw ::core::Exception("Failed To Register The Window Class");
    }

    if (mSettings.mFullscreen) {
        // The mode asks for the size without the rotation swap, and its depth is the sum of the
        // channels: 8 bits for each of the four gives 32.
        const os::DisplayModeRequest mode{
            mSettings.mViewport.mWidth, mSettings.mViewport.mHeight,
            static_cast<std::uint32_t>(mSettings.mRedBits + mSettings.mGreenBits + mSettings.mBlueBits +
                                       mSettings.mAlphaBits)};
        mDisplayModeChanged = mWindowing.changeDisplayMode(mode);
        if (!mDisplayModeChanged) {
            const os::MessageBoxAnswer answer =
                mWindowing.messageBox("The requested fullscreen mode is not supported.\nUse windowed mode instead?",
                                      kCaption, os::kMessageBoxYesNo | os::kMessageBoxIconExclamation);
            if (answer != os::MessageBoxAnswer::Yes) {
                mWindowing.messageBox("Renderer creation aborted.", "ERROR",
                                      os::kMessageBoxOk | os::kMessageBoxIconError);
                throw ::core::Exception("Renderer creation aborted by user");
            }
            // Must be cleared before the style is chosen below, or the window would get the
            // fullscreen style.
            mSettings.mFullscreen = false;
        }
    }

    const WindowStyle style = windowStyleFor(mSettings.mFullscreen);
    mWindowing.adjustWindowRect(rect, style.style, style.exStyle);
    // The size is taken as differences because the adjusted rectangle need not start at 0 any
    // more.
    mWindow = mWindowing.createWindow(mWindowClassName, kCaption, style.style | kStyleAlwaysAdded, style.exStyle, 0,
                                      0, rect.right - rect.left, rect.bottom - rect.top);
    if (mWindow == nullptr) {
        // Shutting down releases the singleton, which destroys this object:
        // only the throw may follow.
        shutdown();
        throw ::core::Exception("Unable to create renderer. Window Creation Error");
    }
}

void GLRenderer::destroyWindow() {
    std::string report;
    // A window that cannot be destroyed does not stop the class from being unregistered. The throw
    // waits until both were tried, so if both fail one exception carries both lines.
    bool released = true;
    if (mWindow != nullptr && mWindowing.isWindow(mWindow) && !mWindowing.destroyWindow(mWindow)) {
        report += "[Could not release HWND]\n";
        released = false;
    }
    mWindow = nullptr;
    if (!mWindowing.unregisterClass(mWindowClassName)) {
        report += "[Could not unregister class]\n";
        throw ::core::Exception("%s", report.c_str());
    }
    if (!released) {
        throw ::core::Exception("%s", report.c_str());
    }
}

} // namespace norvo::renderer::gl
