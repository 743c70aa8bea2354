/*
 * Plays the part of the system's OpenGL driver for tests, using plain numbers as window, DC and
 * context handles. A caller takes a DC from getDC, gives the window a format with setPixelFormat,
 * and only then gets a context from createContext to pass to makeCurrent; a step taken too early
 * fails. Scripted flags and formats decide the answers, and requests are kept for a test to read.
 * The free window-system functions carry no object, so they reach the driver through
 * sCurrentDriver.
 */
#include "fakes/FakeGLDriver.h"

#include <cstring>

namespace norvo::fakes {

namespace {

FakeGLDriver* sCurrentDriver = nullptr;

// A window's DC is its id plus this offset, so id 0x10 gives DC 0x100010 and the window can be
// computed back without a table.
constexpr std::uintptr_t kDCOffset = 0x100000;
// Lies below kDCOffset, so windowOfDC finds no window for it and pixel format calls on the desktop
// fail.
constexpr std::uintptr_t kDesktopDC = 0xDE5C;

std::uintptr_t idOf(const void* handle) {
    return reinterpret_cast<std::uintptr_t>(handle);
}

os::WindowHandle windowOfDC(os::DeviceContext dc) {
    const std::uintptr_t id = idOf(dc);
    // The comparison is strict because a null window would give exactly kDCOffset, which must map
    // back to null just as the desktop DC does.
    return id > kDCOffset ? reinterpret_cast<os::WindowHandle>(id - kDCOffset) : nullptr;
}

// The window-system functions, acting on the current driver and FakeGL.
const char* fakeExtensionsString(os::DeviceContext) {
    FakeGLDriver* driver = FakeGLDriver::current();
    return driver != nullptr ? driver->mWindowSystemExtensions.c_str() : nullptr;
}

int fakeChoosePixelFormat(os::DeviceContext dc, const int* intAttributes, const float* floatAttributes,
                          unsigned maxFormats, int* formats, unsigned* formatCount) {
    FakeGLDriver* driver = FakeGLDriver::current();
    if (driver == nullptr) {
        return 0;
    }
    FakeGLDriver::MultisampleRequest request{driver->classOf(dc), {}, {}, maxFormats};
    // Attributes come in pairs. The pair that starts with zero is stored too before the loop
    // stops, so {7, 1, 0, 0} is kept as four ints; a null list stores nothing.
    for (const int* a = intAttributes; a != nullptr; a += 2) {
        request.intAttributes.insert(request.intAttributes.end(), {a[0], a[1]});
        if (a[0] == 0) {
            break;
        }
    }
    for (const float* a = floatAttributes; a != nullptr; a += 2) {
        request.floatAttributes.insert(request.floatAttributes.end(), {a[0], a[1]});
        if (a[0] == 0.0f) {
            break;
        }
    }
    driver->mMultisampleRequests.push_back(request);
    // Finding nothing is not a failure: the function still returns 1 and reports a count of 0,
    // with the request recorded either way.
    const bool found = driver->mMultisampleFormat != 0;
    if (found && maxFormats > 0 && formats != nullptr) {
        formats[0] = driver->mMultisampleFormat;
    }
    *formatCount = found ? 1u : 0u;
    return 1;
}

int fakeSwapInterval(int interval) {
    FakeGL* gl = FakeGL::current();
    if (gl == nullptr) {
        return 0;
    }
    gl->record("wglSwapIntervalEXT(" + std::to_string(interval) + ")");
    gl->mSwapInterval = interval;
    return 1;
}

int fakeGetSwapInterval() {
    FakeGL* gl = FakeGL::current();
    return gl != nullptr ? gl->mSwapInterval : 0;
}

} // namespace

// Makes this driver the current one and remembers the one before it, so nested drivers must be
// destroyed in reverse order of creation. The three equal formats cover the default answers, 1 for
// the standard choice and 2 for multisampling. mGLU takes the parameter because it is declared,
// and so built, ahead of mGL.
FakeGLDriver::FakeGLDriver(FakeWindowing& windowing, FakeGL& gl)
    : mGLU(gl), mWindowing(windowing), mGL(gl), mPrevious(sCurrentDriver) {
    sCurrentDriver = this;
    os::PixelFormatDescriptor standard;
    standard.flags = os::kPfdDrawToWindow | os::kPfdSupportOpenGL | os::kPfdDoubleBuffer;
    standard.colorBits = 24;
    standard.redBits = standard.greenBits = standard.blueBits = 8;
    standard.alphaBits = 8;
    standard.depthBits = 24;
    standard.stencilBits = 8;
    mFormats = {standard, standard, standard};
    // The last entry is 255 * 200 = 51000, which still fits in 16 bits.
    for (int i = 0; i < 256; ++i) {
        // A recognisable ramp that is not the identity.
        mDisplayRamp.red[i] = mDisplayRamp.green[i] = mDisplayRamp.blue[i] = static_cast<std::uint16_t>(i * 200);
    }
}

FakeGLDriver::~FakeGLDriver() {
    sCurrentDriver = mPrevious;
}

FakeGLDriver* FakeGLDriver::current() {
    return sCurrentDriver;
}

bool FakeGLDriver::loadLibrary() {
    ++mLibraryLoads;
    return mLibraryPresent;
}

void* FakeGLDriver::procAddress(const char* name) {
    // Extension entry points exist only while a context is current.
    return mCurrentContext != nullptr ? mGL.procAddress(name) : nullptr;
}

// The order of the checks matters: the extensions string function is handed out without a context,
// while the others wait for one when mChooserNeedsContext is set. A name in
// mMissingWindowSystemProcs gives null with or without a context.
void* FakeGLDriver::windowSystemProcAddress(const char* name) {
    if (name == nullptr || mMissingWindowSystemProcs.count(name) != 0) {
        return nullptr;
    }
    if (std::strcmp(name, mNames.extensionsStringProc) == 0) {
        return reinterpret_cast<void*>(&fakeExtensionsString);
    }
    // WGL hands out its entry points only to a current context; GLX's need none.
    if (mCurrentContext == nullptr && mChooserNeedsContext) {
        return nullptr;
    }
    if (std::strcmp(name, mNames.choosePixelFormatProc) == 0) {
        return reinterpret_cast<void*>(&fakeChoosePixelFormat);
    }
    if (std::strcmp(name, mNames.swapIntervalProc) == 0) {
        return reinterpret_cast<void*>(&fakeSwapInterval);
    }
    if (std::strcmp(name, mNames.getSwapIntervalProc) == 0) {
        return reinterpret_cast<void*>(&fakeGetSwapInterval);
    }
    return nullptr;
}

std::string FakeGLDriver::classOf(os::DeviceContext dc) const {
    const FakeWindowing::WindowRecord* record = mWindowing.find(windowOfDC(dc));
    return record != nullptr ? record->className : "";
}

os::DeviceContext FakeGLDriver::desktopDC() const {
    return reinterpret_cast<os::DeviceContext>(kDesktopDC);
}

os::DeviceContext FakeGLDriver::getDC(os::WindowHandle window) {
    // Logged before the checks, so a refused call shows up in mCalls too.
    mCalls.push_back("getDC(" + classOf(reinterpret_cast<os::DeviceContext>(idOf(window) + kDCOffset)) + ")");
    if (mFailGetDC || !mWindowing.isWindow(window)) {
        return nullptr;
    }
    ++mOutstandingDCs;
    const std::uintptr_t id = idOf(window);
    // The starting format is settled at the first getDC for a window; later changes to
    // mPresetFormats do not reach it, and 0 means no format yet. The record cannot be null here
    // because isWindow has just passed.
    if (mWindowFormats.count(id) == 0) {
        const FakeWindowing::WindowRecord* record = mWindowing.find(window);
        const auto preset = mPresetFormats.find(record->className);
        mWindowFormats[id] = preset != mPresetFormats.end() ? preset->second : 0;
    }
    return reinterpret_cast<os::DeviceContext>(id + kDCOffset);
}

bool FakeGLDriver::releaseDC(os::WindowHandle window, os::DeviceContext dc) {
    mCalls.push_back("releaseDC(" + classOf(dc) + ")");
    if (windowOfDC(dc) != window || !mWindowing.isWindow(window)) {
        return false;
    }
    --mOutstandingDCs;
    return true;
}

os::DeviceContext FakeGLDriver::getDesktopDC() {
    return desktopDC();
}

bool FakeGLDriver::releaseDesktopDC(os::DeviceContext dc) {
    return dc == desktopDC();
}

int FakeGLDriver::choosePixelFormat(os::DeviceContext dc, const os::PixelFormatDescriptor& descriptor) {
    mStandardRequests.push_back({classOf(dc), descriptor});
    return windowOfDC(dc) != nullptr ? mStandardFormat : 0;
}

int FakeGLDriver::getPixelFormat(os::DeviceContext dc) {
    const auto it = mWindowFormats.find(idOf(windowOfDC(dc)));
    return it != mWindowFormats.end() ? it->second : 0;
}

int FakeGLDriver::describePixelFormat(os::DeviceContext dc, int format, os::PixelFormatDescriptor& descriptor) {
    // Formats count from 1, so format 1 is mFormats[0]. Success returns the number of formats, 3
    // by default, and not an index.
    if (windowOfDC(dc) == nullptr || format < 1 || format > static_cast<int>(mFormats.size())) {
        return 0;
    }
    descriptor = mFormats[static_cast<std::size_t>(format - 1)];
    return static_cast<int>(mFormats.size());
}

bool FakeGLDriver::setPixelFormat(os::DeviceContext dc, int format, const os::PixelFormatDescriptor&) {
    const std::uintptr_t window = idOf(windowOfDC(dc));
    mCalls.push_back("setPixelFormat(" + classOf(dc) + ", " + std::to_string(format) + ")");
    // A window takes a format once: a nonzero entry, even a preset, refuses another. Window 0 is
    // tested before the map lookup, which would otherwise add an entry for it.
    if (mFailSetPixelFormat || window == 0 || mWindowFormats[window] != 0 || format < 1 ||
        format > static_cast<int>(mFormats.size())) {
        return false;
    }
    mWindowFormats[window] = format;
    mFormatsSet[classOf(dc)] = format;
    return true;
}

os::GLContext FakeGLDriver::createContext(os::DeviceContext dc) {
    mCalls.push_back("createContext(" + classOf(dc) + ")");
    if (mFailCreateContext || getPixelFormat(dc) == 0) {
        return nullptr;
    }
    ++mContextsCreated;
    const std::uintptr_t id = mNextContext++;
    mLiveContexts.insert(id);
    return reinterpret_cast<os::GLContext>(id);
}

bool FakeGLDriver::deleteContext(os::GLContext context) {
    mCalls.push_back("deleteContext");
    // erase both tests and removes the id. It is skipped when failure is scripted, so the context
    // then stays live.
    if (mFailDeleteContext || mLiveContexts.erase(idOf(context)) == 0) {
        return false;
    }
    if (mCurrentContext == context) {
        mCurrentContext = nullptr;
        mCurrentDC = nullptr;
    }
    return true;
}

bool FakeGLDriver::makeCurrent(os::DeviceContext dc, os::GLContext context) {
    mCalls.push_back("makeCurrent(" + (context != nullptr ? classOf(dc) : std::string("none")) + ")");
    // Only both null means release, which succeeds even with mFailMakeCurrent set. A null context
    // with a real DC goes on to the checks below and fails, leaving the current pair unchanged.
    if (dc == nullptr && context == nullptr) {
        mCurrentContext = nullptr;
        mCurrentDC = nullptr;
        return true;
    }
    if (mFailMakeCurrent || mLiveContexts.count(idOf(context)) == 0 || windowOfDC(dc) == nullptr) {
        return false;
    }
    mCurrentContext = context;
    mCurrentDC = dc;
    return true;
}

bool FakeGLDriver::swapBuffers(os::DeviceContext dc) {
    mCalls.push_back("swapBuffers(" + classOf(dc) + ")");
    return windowOfDC(dc) != nullptr;
}

bool FakeGLDriver::getGammaRamp(os::DeviceContext dc, os::GammaRamp& ramp) {
    if (mFailGetGamma || dc == nullptr) {
        return false;
    }
    ramp = mDisplayRamp;
    return true;
}

bool FakeGLDriver::setGammaRamp(os::DeviceContext dc, const os::GammaRamp& ramp) {
    if (mFailSetGamma || dc == nullptr) {
        return false;
    }
    mGammaWrites.push_back({dc == desktopDC() ? std::string() : classOf(dc), ramp});
    mDisplayRamp = ramp;
    return true;
}

std::string FakeGLDriver::errorText(std::uint32_t code) {
    return "fake system error " + std::to_string(code);
}

} // namespace norvo::fakes
