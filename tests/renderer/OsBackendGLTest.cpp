// The build's real windowing and OpenGL driver backends, through the
// interfaces the renderer uses. Needs a display.

#include "os/GLDriver.h"
#include "renderer/gl/GLHeaders.h"
#include "os/Windowing.h"
#include "renderer/gl/GLRenderContext.h"
#include "renderer/gl/GLWindowStyle.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using namespace norvo::os;

class OsBackendGLTest : public ::testing::Test {
protected:
    void SetUp() override {
#if !defined(_WIN32)
        const char* display = std::getenv("DISPLAY");
        if (display == nullptr || *display == '\0') {
            GTEST_SKIP() << "no display";
        }
#endif
        ASSERT_EQ(windowing.registerClass(kClass, norvo::renderer::gl::kRenderWindowClassStyle),
                  ClassRegistration::Registered);
        window = windowing.createWindow(kClass, "Backend Test", kStyleOverlappedWindow, 0, 0, 0, 64, 48);
        if (window == nullptr) {
            windowing.unregisterClass(kClass);
            GTEST_SKIP() << "the display refuses windows";
        }
    }

    void TearDown() override {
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
    EXPECT_EQ(windowing.registerClass(kClass, 0), ClassRegistration::AlreadyExists);
    EXPECT_TRUE(windowing.isWindow(window));
    // A class with a live window stays registered.
    EXPECT_FALSE(windowing.unregisterClass(kClass));
    EXPECT_EQ(windowing.createWindow("NorvoNoSuchClass", "", 0, 0, 0, 0, 8, 8), nullptr);

    ASSERT_TRUE(windowing.destroyWindow(window));
    EXPECT_FALSE(windowing.isWindow(window));
    EXPECT_FALSE(windowing.destroyWindow(window));
    window = nullptr;
    EXPECT_TRUE(windowing.unregisterClass(kClass));
    EXPECT_FALSE(windowing.unregisterClass(kClass));
    EXPECT_EQ(windowing.registerClass(kClass, 0), ClassRegistration::Registered);
}

TEST_F(OsBackendGLTest, AdjustedRectangleHoldsTheClientArea) {
    WindowRect rect{0, 0, 800, 600};
    ASSERT_TRUE(windowing.adjustWindowRect(rect, kStyleOverlappedWindow, kExStyleAppWindow | kExStyleWindowEdge));
    EXPECT_GE(rect.right - rect.left, 800);
    EXPECT_GE(rect.bottom - rect.top, 600);
    EXPECT_NE(windowing.currentThreadId(), 0u);
}

TEST_F(OsBackendGLTest, ChosenPixelFormatCarriesAContextThatDraws) {
    ASSERT_TRUE(driver.loadLibrary());
    EXPECT_NE(driver.coreProcAddress("glGetString"), nullptr);
    EXPECT_EQ(driver.coreProcAddress("glNoSuchFunctionAtAll"), nullptr);

    DeviceContext dc = driver.getDC(window);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(driver.getPixelFormat(dc), 0);
    norvo::renderer::RendererSettings settings;
    const PixelFormatDescriptor wanted = norvo::renderer::gl::GLRenderContext::standardDescriptor(settings);
    const int format = driver.choosePixelFormat(dc, wanted);
    ASSERT_GT(format, 0);
    PixelFormatDescriptor described;
    ASSERT_GT(driver.describePixelFormat(dc, format, described), 0);
    EXPECT_NE(described.flags & kPfdSupportOpenGL, 0u);
    EXPECT_NE(described.flags & kPfdDrawToWindow, 0u);
    EXPECT_GE(described.depthBits, 16);
    ASSERT_TRUE(driver.setPixelFormat(dc, format, described));
    EXPECT_EQ(driver.getPixelFormat(dc), format);

    GLContext context = driver.createContext(dc);
    ASSERT_NE(context, nullptr);
    ASSERT_TRUE(driver.makeCurrent(dc, context));
    using GetString = const GLubyte*(GLAPIENTRY*)(GLenum);
    const auto getString = reinterpret_cast<GetString>(driver.coreProcAddress("glGetString"));
    const auto* version = reinterpret_cast<const char*>(getString(0x1F02)); // GL_VERSION
    ASSERT_NE(version, nullptr);
    EXPECT_NE(std::string(version), "");
    EXPECT_NE(driver.procAddress("glActiveTexture"), nullptr);
    const auto extensions = reinterpret_cast<ExtensionsStringProc>(
        driver.windowSystemProcAddress(driver.windowSystemNames().extensionsStringProc));
    ASSERT_NE(extensions, nullptr);
    EXPECT_NE(extensions(dc), nullptr);
    EXPECT_TRUE(driver.swapBuffers(dc));
    EXPECT_TRUE(driver.makeCurrent(nullptr, nullptr));
    EXPECT_TRUE(driver.deleteContext(context));
    EXPECT_TRUE(driver.releaseDC(window, dc));
}

TEST_F(OsBackendGLTest, MultisampleChooserAnswersWithAFormat) {
    DeviceContext dc = driver.getDC(window);
    ASSERT_NE(dc, nullptr);
    norvo::renderer::RendererSettings settings;
    const PixelFormatDescriptor standard = norvo::renderer::gl::GLRenderContext::standardDescriptor(settings);
    const int format = driver.choosePixelFormat(dc, standard);
    ASSERT_TRUE(driver.setPixelFormat(dc, format, standard));
    GLContext context = driver.createContext(dc);
    ASSERT_TRUE(driver.makeCurrent(dc, context));
    const auto choose = reinterpret_cast<ChoosePixelFormatProc>(
        driver.windowSystemProcAddress(driver.windowSystemNames().choosePixelFormatProc));
    if (choose != nullptr) {
        const int attributes[] = {0x2001, 1, 0x2010, 1, 0x2014, 24, 0x2022, 16, 0x2011, 1, 0x2041, 0, 0x2042, 0, 0, 0};
        const float floats[] = {0.0f, 0.0f};
        int chosen = 0;
        unsigned count = 0;
        ASSERT_NE(choose(dc, attributes, floats, 1, &chosen, &count), 0);
        if (count > 0) {
            PixelFormatDescriptor described;
            EXPECT_GT(driver.describePixelFormat(dc, chosen, described), 0);
            EXPECT_GE(described.depthBits, 16);
        }
    }
    driver.makeCurrent(nullptr, nullptr);
    driver.deleteContext(context);
    driver.releaseDC(window, dc);
}

TEST_F(OsBackendGLTest, GammaRampRoundTripsWhereTheDisplayHasOne) {
    DeviceContext desktop = driver.getDesktopDC();
    ASSERT_NE(desktop, nullptr);
    GammaRamp saved;
    if (!driver.getGammaRamp(desktop, saved)) {
        driver.releaseDesktopDC(desktop);
        GTEST_SKIP() << "the display has no gamma ramp";
    }
    GammaRamp dimmed = saved;
    for (int i = 0; i < 256; ++i) {
        dimmed.red[i] = static_cast<std::uint16_t>(i * 128);
    }
    ASSERT_TRUE(driver.setGammaRamp(desktop, dimmed));
    GammaRamp read;
    ASSERT_TRUE(driver.getGammaRamp(desktop, read));
    EXPECT_EQ(read.red[200], 200 * 128);
    EXPECT_TRUE(driver.setGammaRamp(desktop, saved));
    EXPECT_TRUE(driver.releaseDesktopDC(desktop));
}

} // namespace
