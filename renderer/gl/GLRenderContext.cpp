/*
 * Owns the OpenGL context of one window: it picks the window's pixel format, creates the context,
 * makes it current, swaps buffers and sets the gamma ramp. The constructor runs in a fixed order,
 * device context, pixel format, saved gamma ramp, then OpenGL context, and release undoes this.
 * setupPixelFormat first asks the window system's chooser, if need be through tryMultisampleFormat
 * and its temporary window, and falls back to the standard choice. The state of that probe is
 * shared by all contexts of the process.
 */
#include "renderer/gl/GLRenderContext.h"

#include "core/Exception.h"
#include "core/Logger.h"
#include "renderer/gl/GLGammaRamp.h"
#include "renderer/gl/GLWindowStyle.h"


namespace norvo::renderer::gl {

namespace {

constexpr const char* kAuxiliaryClassName = "mWndClassNameAux";
constexpr const char* kAuxiliaryCaption = "Norvo Auxiliary Window";

// The multisample probe's process-wide state: the auxiliary window while it
// exists, whether its class is held, and the pixel-format chooser once found.
struct ProbeState {
    os::WindowHandle auxiliaryWindow = nullptr;
    bool classHeld = false;
    os::ChoosePixelFormatProc choosePixelFormat = nullptr;
};

ProbeState& probeState() {
    static ProbeState sState;
    return sState;
}

// Attribute pairs for the chooser, ended by (0, 0).
struct MultisampleAttributes {
    int values[22];
};

MultisampleAttributes multisampleAttributes(const RendererSettings& settings) {
    // With 8 bits each for red, green and blue this is 24; alpha is asked for separately.
    const int colorBits = settings.mRedBits + settings.mGreenBits + settings.mBlueBits;
    return {{
        0x2001, 1,                                   // draw to window
        0x2010, 1,                                   // support OpenGL
        0x2003, 0x2027,                              // full acceleration
        0x2014, colorBits,                           // colour bits
        0x201B, settings.mAlphaBits,                 // alpha bits
        0x2022, settings.mDepthBits,                 // depth bits
        0x2023, settings.mStencilBits,               // stencil bits
        0x2011, 1,                                   // double buffer
        0x2041, settings.mSamples != 0 ? 1 : 0,      // sample buffers
        0x2042, static_cast<int>(settings.mSamples), // samples
        0, 0,
    }};
}

// Asks the window system's chooser for one format that has the settings'
// samples; 0 without a chooser or when it finds none.
int chooseMultisampleFormat(os::GLDriver& driver, const RendererSettings& settings, os::DeviceContext dc) {
    // The chooser is looked up once and then kept for the process. A lookup that finds nothing is
    // repeated at the next call.
    ProbeState& state = probeState();
    if (state.choosePixelFormat == nullptr) {
        state.choosePixelFormat = reinterpret_cast<os::ChoosePixelFormatProc>(
            driver.windowSystemProcAddress(driver.windowSystemNames().choosePixelFormatProc));
    }
    if (state.choosePixelFormat == nullptr) {
        return 0;
    }
    const MultisampleAttributes attributes = multisampleAttributes(settings);
    // The chooser's second list is for attributes with float values; its first pair is already the
    // end mark, so it asks for nothing.
    const float floatAttributes[2] = {0.0f, 0.0f};
    int format = 0;
    unsigned count = 0;
    // Both tests are needed: the chooser can succeed and still report no matching format.
    return state.choosePixelFormat(dc, attributes.values, floatAttributes, 1, &format, &count) != 0 && count >= 1
               ? format
               : 0;
}

} // namespace

// Carries no sample count, so a format chosen from it takes no account of mSamples.
os::PixelFormatDescriptor GLRenderContext::standardDescriptor(const RendererSettings& settings) {
    os::PixelFormatDescriptor descriptor;
    descriptor.size = 40;
    descriptor.version = 1;
    descriptor.flags = os::kPfdDrawToWindow | os::kPfdSupportOpenGL | os::kPfdDoubleBuffer;
    descriptor.pixelType = os::kPfdTypeRgba;
    descriptor.colorBits = static_cast<std::uint8_t>(settings.mRedBits + settings.mGreenBits + settings.mBlueBits);
    descriptor.alphaBits = settings.mAlphaBits;
    descriptor.depthBits = settings.mDepthBits;
    descriptor.stencilBits = settings.mStencilBits;
    return descriptor;
}

// Only forgets: it neither destroys a window nor unregisters the class, and the next probe looks
// the chooser up again.
void GLRenderContext::forgetProcessState() {
    probeState() = ProbeState{};
}

GLRenderContext::GLRenderContext(const RendererSettings& settings, os::WindowHandle window, os::Windowing& windowing,
                                 os::GLDriver& driver, const GLDispatch& gl)
    : RenderContext(settings), mWindowing(windowing), mDriver(driver), mGL(gl), mWindow(window) {
    logging::Logger& log = logging::engineLog();

    // This device context stays held until release. The failure paths below hand it back
    // themselves, because the destructor does not run when the constructor throws.
    mDC = mDriver.getDC(mWindow);
    if (mDC == nullptr) {
        throw ::core::Exception("Unable to retrieve DC from WND");
    }
    // The format has to be set before createContext, as an OpenGL context takes its format from
    // the device context it is made on.
    if (!setupPixelFormat()) {
        mDriver.releaseDC(mWindow, mDC);
        throw ::core::Exception("Pixel format creation failed. GLRenderContext could not be creaated!");
    }

    // Read back from the window, since setupPixelFormat also accepts a format that was set
    // earlier. A failure here or in the description is logged and does not stop the construction.
    const int format = mDriver.getPixelFormat(mDC);
    if (format == 0) {
        logSystemError("Invalid pixel format for current window DC");
    }
    if (mDriver.describePixelFormat(mDC, format, mPixelFormat) == 0) {
        logSystemError("Unable to describe pixel format");
    }

    // Saved before setGamma can change it, so that release can give the display its own ramp back.
    mSavedGammaValid = mDriver.getGammaRamp(mDC, mSavedGammaRamp);
    if (!mSavedGammaValid) {
        log.error("Unable to retrieve system gamma ramp");
    }

    mMultisample = mSettings.mSamples > 0;

    mContext = mDriver.createContext(mDC);
    if (mContext == nullptr) {
        mDriver.releaseDC(mWindow, mDC);
        throw ::core::Exception("Unable to create GL Rendering Context");
    }
}

GLRenderContext::~GLRenderContext() {
    try {
        release();
    } catch (const ::core::Exception& exception) {
        // A destructor cannot throw; the failure is at least on record.
        logging::engineLog().error(exception, "%s", exception.getMessage().c_str());
    }
}

// Can be called early to receive the exception; the destructor's later call then does nothing.
void GLRenderContext::release() {
    if (mReleased) {
        return;
    }
    // Set before the work starts, so a release that ends in an exception is not run a second time
    // by the destructor.
    mReleased = true;
    logging::Logger& log = logging::engineLog();

    // A ramp that could not be read is not written back: zeros would black out the display.
    if (mSavedGammaValid) {
        os::DeviceContext desktop = mDriver.getDesktopDC();
        if (desktop == nullptr || !mDriver.setGammaRamp(desktop, mSavedGammaRamp)) {
            log.warning("Unable to restore system gamma ramp");
        }
        if (desktop != nullptr) {
            mDriver.releaseDesktopDC(desktop);
        }
    }

    // The context is detached before it is deleted, and the device context is given back only
    // after that.
    mDriver.makeCurrent(nullptr, nullptr);

    const os::GLContext context = mContext;
    mContext = nullptr;
    // The outcome is remembered instead of thrown at once, so that the device context is released
    // even when the deletion fails.
    const bool deleted = context == nullptr || mDriver.deleteContext(context);

    if (mDC != nullptr && mWindow != nullptr && !mDriver.releaseDC(mWindow, mDC)) {
        log.error("Could not release GLRenderContext's DC");
    }
    mDC = nullptr;

    if (!deleted) {
        throw ::core::Exception("Unable to delete GL Context");
    }
}

void GLRenderContext::makeCurrent() {
    mDriver.makeCurrent(mDC, mContext);
    // The switch belongs to the context, so it is set once the context is current. OpenGL heeds it
    // only if the pixel format has sample buffers.
    if (mMultisample) {
        mGL.Enable(GL_MULTISAMPLE);
    }
}

void GLRenderContext::swapBuffers() {
    mDriver.swapBuffers(mDC);
}

void GLRenderContext::makeNotCurrent() {
    mDriver.makeCurrent(nullptr, nullptr);
}

// Replaces mGammaRamp only; the saved system ramp stays untouched for release. Returns false when
// the driver refuses the ramp.
bool GLRenderContext::setGamma(float red, float green, float blue) {
    mGammaRamp = computeGammaRamp(red, green, blue);
    return mDriver.setGammaRamp(mDC, mGammaRamp);
}

void GLRenderContext::logSystemError(const char* text) {
    // Must be called straight after the failed call, before another system call can replace the
    // error code. With code 0 nothing is logged.
    const std::uint32_t code = mDriver.lastError();
    if (code == 0) {
        return;
    }
    logging::engineLog().error("%s (error=%X): %s", text, code, mDriver.errorText(code).c_str());
}

// Works on a device context of its own, apart from mDC, and gives it back on each path. Returns
// false when there is no device context, no format is found or the format cannot be set.
bool GLRenderContext::setupPixelFormat() {
    logging::Logger& log = logging::engineLog();

    os::DeviceContext dc = mDriver.getDC(mWindow);
    if (dc == nullptr) {
        log.error("Unable to retrieve Window DC");
        return false;
    }
    // On Windows the pixel format of a window can be set only once, so an existing one is accepted
    // as it is.
    if (mDriver.getPixelFormat(dc) != 0) {
        log.warning("Pixel format already established for window");
        mDriver.releaseDC(mWindow, dc);
        return true;
    }

    // Asked for every context, also without samples: the chooser may know
    // formats that the standard choice does not. A chooser that needs no
    // current context is asked on the window itself.
    int format = mDriver.chooserNeedsContext() ? tryMultisampleFormat() : chooseMultisampleFormat(mDriver, mSettings, dc);
    if (format == 0) {
        format = mDriver.choosePixelFormat(dc, standardDescriptor(mSettings));
        if (format == 0) {
            log.error("Can't find a suitable pixelformat.");
            mDriver.releaseDC(mWindow, dc);
            return false;
        }
    }

    os::PixelFormatDescriptor descriptor;
    // A failed description is only logged; the format number alone selects the format, and
    // setPixelFormat decides the result.
    if (mDriver.describePixelFormat(dc, format, descriptor) == 0) {
        logSystemError("Unable to describe pixel format");
    }
    bool result = true;
    if (!mDriver.setPixelFormat(dc, format, descriptor)) {
        logSystemError("Unable to set pixel format");
        result = false;
    }
    mDriver.releaseDC(mWindow, dc);
    return result;
}

// Returns null when the window cannot be made, but throws when its class cannot be registered.
// After a success the class stays registered for later probes.
os::WindowHandle GLRenderContext::createAuxiliaryWindow() {
    ProbeState& state = probeState();
    const os::ClassRegistration registration = mWindowing.registerClass(kAuxiliaryClassName, kRenderWindowClassStyle);
    if (registration == os::ClassRegistration::Failed) {
        throw ::core::Exception("(createWindowAux) Failed To Register The Window Class");
    }
    state.classHeld = true;

    const WindowStyle style = windowStyleFor(mSettings.mFullscreen);
    os::WindowRect rect{0, 0, static_cast<std::int32_t>(mSettings.mViewport.mWidth),
                        static_cast<std::int32_t>(mSettings.mViewport.mHeight)};
    // Grows the rectangle from the drawing area to the whole window. If the frame takes 8 on
    // either side, a width of 800 runs from -8 to 808, hence the differences below, which give
    // 816.
    mWindowing.adjustWindowRect(rect, style.style, style.exStyle);
    state.auxiliaryWindow =
        mWindowing.createWindow(kAuxiliaryClassName, kAuxiliaryCaption, style.style | kStyleAlwaysAdded, style.exStyle,
                                0, 0, rect.right - rect.left, rect.bottom - rect.top);
    if (state.auxiliaryWindow == nullptr) {
        mWindowing.unregisterClass(kAuxiliaryClassName);
        state.classHeld = false;
    }
    return state.auxiliaryWindow;
}

// Finds a format through a throwaway window with a context of its own. The window's format cannot
// be changed once set, so the preliminary standard format needed for that context must not go on
// the real window. Returns 0 when a step fails, which sends setupPixelFormat to the standard
// choice.
int GLRenderContext::tryMultisampleFormat() {
    logging::Logger& log = logging::engineLog();
    ProbeState& state = probeState();

    const os::WindowHandle window = createAuxiliaryWindow();
    if (window == nullptr) {
        log.warning("Unable to create auxiliary window for setting up MSAA");
        return 0;
    }
    const auto destroyWindow = [&] {
        mWindowing.destroyWindow(window);
        state.auxiliaryWindow = nullptr;
    };

    os::DeviceContext dc = mDriver.getDC(window);
    if (dc == nullptr) {
        destroyWindow();
        log.warning("Unable to get DC of auxiliary window");
        return 0;
    }

    const os::PixelFormatDescriptor standard = standardDescriptor(mSettings);
    const int standardFormat = mDriver.choosePixelFormat(dc, standard);
    if (standardFormat == 0) {
        // Logged before the clean-up, whose calls could replace the error code.
        logSystemError("(tryMSPFD) Unable to choose standard pixel format for auxiliary window");
        mDriver.releaseDC(window, dc);
        destroyWindow();
        return 0;
    }
    if (!mDriver.setPixelFormat(dc, standardFormat, standard)) {
        mDriver.releaseDC(window, dc);
        destroyWindow();
        log.warning("Unable to set standard pixel format for auxiliary window");
        return 0;
    }
    const os::GLContext context = mDriver.createContext(dc);
    if (context == nullptr) {
        mDriver.releaseDC(window, dc);
        destroyWindow();
        log.warning("Unable to set create auxiliary GL Render Context for MSAA initialization");
        return 0;
    }
    // The chooser's address can be looked up only while a context is current, which is what this
    // temporary one is for.
    if (!mDriver.makeCurrent(dc, context)) {
        mDriver.releaseDC(window, dc);
        destroyWindow();
        mDriver.deleteContext(context);
        log.warning("Unable to enable auxiliary GL Render Context for MSAA initialization");
        return 0;
    }

    // The number found outlives the temporary window: setupPixelFormat sets it on the real one.
    const int result = chooseMultisampleFormat(mDriver, mSettings, dc);

    // Taken down in reverse order of creation: detach, delete the context, release the device
    // context, destroy the window. Failures here are logged and do not void the format already
    // found.
    if (!mDriver.makeCurrent(nullptr, nullptr)) {
        log.error("Unable to disable auxiliary GL Render Context for MSAA initialization");
    }
    if (!mDriver.deleteContext(context)) {
        log.error("Unable to delete auxiliary GL Render Context for MSAA initialization");
    }
    if (!mDriver.releaseDC(window, dc)) {
        log.error("Unable to release auxiliary DC for MSAA initialization");
    }
    if (!mWindowing.destroyWindow(window)) {
        log.error("Unable to destroy auxiliary window for MSAA initialization");
    }
    state.auxiliaryWindow = nullptr;
    return result;
}

} // namespace norvo::renderer::gl
