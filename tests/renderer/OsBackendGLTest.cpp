// The build's real windowing and OpenGL driver backends, through the
// interfaces the renderer uses. Needs a display.

#include "os/GLDriver.h"
#include "renderer/gl/GLHeaders.h"
#include "os/Windowing.h"
#include "renderer/gl/GLRenderContext.h"
#include "renderer/gl/GLWindowStyle.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <set>
#include <sstream>
#include <string>

namespace {

using namespace norvo::os;

// Gives each test a freshly registered class and a window of its own that has no pixel format yet.
// GoogleTest runs TearDown even when SetUp skips or fails, so the cleanup has to cope with a
// missing window.
class OsBackendGLTest : public ::testing::Test {
protected:
    void SetUp() override {
#if !defined(_WIN32)
        const char* display = std::getenv("DISPLAY");
        if (display == nullptr || *display == '\0') {
            GTEST_SKIP() << "no display";
        }
#endif
        // Must be Registered and not AlreadyExists: a class left behind by an earlier test fails
        // here instead of being reused silently.
        ASSERT_EQ(windowing.registerClass(kClass, norvo::renderer::gl::kRenderWindowClassStyle),
                  ClassRegistration::Registered);
        window = windowing.createWindow(kClass, "Backend Test", kStyleOverlappedWindow, 0, 0, 0, 64, 48);
        if (window == nullptr) {
            windowing.unregisterClass(kClass);
            GTEST_SKIP() << "the display refuses windows";
        }
    }

    void TearDown() override {
        // A test may have destroyed the window itself, hence the isWindow check. The window goes
        // before the class, because a class with a live window cannot be unregistered.
        if (window != nullptr && windowing.isWindow(window)) {
            windowing.destroyWindow(window);
        }
        windowing.unregisterClass(kClass);
    }

    static constexpr const char* kClass = "NorvoBackendTest";
    Windowing& windowing = Windowing::instance();
    GLDriver& driver = GLDriver::instance();
    WindowHandle window = nullptr;
};

TEST_F(OsBackendGLTest, ClassesAndWindowsFollowTheWin32Rules) {
    // The style differs from the one used in SetUp, yet the answer is AlreadyExists: the name
    // alone decides.
    EXPECT_EQ(windowing.registerClass(kClass, 0), ClassRegistration::AlreadyExists);
    EXPECT_TRUE(windowing.isWindow(window));
    // A class with a live window stays registered.
    EXPECT_FALSE(windowing.unregisterClass(kClass));
    EXPECT_EQ(windowing.createWindow("NorvoNoSuchClass", "", 0, 0, 0, 0, 8, 8), nullptr);

    ASSERT_TRUE(windowing.destroyWindow(window));
    EXPECT_FALSE(windowing.isWindow(window));
    EXPECT_FALSE(windowing.destroyWindow(window));
    // Keeps TearDown from asking about a handle that is no longer valid.
    window = nullptr;
    EXPECT_TRUE(windowing.unregisterClass(kClass));
    EXPECT_FALSE(windowing.unregisterClass(kClass));
    // Shows that the name is free again after unregistering, and leaves TearDown a class to
    // remove.
    EXPECT_EQ(windowing.registerClass(kClass, 0), ClassRegistration::Registered);
}

TEST_F(OsBackendGLTest, AdjustedRectangleHoldsTheClientArea) {
    WindowRect rect{0, 0, 800, 600};
    // The rectangle goes in as the client area and comes back as the outer window. The frame may
    // move the left and top edges below 0, so the sizes are compared, not the corners; equality is
    // allowed for a window without a frame.
    ASSERT_TRUE(windowing.adjustWindowRect(rect, kStyleOverlappedWindow, kExStyleAppWindow | kExStyleWindowEdge));
    EXPECT_GE(rect.right - rect.left, 800);
    EXPECT_GE(rect.bottom - rect.top, 600);
    EXPECT_NE(windowing.currentThreadId(), 0u);
}

// What the current context's framebuffer really has, asked from GL itself:
// a description of another format than the one in force shows up here.
struct FramebufferBits {
    // -1 marks a value that was never read. No bit count is negative, so a failed query cannot
    // compare equal to a description.
    int red = -1;
    int green = -1;
    int blue = -1;
    int alpha = -1;
    int depth = -1;
    int stencil = -1;
    bool doubleBuffered = false;

    // A context must be current on the calling thread. If either query function cannot be found,
    // the result keeps its -1 defaults, and the comparison in the test then fails with readable
    // values.
    static FramebufferBits ofCurrentContext(GLDriver& driver) {
        using GetIntegerv = void(GLAPIENTRY*)(GLenum, GLint*);
        using GetBooleanv = void(GLAPIENTRY*)(GLenum, GLboolean*);
        // The address comes back untyped, so the cast supplies the signature. GLAPIENTRY matters
        // on 32-bit Windows, where OpenGL functions use another calling convention than ordinary
        // ones.
        const auto getInteger = reinterpret_cast<GetIntegerv>(driver.coreProcAddress("glGetIntegerv"));
        const auto getBoolean = reinterpret_cast<GetBooleanv>(driver.coreProcAddress("glGetBooleanv"));
        FramebufferBits bits;
        if (getInteger == nullptr || getBoolean == nullptr) {
            return bits;
        }
        getInteger(0x0D52, &bits.red); // GL_RED_BITS
        getInteger(0x0D53, &bits.green);
        getInteger(0x0D54, &bits.blue);
        getInteger(0x0D55, &bits.alpha);
        getInteger(0x0D56, &bits.depth);
        getInteger(0x0D57, &bits.stencil);
        // GetBooleanv writes a GLboolean, which is not a C++ bool, so it goes through a local.
        GLboolean doubleBuffer = 0;
        getBoolean(0x0C32, &doubleBuffer); // GL_DOUBLEBUFFER
        bits.doubleBuffered = doubleBuffer != 0;
        return bits;
    }
    static FramebufferBits ofDescription(const PixelFormatDescriptor& described) {
        // The values are matched by position, so they must stay in the order in which the members
        // are declared.
        return {described.redBits,   described.greenBits,   described.blueBits,
                described.alphaBits, described.depthBits,   described.stencilBits,
                (described.flags & kPfdDoubleBuffer) != 0};
    }
    // Compares all seven members, so a new member takes part in the checks as soon as both factory
    // functions fill it.
    friend bool operator==(const FramebufferBits&, const FramebufferBits&) = default;
    // Besides failure messages, this text is the key by which the window format test counts
    // distinct formats. A member left out here would make formats that differ only in it count as
    // one.
    friend std::ostream& operator<<(std::ostream& out, const FramebufferBits& bits) {
        return out << "rgba " << bits.red << "/" << bits.green << "/" << bits.blue << "/" << bits.alpha << " depth "
                   << bits.depth << " stencil " << bits.stencil << (bits.doubleBuffered ? " double" : " single");
    }
};

// Walks the full life of a context in the order it requires: library, device context, pixel
// format, context, make current, draw, then release in reverse.
TEST_F(OsBackendGLTest, ChosenPixelFormatCarriesAContextThatDraws) {
    ASSERT_TRUE(driver.loadLibrary());
    EXPECT_NE(driver.coreProcAddress("glGetString"), nullptr);
    // An unknown name has to give null, since null is how a caller detects an absent function.
    EXPECT_EQ(driver.coreProcAddress("glNoSuchFunctionAtAll"), nullptr);

    DeviceContext dc = driver.getDC(window);
    ASSERT_NE(dc, nullptr);
    // A new window has no format, reported as 0. That makes the same question after setPixelFormat
    // meaningful.
    EXPECT_EQ(driver.getPixelFormat(dc), 0);
    // The probe's own request: 8 bits a channel, 24-bit depth, 8-bit stencil.
    norvo::renderer::RendererSettings settings;
    settings.mRedBits = settings.mGreenBits = settings.mBlueBits = settings.mAlphaBits = 8;
    settings.mDepthBits = 24;
    settings.mStencilBits = 8;
    const PixelFormatDescriptor wanted = norvo::renderer::gl::GLRenderContext::standardDescriptor(settings);
    const int format = driver.choosePixelFormat(dc, wanted);
    // Format indices start at 1, and 0 means that nothing was chosen.
    ASSERT_GT(format, 0);
    PixelFormatDescriptor described;
    // The result is the number of formats, as the next test uses it, so anything above 0 means
    // that `described` was filled.
    ASSERT_GT(driver.describePixelFormat(dc, format, described), 0);
    // Masking first ignores other flags the format may carry, while still requiring all three of
    // these.
    EXPECT_EQ(described.flags & (kPfdSupportOpenGL | kPfdDrawToWindow | kPfdDoubleBuffer),
              kPfdSupportOpenGL | kPfdDrawToWindow | kPfdDoubleBuffer);
    // Counts red, green and blue without alpha: 8 + 8 + 8 = 24, although 8 alpha bits were
    // requested as well.
    EXPECT_EQ(24, described.colorBits);
#if !defined(_WIN32)
    // The GLX backend asks for exactly these bits first, and Xvfb at depth 24
    // has them. ChoosePixelFormat only finds a close match (Wine's has no
    // alpha), so Windows is held to the description check below alone.
    EXPECT_EQ((FramebufferBits{8, 8, 8, 8, 24, 8, true}), FramebufferBits::ofDescription(described));
#endif
    // The format must be set before createContext, because the context is created for the format
    // of its device context.
    ASSERT_TRUE(driver.setPixelFormat(dc, format, described));
    EXPECT_EQ(driver.getPixelFormat(dc), format);

    GLContext context = driver.createContext(dc);
    ASSERT_NE(context, nullptr);
    ASSERT_TRUE(driver.makeCurrent(dc, context));
    // Compares what the driver says about the format with what OpenGL reports for the live
    // framebuffer.
    EXPECT_EQ(FramebufferBits::ofDescription(described), FramebufferBits::ofCurrentContext(driver));
    using GetString = const GLubyte*(GLAPIENTRY*)(GLenum);
    const auto getString = reinterpret_cast<GetString>(driver.coreProcAddress("glGetString"));
    const auto* version = reinterpret_cast<const char*>(getString(0x1F02)); // GL_VERSION
    ASSERT_NE(version, nullptr);
    EXPECT_NE(std::string(version), "");
    // Asked only now because Windows resolves functions beyond its core OpenGL library through the
    // current context.
    EXPECT_NE(driver.procAddress("glActiveTexture"), nullptr);
    // The function name differs between window systems, so it is taken from the driver rather than
    // written here.
    const auto extensions = reinterpret_cast<ExtensionsStringProc>(
        driver.windowSystemProcAddress(driver.windowSystemNames().extensionsStringProc));
    ASSERT_NE(extensions, nullptr);
    EXPECT_NE(extensions(dc), nullptr);
    EXPECT_TRUE(driver.swapBuffers(dc));
    // The context is detached before it is deleted, and the device context is given back last.
    EXPECT_TRUE(driver.makeCurrent(nullptr, nullptr));
    EXPECT_TRUE(driver.deleteContext(context));
    EXPECT_TRUE(driver.releaseDC(window, dc));
}

// Each window format's description is the format set, not a neighbour: the
// framebuffer a context gets on it has exactly the bits described. Formats
// next to each other differ in some of these, so an off-by-one shows.
TEST_F(OsBackendGLTest, EveryWindowFormatIsDescribedAsItIs) {
    ASSERT_TRUE(driver.loadLibrary());
    DeviceContext dc = driver.getDC(window);
    ASSERT_NE(dc, nullptr);
    PixelFormatDescriptor first;
    // Only the returned count matters here; the description of format 1 is read again inside the
    // loop.
    const int count = driver.describePixelFormat(dc, 1, first);
    ASSERT_GT(count, 1) << "one format leaves no neighbour to mistake";
    // Enough window formats to cover each kind of neighbour, few enough to
    // stay quick where a driver lists hundreds.
    constexpr int kFormatsTried = 24;
    // Counts formats that passed every step, not indices. Unusable formats skipped below therefore
    // do not use up the 24 tries.
    int checked = 0;
    std::set<std::string> distinct;
    for (int format = 1; format <= count && checked < kFormatsTried; ++format) {
        PixelFormatDescriptor described;
        ASSERT_GT(driver.describePixelFormat(dc, format, described), 0) << format;
        const std::uint32_t needed = kPfdSupportOpenGL | kPfdDrawToWindow;
        // Formats that cannot draw to a window through OpenGL, or that are not RGBA, could not
        // carry the context made below.
        if ((described.flags & needed) != needed || described.pixelType != kPfdTypeRgba) {
            continue;
        }
        // A window takes one format for its life: a fresh one per format,
        // torn down even when a check below stops the test.
        struct ProbeWindow {
            // The two references come from the initialiser and the handles start as null, so the
            // destructor undoes just the steps that succeeded. A failed ASSERT returns from the
            // test body, which runs it as well.
            Windowing& windowing;
            GLDriver& driver;
            WindowHandle window = nullptr;
            DeviceContext dc = nullptr;
            GLContext context = nullptr;
            ~ProbeWindow() {
                // The order is the reverse of acquisition: a current context is detached before
                // deletion, and the device context is released while its window still exists.
                if (context != nullptr) {
                    driver.makeCurrent(nullptr, nullptr);
                    driver.deleteContext(context);
                }
                if (dc != nullptr) {
                    driver.releaseDC(window, dc);
                }
                if (window != nullptr) {
                    windowing.destroyWindow(window);
                }
            }
        } probe{windowing, driver};
        // Uses the fixture's class, so each probe window must be gone before TearDown unregisters
        // it. The end of the loop pass takes care of that.
        probe.window = windowing.createWindow(kClass, "Format", kStyleOverlappedWindow, 0, 0, 0, 16, 16);
        ASSERT_NE(probe.window, nullptr) << format;
        probe.dc = driver.getDC(probe.window);
        ASSERT_TRUE(driver.setPixelFormat(probe.dc, format, described)) << format;
        probe.context = driver.createContext(probe.dc);
        ASSERT_NE(probe.context, nullptr) << format;
        ASSERT_TRUE(driver.makeCurrent(probe.dc, probe.context)) << format;
        const FramebufferBits bits = FramebufferBits::ofCurrentContext(driver);
        EXPECT_EQ(FramebufferBits::ofDescription(described), bits) << "format " << format;
        std::ostringstream text;
        text << bits;
        // FramebufferBits has equality but no ordering, so the set stores its text, such as "rgba
        // 8/8/8/8 depth 24 stencil 8 double".
        distinct.insert(text.str());
        ++checked;
    }
    EXPECT_GE(distinct.size(), 2u) << "the formats tried must differ, or a neighbour could pass for any of them";
    EXPECT_GT(checked, 1);
    // This device context served only to list formats; the fixture's own window never receives
    // one.
    driver.releaseDC(window, dc);
}

TEST_F(OsBackendGLTest, MultisampleChooserAnswersWithAFormat) {
    DeviceContext dc = driver.getDC(window);
    ASSERT_NE(dc, nullptr);
    norvo::renderer::RendererSettings settings;
    const PixelFormatDescriptor standard = norvo::renderer::gl::GLRenderContext::standardDescriptor(settings);
    const int format = driver.choosePixelFormat(dc, standard);
    // A context on an ordinary format has to be current first, because on Windows the chooser is
    // an extension function found through the current context.
    ASSERT_TRUE(driver.setPixelFormat(dc, format, standard));
    GLContext context = driver.createContext(dc);
    ASSERT_TRUE(driver.makeCurrent(dc, context));
    const auto choose = reinterpret_cast<ChoosePixelFormatProc>(
        driver.windowSystemProcAddress(driver.windowSystemNames().choosePixelFormatProc));
#if defined(_WIN32)
    // The chooser is an optional extension on Windows. GTEST_SKIP returns at once, so everything
    // is released before it.
    if (choose == nullptr) {
        driver.makeCurrent(nullptr, nullptr);
        driver.deleteContext(context);
        driver.releaseDC(window, dc);
        GTEST_SKIP() << "this OpenGL driver has no wglChoosePixelFormatARB";
    }
#else
    ASSERT_NE(choose, nullptr) << "the GLX backend always offers the chooser";
#endif
    // Window, OpenGL, 24 colour bits, 16 depth bits, double-buffered, no
    // sample buffers: every driver has such a format.
    const int attributes[] = {0x2001, 1, 0x2010, 1, 0x2014, 24, 0x2022, 16, 0x2011, 1, 0x2041, 0, 0x2042, 0, 0, 0};
    // A zero pair ends the list, so there are no float attributes.
    const float floats[] = {0.0f, 0.0f};
    int chosen = 0;
    unsigned count = 0;
    // Room for one format is given. The call also succeeds when nothing matches, so the count must
    // be checked before `chosen` is used.
    ASSERT_NE(choose(dc, attributes, floats, 1, &chosen, &count), 0);
    ASSERT_GT(count, 0u);
    PixelFormatDescriptor described;
    ASSERT_GT(driver.describePixelFormat(dc, chosen, described), 0);
    // The attributes are minimums; the flags must all be there.
    EXPECT_EQ(described.flags & (kPfdSupportOpenGL | kPfdDrawToWindow | kPfdDoubleBuffer),
              kPfdSupportOpenGL | kPfdDrawToWindow | kPfdDoubleBuffer);
    EXPECT_GE(described.colorBits, 24);
    EXPECT_GE(described.depthBits, 16);
    driver.makeCurrent(nullptr, nullptr);
    driver.deleteContext(context);
    driver.releaseDC(window, dc);
}

TEST_F(OsBackendGLTest, GammaRampRoundTripsWhereTheDisplayHasOne) {
    // The gamma ramp belongs to the display, not to a window, so the desktop's device context is
    // used.
    DeviceContext desktop = driver.getDesktopDC();
    ASSERT_NE(desktop, nullptr);
    GammaRamp saved;
    if (!driver.getGammaRamp(desktop, saved)) {
        driver.releaseDesktopDC(desktop);
        GTEST_SKIP() << "the display has no gamma ramp";
    }
    // Starting from a copy leaves green and blue as they were; only red changes.
    GammaRamp dimmed = saved;
    for (int i = 0; i < 256; ++i) {
        // Half the slope of a linear ramp of i x 256. The largest entry is 255 x 128 = 32640,
        // which fits in 16 bits.
        dimmed.red[i] = static_cast<std::uint16_t>(i * 128);
    }
    ASSERT_TRUE(driver.setGammaRamp(desktop, dimmed));
    GammaRamp read;
    ASSERT_TRUE(driver.getGammaRamp(desktop, read));
    // Entry 200 must come back as exactly 25600, so a driver that accepts the ramp without storing
    // it fails.
    EXPECT_EQ(read.red[200], 200 * 128);
    // The change affects the whole display and not just this process, so the saved ramp is put
    // back.
    EXPECT_TRUE(driver.setGammaRamp(desktop, saved));
    EXPECT_TRUE(driver.releaseDesktopDC(desktop));
}

} // namespace
