/*
 * Maps the renderer's pixel formats, contexts and gamma ramps onto GLX, Xlib and XRandR. A device
 * context leads to a window object, and setPixelFormat stores there the format index and fbconfig
 * that createContext needs, so a format has to be set before a context is created, made current
 * and swapped. Format numbers are positions in one cached fbconfig list, which lets choosing,
 * describing and setting agree on what a number means. X reports errors late, so several methods
 * clear the recorded error, send their request and then let syncFailed wait for the server's
 * verdict.
 */
#include "os/linux/LinuxGLDriver.h"

#include "os/linux/LinuxWindowing.h"

#include <GL/glxext.h>
#include <X11/extensions/Xrandr.h>
#include <dlfcn.h>

#include <cstring>
#include <vector>

namespace norvo::os {

// The object is never deleted, so code that runs during static destruction can still use the
// driver.
GLDriver& GLDriver::instance() {
    static GLDriver* const sDriver = new linux_backend::LinuxGLDriver();
    return *sDriver;
}

namespace linux_backend {

namespace {

constexpr const char* kLibraryName = "libGL.so.1";

// The procedure names serve twice: the renderer asks for them, and windowSystemProcAddress
// compares against the same strings. The values are positional and must follow the field order of
// WindowSystemNames.
const WindowSystemNames kNames{
    "GLX_EXT_swap_control", "GLX_SGIX_fbconfig", "glXQueryExtensionsString",
    "glXChooseFBConfig",    "glXSwapIntervalEXT", "glXGetSwapIntervalEXT",
};

// The screen's fbconfigs, fetched once; their positions are the format indices.
struct ConfigList {
    // Owned by Xlib's allocator and kept for the life of the process, because configAt hands out
    // entries of it at any time.
    GLXFBConfig* configs = nullptr;
    int count = 0;
};

// The static is filled by the first call and never changes afterwards, so a format index keeps its
// meaning for the whole run.
const ConfigList& configList() {
    static const ConfigList sList = [] {
        ConfigList list;
        if (Display* dpy = display()) {
            list.configs = glXGetFBConfigs(dpy, DefaultScreen(dpy), &list.count);
            // A zero count keeps the loop in indexOfConfig and the range check in configAt away
            // from the null array.
            if (list.configs == nullptr) {
                list.count = 0;
            }
        }
        return list;
    }();
    return sList;
}

// Compares handles, not attributes. The result is one-based, so a match at position 0 gives 1 and
// 0 is left to mean "no format".
int indexOfConfig(GLXFBConfig config) {
    const ConfigList& list = configList();
    for (int i = 0; i < list.count; ++i) {
        if (list.configs[i] == config) {
            return i + 1;
        }
    }
    return 0;
}

// The inverse of indexOfConfig: with 40 configs, 1 to 40 give an entry, while 0 and 41 give null.
GLXFBConfig configAt(int format) {
    const ConfigList& list = configList();
    return format >= 1 && format <= list.count ? list.configs[format - 1] : nullptr;
}

// The gate for every operation that needs a window. The desktop context has a null window, so it
// is refused here, as is a window that Windowing no longer knows.
WindowObject* windowOf(DeviceContext dc) {
    if (dc == nullptr || dc->window == nullptr || !Windowing::instance().isWindow(dc->window)) {
        return nullptr;
    }
    return dc->window;
}

// The first config matching a None-terminated attribute list, as a format index.
int chooseFirst(const std::vector<int>& attributes) {
    Display* dpy = display();
    if (dpy == nullptr) {
        return 0;
    }
    int count = 0;
    GLXFBConfig* chosen = glXChooseFBConfig(dpy, DefaultScreen(dpy), attributes.data(), &count);
    // GLX sorts its matches best first, so only the head of the array is translated into an index.
    const int format = chosen != nullptr && count > 0 ? indexOfConfig(chosen[0]) : 0;
    // Frees just the returned array; the config handles in it do not belong to it and stay valid.
    if (chosen != nullptr) {
        XFree(chosen);
    }
    return format;
}

// The value starts at 0, so an attribute that GLX does not fill in reads as absent.
int configAttribute(GLXFBConfig config, int attribute) {
    int value = 0;
    glXGetFBConfigAttrib(display(), config, attribute, &value);
    return value;
}

// Descriptor fields are one byte wide; clamping turns 300 into 255, where a plain cast would wrap
// it to 44.
std::uint8_t byteOf(int value) {
    return static_cast<std::uint8_t>(value < 0 ? 0 : (value > 255 ? 255 : value));
}

// The window-system entry points in the renderer's shape.

const char* extensionsStringAdapter(DeviceContext) {
    // The device context is ignored because GLX lists extensions per screen, not per window.
    Display* dpy = display();
    return dpy != nullptr ? glXQueryExtensionsString(dpy, DefaultScreen(dpy)) : nullptr;
}

// Translates the pixel-format attribute pairs into GLX ones; false on an
// attribute without a GLX meaning.
bool translateAttributes(const int* in, std::vector<int>& out) {
    // The input is key and value pairs ended by a zero key; a null list counts as empty. For
    // example {0x2010, 1, 0x2014, 24, 0} becomes the renderable pair, RGBA rendering, 8 bits each
    // of red, green and blue, and None.
    out = {GLX_X_RENDERABLE, True};
    for (; in != nullptr && in[0] != 0; in += 2) {
        const int value = in[1];
        switch (in[0]) {
        case 0x2001: // draw to window
            // A zero value adds no condition at all; it does not ask for configs that lack the
            // ability. The OpenGL case below works the same way.
            if (value != 0) {
                out.insert(out.end(), {GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT});
            }
            break;
        case 0x2010: // support OpenGL
            if (value != 0) {
                out.insert(out.end(), {GLX_RENDER_TYPE, GLX_RGBA_BIT});
            }
            break;
        case 0x2003: // acceleration
            // Values other than these two leave the caveat open, so both fast and slow configs can
            // match.
            if (value == 0x2027) {
                out.insert(out.end(), {GLX_CONFIG_CAVEAT, GLX_NONE});
            } else if (value == 0x2025) {
                out.insert(out.end(), {GLX_CONFIG_CAVEAT, GLX_SLOW_CONFIG});
            }
            break;
        case 0x2014: // colour bits, red + green + blue
            // GLX takes sizes per channel and treats them as minimums: 24 asks for at least 8
            // each, and 16 for at least 5, which a 5-6-5 config satisfies.
            out.insert(out.end(), {GLX_RED_SIZE, value / 3, GLX_GREEN_SIZE, value / 3, GLX_BLUE_SIZE, value / 3});
            break;
        case 0x201B:
            out.insert(out.end(), {GLX_ALPHA_SIZE, value});
            break;
        case 0x2022:
            out.insert(out.end(), {GLX_DEPTH_SIZE, value});
            break;
        case 0x2023:
            out.insert(out.end(), {GLX_STENCIL_SIZE, value});
            break;
        case 0x2011:
            out.insert(out.end(), {GLX_DOUBLEBUFFER, value != 0 ? True : False});
            break;
        case 0x2041:
            out.insert(out.end(), {GLX_SAMPLE_BUFFERS, value});
            break;
        case 0x2042:
            out.insert(out.end(), {GLX_SAMPLES, value});
            break;
        default:
            // One unknown key rejects the whole request. The output then has no terminator, so it
            // must not be passed to GLX.
            return false;
        }
    }
    // GLX reads the list until it meets None; without it the scan would run past the vector's end.
    out.push_back(None);
    return true;
}

int choosePixelFormatAdapter(DeviceContext, const int* intAttributes, const float*, unsigned maxFormats, int* formats,
                             unsigned* formatCount) {
    // The float attributes are ignored. The count reports all matches, even those that did not
    // fit: with 12 matches and room for 1, one index is stored and the count is 12. No match still
    // returns 1 with a count of 0, so callers have to look at the count as well.
    Display* dpy = display();
    std::vector<int> attributes;
    if (dpy == nullptr || formatCount == nullptr || !translateAttributes(intAttributes, attributes)) {
        return 0;
    }
    int count = 0;
    GLXFBConfig* chosen = glXChooseFBConfig(dpy, DefaultScreen(dpy), attributes.data(), &count);
    unsigned stored = 0;
    for (int i = 0; i < count && stored < maxFormats && formats != nullptr; ++i) {
        formats[stored++] = indexOfConfig(chosen[i]);
    }
    if (chosen != nullptr) {
        XFree(chosen);
    }
    *formatCount = static_cast<unsigned>(count > 0 ? count : 0);
    return 1;
}

PFNGLXSWAPINTERVALEXTPROC swapIntervalExt() {
    // GLX entry points do not depend on the current context, so one lookup serves the whole
    // process.
    static const auto sProc = reinterpret_cast<PFNGLXSWAPINTERVALEXTPROC>(
        glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXSwapIntervalEXT")));
    return sProc;
}

// Works on whatever drawable is current in the calling thread, and fails when there is none.
int swapIntervalAdapter(int interval) {
    Display* dpy = glXGetCurrentDisplay();
    const GLXDrawable drawable = glXGetCurrentDrawable();
    if (dpy == nullptr || drawable == 0 || swapIntervalExt() == nullptr) {
        return 0;
    }
    // The GLX function returns nothing, so a refused interval shows only as an X error. Clearing
    // first keeps an older error from being blamed on this call.
    setLastXError(0);
    swapIntervalExt()(dpy, drawable, interval);
    return syncFailed() ? 0 : 1;
}

int getSwapIntervalAdapter() {
    Display* dpy = glXGetCurrentDisplay();
    const GLXDrawable drawable = glXGetCurrentDrawable();
    // With nothing current the result stays 0, which a caller cannot tell from an interval of 0.
    unsigned value = 0;
    if (dpy != nullptr && drawable != 0) {
        glXQueryDrawable(dpy, drawable, GLX_SWAP_INTERVAL_EXT, &value);
    }
    return static_cast<int>(value);
}

// Nearest-entry resampling between a 256-entry ramp and a CRTC's own size.
std::uint16_t sample(const std::uint16_t* ramp, int size, int index, int targetSize) {
    // Scales so that first maps to first and last to last, rounding down. From 1024 entries to
    // 256, index 1 reads 1 * 1023 / 255 = 4 and index 255 reads 1023. A target of one entry takes
    // the first value, which avoids dividing by zero.
    const int source = targetSize > 1 ? index * (size - 1) / (targetSize - 1) : 0;
    return ramp[source];
}

} // namespace

bool rampFromCrtcGamma(const std::uint16_t* red, const std::uint16_t* green, const std::uint16_t* blue, int size,
                       GammaRamp& ramp) {
    // Even entry 0 would be read out of bounds in an empty channel. On refusal the caller's ramp
    // is left as it was.
    if (size <= 0 || red == nullptr || green == nullptr || blue == nullptr) {
        return false;
    }
    for (int entry = 0; entry < 256; ++entry) {
        // With a size of 256 the scaling cancels out and the entries are copied one to one.
        ramp.red[entry] = sample(red, size, entry, 256);
        ramp.green[entry] = sample(green, size, entry, 256);
        ramp.blue[entry] = sample(blue, size, entry, 256);
    }
    return true;
}

// Does nothing once the library is loaded; after a failure the next call tries again. RTLD_GLOBAL
// lets libraries loaded later resolve their GL symbols against this one.
bool LinuxGLDriver::loadLibrary() {
    if (mLibrary == nullptr) {
        mLibrary = dlopen(kLibraryName, RTLD_NOW | RTLD_GLOBAL);
        if (mLibrary == nullptr) {
            const char* reason = dlerror();
            // dlerror may return null, and appending a null pointer to a std::string is undefined.
            mLibraryError = std::string("Unable to load ") + kLibraryName + ": " + (reason != nullptr ? reason : "");
        } else {
            mLibraryError.clear();
        }
    }
    return mLibrary != nullptr;
}

std::string LinuxGLDriver::libraryError() {
    return mLibraryError;
}

// Looks only in the library's exported symbols, so it gives null until loadLibrary has succeeded.
void* LinuxGLDriver::coreProcAddress(const char* name) {
    return mLibrary != nullptr ? dlsym(mLibrary, name) : nullptr;
}

// Does not depend on mLibrary. GLX may return an address even for a function the driver lacks, so
// a non-null result does not prove support; the extension string does.
void* LinuxGLDriver::procAddress(const char* name) {
    return reinterpret_cast<void*>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
}

const WindowSystemNames& LinuxGLDriver::windowSystemNames() const {
    return kNames;
}

// Hands out the adapters above instead of raw GLX functions, because the renderer calls them with
// its own signatures. Other names give null.
void* LinuxGLDriver::windowSystemProcAddress(const char* name) {
    if (name == nullptr) {
        return nullptr;
    }
    if (std::strcmp(name, kNames.extensionsStringProc) == 0) {
        return reinterpret_cast<void*>(&extensionsStringAdapter);
    }
    if (std::strcmp(name, kNames.choosePixelFormatProc) == 0) {
        return reinterpret_cast<void*>(&choosePixelFormatAdapter);
    }
    if (std::strcmp(name, kNames.swapIntervalProc) == 0) {
        // The adapter always exists, so the driver's function is tested here; otherwise the
        // renderer would believe in swap control that is not there.
        return swapIntervalExt() != nullptr ? reinterpret_cast<void*>(&swapIntervalAdapter) : nullptr;
    }
    if (std::strcmp(name, kNames.getSwapIntervalProc) == 0) {
        // Reading the interval goes through glXQueryDrawable, so the setter's presence stands as
        // the sign that the extension exists.
        return swapIntervalExt() != nullptr ? reinterpret_cast<void*>(&getSwapIntervalAdapter) : nullptr;
    }
    return nullptr;
}

// The context is a member of the window object: nothing is allocated, it lives as long as the
// window, and releaseDC only checks that the pair belongs together.
DeviceContext LinuxGLDriver::getDC(WindowHandle window) {
    if (window == nullptr || !Windowing::instance().isWindow(window)) {
        return nullptr;
    }
    return &window->dc;
}

bool LinuxGLDriver::releaseDC(WindowHandle window, DeviceContext dc) {
    return window != nullptr && dc == &window->dc && Windowing::instance().isWindow(window);
}

// One shared object stands for the desktop. The gamma methods accept it because they only require
// a non-null context, and releaseDesktopDC recognises it by its null window.
DeviceContext LinuxGLDriver::getDesktopDC() {
    static DeviceContextObject sDesktop;
    return display() != nullptr ? &sDesktop : nullptr;
}

bool LinuxGLDriver::releaseDesktopDC(DeviceContext dc) {
    return dc != nullptr && dc->window == nullptr;
}

int LinuxGLDriver::choosePixelFormat(DeviceContext dc, const PixelFormatDescriptor& descriptor) {
    if (windowOf(dc) == nullptr) {
        return 0;
    }
    const int channel = descriptor.colorBits / 3;
    const int doubleBuffer = (descriptor.flags & kPfdDoubleBuffer) != 0 ? True : False;
    // First pass with every size the descriptor names, all taken as minimums. If nothing matches,
    // the second pass keeps only window drawing, RGBA and the buffering mode, so the result can
    // have less depth or stencil than requested; describePixelFormat tells what it really has.
    const int exact = chooseFirst({GLX_X_RENDERABLE, True, GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT, GLX_RENDER_TYPE,
                                   GLX_RGBA_BIT, GLX_DOUBLEBUFFER, doubleBuffer, GLX_RED_SIZE, channel,
                                   GLX_GREEN_SIZE, channel, GLX_BLUE_SIZE, channel, GLX_ALPHA_SIZE,
                                   descriptor.alphaBits, GLX_DEPTH_SIZE, descriptor.depthBits, GLX_STENCIL_SIZE,
                                   descriptor.stencilBits, None});
    if (exact != 0) {
        return exact;
    }
    // Like ChoosePixelFormat, settle for the closest window format there is.
    return chooseFirst({GLX_X_RENDERABLE, True, GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT,
                        GLX_DOUBLEBUFFER, doubleBuffer, None});
}

// Gives 0 both for a window whose format was never set and for a context without a live window.
int LinuxGLDriver::getPixelFormat(DeviceContext dc) {
    const WindowObject* window = windowOf(dc);
    return window != nullptr ? window->pixelFormat : 0;
}

// Success returns the number of formats rather than the one described, so a caller can describe
// format 1 and then loop up to the result.
int LinuxGLDriver::describePixelFormat(DeviceContext dc, int format, PixelFormatDescriptor& descriptor) {
    const GLXFBConfig config = configAt(format);
    if (windowOf(dc) == nullptr || config == nullptr) {
        return 0;
    }
    descriptor = PixelFormatDescriptor{};
    const int drawable = configAttribute(config, GLX_DRAWABLE_TYPE);
    descriptor.flags = kPfdSupportOpenGL | ((drawable & GLX_WINDOW_BIT) != 0 ? kPfdDrawToWindow : 0u) |
                       (configAttribute(config, GLX_DOUBLEBUFFER) != 0 ? kPfdDoubleBuffer : 0u);
    descriptor.pixelType = kPfdTypeRgba;
    descriptor.redBits = byteOf(configAttribute(config, GLX_RED_SIZE));
    descriptor.greenBits = byteOf(configAttribute(config, GLX_GREEN_SIZE));
    descriptor.blueBits = byteOf(configAttribute(config, GLX_BLUE_SIZE));
    descriptor.alphaBits = byteOf(configAttribute(config, GLX_ALPHA_SIZE));
    // Alpha is left out of the colour depth, so 8-8-8-8 reports 24. The accumulation total below
    // does include its alpha: four times 16 gives 64.
    descriptor.colorBits = byteOf(descriptor.redBits + descriptor.greenBits + descriptor.blueBits);
    descriptor.accumRedBits = byteOf(configAttribute(config, GLX_ACCUM_RED_SIZE));
    descriptor.accumGreenBits = byteOf(configAttribute(config, GLX_ACCUM_GREEN_SIZE));
    descriptor.accumBlueBits = byteOf(configAttribute(config, GLX_ACCUM_BLUE_SIZE));
    descriptor.accumAlphaBits = byteOf(configAttribute(config, GLX_ACCUM_ALPHA_SIZE));
    descriptor.accumBits = byteOf(descriptor.accumRedBits + descriptor.accumGreenBits + descriptor.accumBlueBits +
                                  descriptor.accumAlphaBits);
    descriptor.depthBits = byteOf(configAttribute(config, GLX_DEPTH_SIZE));
    descriptor.stencilBits = byteOf(configAttribute(config, GLX_STENCIL_SIZE));
    descriptor.auxBuffers = byteOf(configAttribute(config, GLX_AUX_BUFFERS));
    return configList().count;
}

// An X window's visual is fixed at creation, so taking a format means replacing the X window
// behind the same handle. Any copy of the old xwindow value is stale afterwards.
bool LinuxGLDriver::setPixelFormat(DeviceContext dc, int format, const PixelFormatDescriptor&) {
    WindowObject* window = windowOf(dc);
    const GLXFBConfig config = configAt(format);
    // A window's format is set once, as on Windows.
    if (window == nullptr || config == nullptr || window->pixelFormat != 0) {
        return false;
    }
    // Fetched before anything is destroyed, so a config without a visual leaves the existing
    // window untouched.
    XVisualInfo* visual = glXGetVisualFromFBConfig(display(), config);
    if (visual == nullptr) {
        return false;
    }
    destroyXWindow(*window);
    const bool created = createXWindow(*window, visual);
    XFree(visual);
    if (!created) {
        // Keep a window behind the handle, as the format change failed.
        createXWindow(*window, nullptr);
        return false;
    }
    // Recorded only after success, so a failed attempt leaves the format at 0 and another one may
    // follow.
    window->pixelFormat = format;
    window->fbconfig = config;
    return true;
}

GLContext LinuxGLDriver::createContext(DeviceContext dc) {
    const WindowObject* window = windowOf(dc);
    // The fbconfig is null until setPixelFormat succeeds, which enforces the order of the two
    // calls.
    if (window == nullptr || window->fbconfig == nullptr) {
        return nullptr;
    }
    setLastXError(0);
    GLXContext context = glXCreateNewContext(display(), window->fbconfig, GLX_RGBA_TYPE, nullptr, True);
    // GLX can return a handle before the server has answered. If the server refused, the client's
    // half is destroyed so that it does not leak.
    if (context != nullptr && syncFailed()) {
        glXDestroyContext(display(), context);
        context = nullptr;
    }
    return reinterpret_cast<GLContext>(context);
}

bool LinuxGLDriver::deleteContext(GLContext context) {
    if (context == nullptr || display() == nullptr) {
        return false;
    }
    setLastXError(0);
    glXDestroyContext(display(), reinterpret_cast<GLXContext>(context));
    return !syncFailed();
}

// Two nulls release the current context; that counts as done on a lost display, where nothing is
// left to release. Just one null is an error.
bool LinuxGLDriver::makeCurrent(DeviceContext dc, GLContext context) {
    Display* dpy = display();
    if (dc == nullptr && context == nullptr) {
        return dpy == nullptr || glXMakeCurrent(dpy, None, nullptr) == True;
    }
    const WindowObject* window = windowOf(dc);
    if (window == nullptr || context == nullptr) {
        return false;
    }
    setLastXError(0);
    const bool made = glXMakeCurrent(dpy, window->xwindow, reinterpret_cast<GLXContext>(context)) == True;
    // The sync catches errors that arrive after glXMakeCurrent returned; it costs a round trip on
    // each successful switch.
    return made && !syncFailed();
}

bool LinuxGLDriver::swapBuffers(DeviceContext dc) {
    const WindowObject* window = windowOf(dc);
    if (window == nullptr) {
        return false;
    }
    glXSwapBuffers(display(), window->xwindow);
    // True means the swap was issued, not that it succeeded: waiting for the server here would
    // cost a round trip every frame.
    return true;
}

bool LinuxGLDriver::getGammaRamp(DeviceContext dc, GammaRamp& ramp) {
    Display* dpy = display();
    if (dc == nullptr || dpy == nullptr) {
        return false;
    }
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(dpy, DefaultRootWindow(dpy));
    bool read = false;
    // Stops at the first CRTC that delivers a ramp, so with several monitors the result describes
    // one of them. CRTCs with a gamma size of 0 are skipped.
    for (int i = 0; resources != nullptr && i < resources->ncrtc && !read; ++i) {
        const int size = XRRGetCrtcGammaSize(dpy, resources->crtcs[i]);
        XRRCrtcGamma* gamma = size > 0 ? XRRGetCrtcGamma(dpy, resources->crtcs[i]) : nullptr;
        if (gamma != nullptr) {
            // The reply's own size: the server may have changed the ramp
            // since the size query.
            read = rampFromCrtcGamma(gamma->red, gamma->green, gamma->blue, gamma->size, ramp);
            XRRFreeGamma(gamma);
        }
    }
    if (resources != nullptr) {
        XRRFreeScreenResources(resources);
    }
    return read;
}

bool LinuxGLDriver::setGammaRamp(DeviceContext dc, const GammaRamp& ramp) {
    Display* dpy = display();
    if (dc == nullptr || dpy == nullptr) {
        return false;
    }
    setLastXError(0);
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(dpy, DefaultRootWindow(dpy));
    bool written = false;
    // Writes every CRTC that has a gamma ramp, whereas getGammaRamp reads only one.
    for (int i = 0; resources != nullptr && i < resources->ncrtc; ++i) {
        const int size = XRRGetCrtcGammaSize(dpy, resources->crtcs[i]);
        XRRCrtcGamma* gamma = size > 0 ? XRRAllocGamma(size) : nullptr;
        if (gamma == nullptr) {
            continue;
        }
        // Stretches or shrinks the 256 entries to the CRTC's size: with 1024 entries, the last one
        // reads 1023 * 255 / 1023 = 255.
        for (int entry = 0; entry < size; ++entry) {
            gamma->red[entry] = sample(ramp.red, 256, entry, size);
            gamma->green[entry] = sample(ramp.green, 256, entry, size);
            gamma->blue[entry] = sample(ramp.blue, 256, entry, size);
        }
        XRRSetCrtcGamma(dpy, resources->crtcs[i], gamma);
        XRRFreeGamma(gamma);
        written = true;
    }
    if (resources != nullptr) {
        XRRFreeScreenResources(resources);
    }
    // The flag only says a request was sent. An error on one CRTC fails the whole call, although
    // others may already show the new ramp.
    return written && !syncFailed();
}

// Methods here that clear the error before their request overwrite this value, so read it before
// making another call.
std::uint32_t LinuxGLDriver::lastError() {
    return lastXError();
}

void LinuxGLDriver::setLastError(std::uint32_t code) {
    setLastXError(code);
}

std::string LinuxGLDriver::errorText(std::uint32_t code) {
    // Zero-filled, so without a display the result is an empty string.
    char text[256] = {};
    if (Display* dpy = display()) {
        XGetErrorText(dpy, static_cast<int>(code), text, sizeof text);
    }
    return text;
}

} // namespace linux_backend
} // namespace norvo::os
