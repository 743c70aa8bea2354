/*
 * Builds render contexts on fake windowing, driver and OpenGL objects and checks how a window gets
 * its pixel format and context, how the gamma ramp is saved and restored, and what is thrown or
 * logged when a step fails. Construction does most of the work, so each test arranges the fakes'
 * answers or failures first and then inspects the recorded requests. A chooser that needs a
 * context is asked through a short-lived auxiliary window; otherwise the main window is asked
 * directly. If the chooser gives no format, the standard choice takes over.
 */
#include "FakeDevice.h"
#include "LogCapture.h"
#include "core/Exception.h"
#include "renderer/gl/GLGammaRamp.h"
#include "renderer/gl/GLRenderContext.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using norvo::renderer::RendererSettings;
using norvo::renderer::gl::GLRenderContext;

// Fixture with a registered main window and default settings, but no context yet. The device is
// declared before dispatch, which is initialised from it. Contexts are locals of the tests, so
// they are gone before the fixture's device is.
class GLRenderContextTest : public ::testing::Test {
protected:
    GLRenderContextTest() {
        device.windowing.registerClass("GLRenderer", 0x2B);
        window = device.windowing.createWindow("GLRenderer", "Norvo OpenGL Renderer", 0, 0, 0, 0, 800, 600);
    }

    std::unique_ptr<GLRenderContext> makeContext() {
        // Reads settings and window at the time of the call, so a test can change either
        // beforehand or build a second context on another window.
        return std::make_unique<GLRenderContext>(settings, window, device.windowing, device.driver, dispatch);
    }

    // Returns the message of a core exception, or a marker text that matches no expected message,
    // so a missing throw fails the comparison. Exceptions of other types pass through and fail the
    // test.
    std::string thrownBy(const std::function<void()>& action) {
        try {
            action();
        } catch (const ::core::Exception& exception) {
            return exception.getMessage();
        }
        return "(nothing thrown)";
    }

    norvo::testing::FakeDevice device;
    norvo::renderer::gl::GLDispatch dispatch = device.gl.dispatch();
    RendererSettings settings;
    norvo::os::WindowHandle window = nullptr;
};

TEST_F(GLRenderContextTest, ProbesThroughAnAuxiliaryWindowEvenWithoutSamples) {
    auto context = makeContext();

    const auto& windows = device.windowing.mWindows;
    // Index 0 is the fixture's window and index 1 the auxiliary one, which stays in the record
    // after it has been destroyed.
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(windows[1].className, "mWndClassNameAux");
    EXPECT_EQ(windows[1].caption, "Norvo Auxiliary Window");
    EXPECT_EQ(windows[1].width, 800 + 16);
    EXPECT_EQ(windows[1].height, 600 + 39);
    EXPECT_FALSE(windows[1].alive);
    // The class stays registered although its window is gone, and a later probe relies on finding
    // it.
    EXPECT_TRUE(device.windowing.isRegistered("mWndClassNameAux"));

    ASSERT_EQ(device.driver.mMultisampleRequests.size(), 1u);
    const auto& request = device.driver.mMultisampleRequests[0];
    EXPECT_EQ(request.className, "mWndClassNameAux");
    EXPECT_EQ(request.maxFormats, 1u);
    // Key and value pairs closed by a pair of zeros. Only the values after 0x2041 and 0x2042
    // depend on the sample count; both are 0 here.
    const std::vector<int> attributes = {0x2001, 1,  0x2010, 1,  0x2003, 0x2027, 0x2014, 24, 0x201B, 8, 0x2022,
                                         24,     0x2023, 8,  0x2011, 1,  0x2041, 0, 0x2042, 0, 0, 0};
    EXPECT_EQ(request.intAttributes, attributes);
    EXPECT_EQ(request.floatAttributes, (std::vector<float>{0.0f, 0.0f}));

    // The chooser's answer is the main window's format; the standard choice served only the auxiliary window.
    EXPECT_EQ(device.driver.mFormatsSet.at("GLRenderer"), device.driver.mMultisampleFormat);
    ASSERT_EQ(device.driver.mStandardRequests.size(), 1u);
    EXPECT_EQ(device.driver.mStandardRequests[0].className, "mWndClassNameAux");
    // One context for the probe and one for the window. Only one is still alive, so the probe's
    // context was deleted.
    EXPECT_EQ(device.driver.mContextsCreated, 2);
    EXPECT_EQ(device.driver.mLiveContexts.size(), 1u);
    EXPECT_FALSE(context->isMultisampled());
}

// GLX chooses from the display's configs: no auxiliary window or context,
// the same request on the main window, and one context in all.
TEST_F(GLRenderContextTest, ChooserWithoutContextIsAskedOnTheWindowItself) {
    device.driver.mChooserNeedsContext = false;
    for (const unsigned samples : {0u, 4u}) {
        SCOPED_TRACE(samples);
        settings.mSamples = samples;
        // The fake's records add up over both passes, so this one is cleared, and windows and
        // contexts are compared with counts taken before construction.
        device.driver.mMultisampleRequests.clear();
        // A window that already has a pixel format is accepted without asking the chooser, so each
        // pass needs a new one.
        device.windowing.destroyWindow(window);
        window = device.windowing.createWindow("GLRenderer", "Norvo OpenGL Renderer", 0, 0, 0, 0, 800, 600);
        const int contextsBefore = device.driver.mContextsCreated;
        const std::size_t windowsBefore = device.windowing.mWindows.size();
        auto context = makeContext();

        EXPECT_EQ(device.windowing.mWindows.size(), windowsBefore);
        EXPECT_FALSE(device.windowing.isRegistered("mWndClassNameAux"));
        EXPECT_TRUE(device.driver.mStandardRequests.empty());
        EXPECT_EQ(device.driver.mContextsCreated, contextsBefore + 1);
        ASSERT_EQ(device.driver.mMultisampleRequests.size(), 1u);
        const auto& request = device.driver.mMultisampleRequests[0];
        EXPECT_EQ(request.className, "GLRenderer");
        EXPECT_EQ(request.maxFormats, 1u);
        const std::vector<int> attributes = {0x2001, 1,      0x2010, 1, 0x2003, 0x2027, 0x2014, 24,
                                             0x201B, 8,      0x2022, 24, 0x2023, 8,     0x2011, 1,
                                             0x2041, samples != 0 ? 1 : 0, 0x2042, static_cast<int>(samples), 0, 0};
        EXPECT_EQ(request.intAttributes, attributes);
        EXPECT_EQ(device.driver.mFormatsSet.at("GLRenderer"), device.driver.mMultisampleFormat);
        EXPECT_EQ(context->isMultisampled(), samples != 0);
        context.reset();
        // Each device context must have been returned before the next pass destroys the window.
        EXPECT_EQ(device.driver.mOutstandingDCs, 0);
    }
}

// Without the chooser entry point the standard choice is made twice: request 0 for the auxiliary
// window, request 1 for the main one.
TEST_F(GLRenderContextTest, FourSamplesWithoutChooserUseTheStandardFormatAndStillEnableMultisampling) {
    settings.mSamples = 4;
    device.driver.mMissingWindowSystemProcs = {"wglChoosePixelFormatARB"};
    auto context = makeContext();

    ASSERT_EQ(device.driver.mStandardRequests.size(), 2u);
    const auto& mainRequest = device.driver.mStandardRequests[1];
    EXPECT_EQ(mainRequest.className, "GLRenderer");
    norvo::os::PixelFormatDescriptor expected;
    expected.flags = 0x25;
    expected.colorBits = 24;
    expected.alphaBits = 8;
    expected.depthBits = 24;
    expected.stencilBits = 8;
    EXPECT_EQ(mainRequest.descriptor, expected);
    EXPECT_EQ(device.driver.mFormatsSet.at("GLRenderer"), device.driver.mStandardFormat);

    // The flag follows the requested sample count of 4 and not the source of the format, so
    // GL_MULTISAMPLE is enabled here too.
    EXPECT_TRUE(context->isMultisampled());
    context->makeCurrent();
    EXPECT_TRUE(device.gl.called("glEnable(GL_MULTISAMPLE)"));
}

TEST_F(GLRenderContextTest, FourSamplesAskTheChooserForSampleBuffers) {
    settings.mSamples = 4;
    auto context = makeContext();
    ASSERT_EQ(device.driver.mMultisampleRequests.size(), 1u);
    const std::vector<int>& attributes = device.driver.mMultisampleRequests[0].intAttributes;
    // The last six values are the two sample pairs and the terminator: with mSamples = 4 they read
    // 1 buffer and 4 samples.
    EXPECT_EQ(std::vector<int>(attributes.end() - 6, attributes.end()),
              (std::vector<int>{0x2041, 1, 0x2042, 4, 0, 0}));
}

// A window's pixel format can be set only once, so an existing one is kept: a warning is logged,
// neither the chooser nor a format change is attempted, and the context is created on format 3.
TEST_F(GLRenderContextTest, WindowWithAPixelFormatIsAcceptedUnchanged) {
    device.driver.mPresetFormats["GLRenderer"] = 3;
    norvo::testing::LogCapture log;
    auto context = makeContext();
    EXPECT_TRUE(log.contains(logging::LEVEL_WARNING, "Pixel format already established for window"));
    EXPECT_TRUE(device.driver.mMultisampleRequests.empty());
    EXPECT_EQ(device.driver.mFormatsSet.count("GLRenderer"), 0u);
    EXPECT_EQ(device.driver.getPixelFormat(context->getDC()), 3);
    EXPECT_NE(context->getGLContext(), nullptr);
}

TEST_F(GLRenderContextTest, ProbingTwiceFindsItsClassRegistered) {
    auto first = makeContext();
    // The first window has its format by now and would skip the probe, so the second context gets
    // a window of its own.
    window = device.windowing.createWindow("GLRenderer", "second", 0, 0, 0, 0, 800, 600);
    auto second = makeContext();
    EXPECT_EQ(device.driver.mMultisampleRequests.size(), 2u);
    EXPECT_EQ(device.windowing.mRegistrations.size(), 2u); // "GLRenderer" and the auxiliary class, once each
}

TEST_F(GLRenderContextTest, GammaRampIsSavedSetAndRestored) {
    // Copied before the context exists, so it can be compared after the ramp has been changed and
    // restored.
    const norvo::os::GammaRamp display = device.driver.mDisplayRamp;
    auto context = makeContext();
    ASSERT_TRUE(context->setGamma(2.0f, 2.0f, 2.0f));
    EXPECT_EQ(device.driver.mDisplayRamp, norvo::renderer::gl::computeGammaRamp(2.0f, 2.0f, 2.0f));
    EXPECT_EQ(device.driver.mGammaWrites.back().className, "GLRenderer");

    context->release();
    EXPECT_EQ(device.driver.mDisplayRamp, display);
    // The ramp is written through the window while the context lives, but restored through a
    // device context that belongs to no window class.
    EXPECT_EQ(device.driver.mGammaWrites.back().className, ""); // through the desktop
    EXPECT_TRUE(device.driver.mLiveContexts.empty());
    EXPECT_EQ(device.driver.mCurrentContext, nullptr);
}

// The ramp is read during construction, and a failure there is logged but not fatal. With nothing
// saved, destruction must not write a ramp back to the display.
TEST_F(GLRenderContextTest, UnreadableGammaRampIsLoggedAndNeverWrittenBack) {
    device.driver.mFailGetGamma = true;
    norvo::testing::LogCapture log;
    auto context = makeContext();
    EXPECT_TRUE(log.contains(logging::LEVEL_ERROR, "Unable to retrieve system gamma ramp"));
    context.reset();
    EXPECT_TRUE(device.driver.mGammaWrites.empty());
}

// Each row breaks one step and gives the exact exception message, plus the log text where the
// cause is logged separately. A null log text means that only the exception is checked.
TEST_F(GLRenderContextTest, FailuresThrowTheirMessages) {
    struct Case {
        const char* name;
        std::function<void(norvo::fakes::FakeGLDriver&)> arrange;
        const char* message;
        const char* logged;
    };
    const Case cases[] = {
        {"no DC", [](auto& d) { d.mFailGetDC = true; }, "Unable to retrieve DC from WND", nullptr},
        {"no format",
         [](auto& d) {
             // Both choices must fail: with only the chooser's answer at zero, the standard format
             // would still be tried.
             d.mStandardFormat = 0;
             d.mMultisampleFormat = 0;
         },
         "Pixel format creation failed. GLRenderContext could not be creaated!", "Can't find a suitable pixelformat."},
        {"format refused",
         [](auto& d) {
             d.mFailSetPixelFormat = true;
             // The log gives the error in hexadecimal, while the system text ends in decimal:
             // 0x7D0 is 2000.
             d.mLastError = 0x7D0;
         },
         "Pixel format creation failed. GLRenderContext could not be creaated!",
         "Unable to set pixel format (error=7D0): fake system error 2000"},
        {"no context", [](auto& d) { d.mFailCreateContext = true; }, "Unable to create GL Rendering Context", nullptr},
    };
    for (const Case& c : cases) {
        // A new device per case keeps one row's failure switches from affecting the next.
        norvo::testing::FakeDevice fresh;
        fresh.windowing.registerClass("GLRenderer", 0x2B);
        const norvo::os::WindowHandle target = fresh.windowing.createWindow("GLRenderer", "", 0, 0, 0, 0, 8, 8);
        c.arrange(fresh.driver);
        const auto freshDispatch = fresh.gl.dispatch();
        norvo::testing::LogCapture log;
        // Constructs a temporary that is destroyed at once; only the constructor's exception
        // matters.
        EXPECT_EQ(thrownBy([&] { GLRenderContext(settings, target, fresh.windowing, fresh.driver, freshDispatch); }),
                  c.message)
            << c.name;
        if (c.logged != nullptr) {
            EXPECT_TRUE(log.contains(logging::LEVEL_ERROR, c.logged)) << c.name;
        }
    }
}

TEST_F(GLRenderContextTest, FailedContextDeletionThrowsOnRelease) {
    auto context = makeContext();
    device.driver.mFailDeleteContext = true;
    EXPECT_EQ(thrownBy([&] { context->release(); }), "Unable to delete GL Context");
    // Released once: the destructor does not try again.
    device.driver.mFailDeleteContext = false;
    context.reset();
    EXPECT_EQ(device.driver.mLiveContexts.size(), 1u);
}

// A class that cannot be registered is fatal, whereas a failure to create the auxiliary window
// only leads to the standard format.
TEST_F(GLRenderContextTest, AuxiliaryClassThatCannotBeRegisteredThrows) {
    device.windowing.mFailRegister = {"mWndClassNameAux"};
    EXPECT_EQ(thrownBy([&] { makeContext(); }), "(createWindowAux) Failed To Register The Window Class");
}

TEST_F(GLRenderContextTest, ProbeFailuresFallBackToTheStandardFormat) {
    device.windowing.mFailCreate = {"mWndClassNameAux"};
    norvo::testing::LogCapture log;
    auto context = makeContext();
    EXPECT_TRUE(log.contains(logging::LEVEL_WARNING, "Unable to create auxiliary window for setting up MSAA"));
    // When the auxiliary window cannot be created, its class is unregistered again, unlike after a
    // successful probe.
    EXPECT_FALSE(device.windowing.isRegistered("mWndClassNameAux"));
    EXPECT_EQ(device.driver.mFormatsSet.at("GLRenderer"), device.driver.mStandardFormat);
}

TEST_F(GLRenderContextTest, SetSizeUpdatesViewportAndAspect) {
    auto context = makeContext();
    context->setSize(640, 480);
    EXPECT_EQ(context->getSettings().mViewport.mWidth, 640u);
    EXPECT_EQ(context->getSettings().mViewport.mHeight, 480u);
    // The aspect is recomputed from the new size, 640 / 480 or about 1.333, and must be a float
    // division: integers would give 1.
    EXPECT_FLOAT_EQ(context->getSettings().mViewport.mAspect, 640.0f / 480.0f);
}

} // namespace
