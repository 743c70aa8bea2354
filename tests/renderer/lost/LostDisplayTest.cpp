// The Linux backends and the renderer after the X connection broke under a
// live renderer: the backend calls fail at once instead of reaching Xlib or
// GLX, creating a renderer fails with a RenderException, and the capability
// probe falls back. Needs a display.

#include "LogCapture.h"
#include "app/CapabilityProbe.h"
#include "core/Exception.h"
#include "os/GLDriver.h"
#include "os/Windowing.h"
#include "os/linux/LinuxDisplay.h"
#include "renderer/RenderException.h"
#include "renderer/gl/GLRenderer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using norvo::renderer::Renderer;
using norvo::renderer::gl::GLRenderer;

// The order matters: the renderer must be live before the connection is dropped, and the first
// renderer, its window and its window class must be gone before the second creation is tried. The
// steps share the Windowing and GLDriver singletons, so they form one test.
TEST(LostDisplayTest, EverythingFailsCleanlyOnceTheConnectionBroke) {
    const char* name = std::getenv("DISPLAY");
    // An empty DISPLAY is treated like an unset one; both skip the test instead of failing it.
    if (name == nullptr || *name == '\0') {
        GTEST_SKIP() << "no display";
    }
    norvo::os::Windowing& windowing = norvo::os::Windowing::instance();
    norvo::os::GLDriver& driver = norvo::os::GLDriver::instance();
    norvo::renderer::RendererSettings settings;
    settings.mViewport = norvo::renderer::Viewport{0, 0, 64, 48, 4.0f / 3.0f, false};
    const norvo::renderer::RenderThreadInfo threadInfo{0, windowing.currentThreadId()};

    GLRenderer::create(threadInfo, settings);
    auto& live = static_cast<GLRenderer&>(*Renderer::getInstance());
    // The handle is kept in a local because destroyWindow() below needs it after the renderer has
    // been deleted.
    const norvo::os::WindowHandle window = live.getWindow();
    ASSERT_FALSE(windowing.displayLost());

    norvo::os::linux_backend::abandonDisplay();
    EXPECT_TRUE(windowing.displayLost());
    EXPECT_EQ(norvo::os::linux_backend::display(), nullptr);

    // The live renderer's window and context are gone with the server.
    norvo::os::DeviceContext dc = driver.getDC(window);
    // getDC() still returns a context after the loss, and the calls below need one to show that
    // they fail by themselves. The assertion stops the test if it is null.
    ASSERT_NE(dc, nullptr);
    EXPECT_FALSE(driver.swapBuffers(dc));
    EXPECT_EQ(driver.choosePixelFormat(dc, norvo::os::PixelFormatDescriptor{}), 0);
    EXPECT_EQ(driver.createContext(dc), nullptr);
    EXPECT_FALSE(driver.makeCurrent(nullptr, nullptr));
    EXPECT_EQ(driver.getDesktopDC(), nullptr);
    // present() reports true even though swapBuffers() on the same window fails, so a lost display
    // does not surface through its return value.
    EXPECT_TRUE(live.present());
    try {
        live.shutdown();
        // ADD_FAILURE() records the error and carries on, while FAIL() would leave the test before
        // the singleton is deleted.
        ADD_FAILURE() << "shut down";
    } catch (const ::core::Exception& exception) {
        EXPECT_EQ(exception.getMessage(), "Unable to delete GL Context");
    }
    // shutdown() ended in an exception, so the instance is deleted explicitly to make room for the
    // next create().
    Renderer::deleteSingleton();
    EXPECT_TRUE(windowing.destroyWindow(window));
    EXPECT_TRUE(windowing.unregisterClass("GLRenderer"));

    try {
        GLRenderer::create(threadInfo, settings);
        ADD_FAILURE() << "created";
    } catch (const norvo::renderer::RenderException& exception) {
        EXPECT_EQ(exception.getMessage(),
                  "The display connection was lost (Unable to create renderer. Window Creation Error)");
    }
    EXPECT_EQ(Renderer::getInstance(), nullptr);
    // The class was already unregistered above, so a false result here shows that the failed
    // creation left no class registered behind it.
    EXPECT_FALSE(windowing.unregisterClass("GLRenderer"));

    norvo::app::CapabilityReport report;
    // The nines are marker values: the expected 1 and 0 can only appear if the probe overwrites
    // the fields when it falls back.
    report.textureUnits = 9;
    report.rendererVersion = 9;
    norvo::testing::LogCapture log;
    norvo::app::probeCapabilities(report);
    EXPECT_EQ(report.textureUnits, 1u);
    EXPECT_EQ(report.rendererVersion, 0u);
    EXPECT_EQ(report.shadingLanguageVersion, 0u);
    // This is an assertion because the next check calls back() on the captured lines, which needs
    // at least one entry.
    ASSERT_EQ(log.at(logging::LEVEL_ERROR), std::vector<std::string>{"Unable to initialize renderer"});
    EXPECT_EQ(log.lines().back().exception,
              "Exception: The display connection was lost (Unable to create renderer. Window Creation Error)");
}

} // namespace
