/*
 * Runs the OpenGL renderer from construction to teardown on a fake window system and driver, which
 * record what they are asked and can be told to fail. A test first sets the device's answers and
 * the renderer settings, because creation reads them, then checks the renderer's state, the
 * exception message, the log or the recorded calls. The renderer is a singleton shared by the
 * whole process, so state can leak from one creation to the next. Tests that loop over cases
 * therefore give each case its own device and release any renderer made on it before that device
 * goes out of scope.
 */
#include "FakeDevice.h"
#include "LogCapture.h"
#include "core/Exception.h"
#include "renderer/RenderException.h"
#include "renderer/gl/GLGammaRamp.h"
#include "renderer/gl/GLRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <functional>
#include <string>

namespace {

using norvo::renderer::Renderer;
using norvo::renderer::RendererSettings;
using norvo::renderer::RenderThreadInfo;
using norvo::renderer::Viewport;
using norvo::renderer::gl::GLRenderer;

// The device is a member and so outlives the destructor body, which shuts down a renderer left
// installed by a test. A test that creates one on a local device must release it itself, since
// that device is gone by then.
class GLRendererTest : public ::testing::Test {
protected:
    ~GLRendererTest() override {
        if (Renderer::getInstance() != nullptr) {
            Renderer::getInstance()->shutdown();
        }
    }

    // Uses the fixture's settings as they are at the time of the call, so tests change them first.
    // Exceptions from creation pass through to the caller.
    GLRenderer& create() {
        GLRenderer::create(threadInfo, settings, device.windowing, device.driver);
        return static_cast<GLRenderer&>(*Renderer::getInstance());
    }

    // The message of the core::Exception that creation throws.
    std::string creationFailure() {
        // Render exceptions are caught here as well, since they derive from core::Exception. If
        // creation succeeds, the placeholder text makes the caller's comparison fail with a
        // readable message.
        try {
            create();
        } catch (const ::core::Exception& exception) {
            return exception.getMessage();
        }
        return "(created)";
    }

    // The size check does not stop the test, so at(0) is used: with no window it throws instead of
    // reading past the end. The list holds pointers, so the returned reference does not point into
    // this local list.
    const norvo::fakes::FakeWindowing::WindowRecord& renderWindow() const {
        const auto windows = device.windowing.windowsOf("GLRenderer");
        EXPECT_EQ(windows.size(), 1u);
        return *windows.at(0);
    }

    norvo::testing::FakeDevice device;
    // The 77 is only a recognisable value that must come back from getRenderThreadInfo()
    // unchanged.
    RenderThreadInfo threadInfo{0, 77};
    // Left alone, these ask for an 800 by 600 window, not fullscreen and not rotated; the sizes
    // expected below rest on that.
    RendererSettings settings;
};

// Constructed but not initialised, as the factory does before initialize().
class UninitialisedRenderer : public GLRenderer {
public:
    // Only forwards to the base constructor, so that a test can build the object directly, without
    // create() and the initialisation that comes with it.
    UninitialisedRenderer(const RenderThreadInfo& info, const RendererSettings& settings, norvo::os::Windowing& w,
                          norvo::os::GLDriver& d)
        : GLRenderer(info, settings, w, d) {}
};

TEST_F(GLRendererTest, BeforeInitialisationCapsHoldTheirDefaults) {
    // 1024 by 768 differs from the default 800 by 600, so the viewport checks below can pass only
    // if the constructor took the size from the settings.
    settings.mViewport = Viewport{0, 0, 1024, 768, 4.0f / 3.0f, false};
    ::core::SmartPtr<GLRenderer> renderer(
        new UninitialisedRenderer(threadInfo, settings, device.windowing, device.driver));
    const norvo::renderer::RenderCaps& caps = renderer->getCaps();
    EXPECT_EQ(caps.mVendor, "Unknown");
    EXPECT_EQ(caps.mDescription, "Unknown");
    EXPECT_TRUE(caps.mHardwareDevice);
    EXPECT_EQ(caps.mVersion, 0u);
    EXPECT_EQ(caps.mTextureUnits, 0);
    EXPECT_FALSE(caps.mS3TCTextures);
    EXPECT_FLOAT_EQ(caps.mMaxAnisotropy, 0.0f);
    EXPECT_EQ(renderer->getViewport(), settings.mViewport);
    EXPECT_EQ(renderer->getTargetViewport(), settings.mViewport);
    EXPECT_EQ(renderer->getFrameNumber(), 0u);
    EXPECT_EQ(renderer->getTextureMemory(), 0u);
    EXPECT_EQ(renderer->getRenderContext(), nullptr);
    // The anisotropy in use starts at 1 and is kept apart from the limit in the caps, which is
    // still 0 because no driver has been asked.
    EXPECT_FLOAT_EQ(renderer->getMaxAnisotropy(), 1.0f);
    // The system library is loaded at construction; nothing else happened yet.
    EXPECT_EQ(device.driver.mLibraryLoads, 1);
    EXPECT_TRUE(device.windowing.mRegistrations.empty());
    EXPECT_TRUE(device.gl.mCalls.empty());
    // The default viewport's aspect is 4/3 as a float.
    std::uint32_t bits = 0;
    // Comparing bits is stricter than a float comparison with tolerance. One third of 2^23 is
    // 2796202.67, which rounds up to 0x2AAAAB, and with the exponent for values from 1 to 2 that
    // gives 0x3FAAAAAB.
    const float aspect = Viewport{}.mAspect;
    std::memcpy(&bits, &aspect, sizeof bits);
    EXPECT_EQ(bits, 0x3FAAAAABu);
}

TEST_F(GLRendererTest, WindowedWindowIsTheClientAreaPlusFrame) {
    GLRenderer& renderer = create();
    ASSERT_EQ(device.windowing.mRegistrations.front().name, "GLRenderer");
    EXPECT_EQ(device.windowing.mRegistrations.front().style, 0x2Bu);
    const auto& window = renderWindow();
    EXPECT_EQ(window.caption, "Norvo OpenGL Renderer");
    EXPECT_EQ(window.style, 0x00CF0000u | 0x06000000u);
    EXPECT_EQ(window.exStyle, 0x00040100u);
    EXPECT_EQ(window.x, 0);
    EXPECT_EQ(window.y, 0);
    // The viewport size is meant for the client area, so the window must be larger by the frame:
    // 800 + 16 = 816 wide and 600 + 39 = 639 high.
    EXPECT_EQ(window.width, 800 + 16);
    EXPECT_EQ(window.height, 600 + 39);
    EXPECT_TRUE(device.windowing.mDisplayModeRequests.empty());
    EXPECT_STREQ(renderer.getWindowClassName(), "GLRenderer");
    EXPECT_STREQ(renderer.getType().getName(), "GLRenderer");
    EXPECT_TRUE(renderer.getType().isA(Renderer::sType));
    EXPECT_TRUE(renderer.getType().isA(norvo::core::Object::sType));
}

// Rotation concerns the picture, not the monitor: the mode is still requested as 800 by 600, while
// the window is made 600 wide and 800 high.
TEST_F(GLRendererTest, RotatedFullscreenSwapsTheWindowButNotTheDisplayMode) {
    settings.mViewport.mRotated = true;
    settings.mFullscreen = true;
    create();
    ASSERT_EQ(device.windowing.mDisplayModeRequests.size(), 1u);
    EXPECT_EQ(device.windowing.mDisplayModeRequests[0].width, 800u);
    EXPECT_EQ(device.windowing.mDisplayModeRequests[0].height, 600u);
    EXPECT_EQ(device.windowing.mDisplayModeRequests[0].bitsPerPixel, 32u);
    const auto& window = renderWindow();
    EXPECT_EQ(window.style, 0x80000000u | 0x06000000u);
    EXPECT_EQ(window.exStyle, 0x00040000u);
    EXPECT_EQ(window.width, 600); // a popup has no frame
    EXPECT_EQ(window.height, 800);
}

// When the display refuses the mode, the user is asked whether a window will do. The prepared Yes
// lets creation go on.
TEST_F(GLRendererTest, RejectedFullscreenModeAcceptedAsWindowed) {
    settings.mFullscreen = true;
    device.windowing.mAcceptDisplayMode = false;
    device.windowing.mAnswers = {norvo::os::MessageBoxAnswer::Yes};
    GLRenderer& renderer = create();
    ASSERT_EQ(device.windowing.mMessageBoxes.size(), 1u);
    EXPECT_EQ(device.windowing.mMessageBoxes[0].text,
              "The requested fullscreen mode is not supported.\nUse windowed mode instead?");
    EXPECT_EQ(device.windowing.mMessageBoxes[0].caption, "Norvo OpenGL Renderer");
    EXPECT_EQ(device.windowing.mMessageBoxes[0].type, 0x34u);
    // The answer is written back to the renderer's settings, so code that asks later sees a
    // windowed renderer although fullscreen was requested.
    EXPECT_FALSE(renderer.getSettings().mFullscreen);
    EXPECT_EQ(renderWindow().style, 0x00CF0000u | 0x06000000u);
}

// The refusal leads to two message boxes, first the question and then the notice that creation was
// aborted. No window may be left and no renderer installed.
TEST_F(GLRendererTest, DecliningFullscreenAbortsCreation) {
    settings.mFullscreen = true;
    device.windowing.mAcceptDisplayMode = false;
    device.windowing.mAnswers = {norvo::os::MessageBoxAnswer::No};
    EXPECT_EQ(creationFailure(), "Renderer creation aborted by user");
    ASSERT_EQ(device.windowing.mMessageBoxes.size(), 2u);
    EXPECT_EQ(device.windowing.mMessageBoxes[1].text, "Renderer creation aborted.");
    EXPECT_EQ(device.windowing.mMessageBoxes[1].caption, "ERROR");
    EXPECT_EQ(device.windowing.mMessageBoxes[1].type, 0x10u);
    EXPECT_TRUE(device.windowing.mWindows.empty());
    EXPECT_EQ(Renderer::getInstance(), nullptr);
}

// The second creation on the same device is the real test of the teardown, because a window class
// that is still registered makes creation fail.
TEST_F(GLRendererTest, CreateShutdownCreateAgain) {
    create();
    Renderer::getInstance()->shutdown();
    EXPECT_EQ(Renderer::getInstance(), nullptr);
    EXPECT_FALSE(device.windowing.isRegistered("GLRenderer"));
    EXPECT_TRUE(device.windowing.windowsOf("GLRenderer").empty());
    EXPECT_TRUE(device.driver.mLiveContexts.empty());
    create();
    EXPECT_NE(Renderer::getInstance(), nullptr);
    EXPECT_EQ(device.windowing.windowsOf("GLRenderer").size(), 1u);
}

TEST_F(GLRendererTest, ShutdownRestoresTheDisplayModeAfterFullscreen) {
    settings.mFullscreen = true;
    create().shutdown();
    EXPECT_EQ(device.windowing.mDisplayModeRestores, 1);
    // The whole list is compared, so shutdown after fullscreen makes exactly one cursor call, with
    // true.
    EXPECT_EQ(device.windowing.mCursorCalls, std::vector<bool>{true});

    settings.mFullscreen = false;
    create().shutdown();
    // The counter runs on from the fullscreen part. Staying at 1 shows that a windowed renderer
    // leaves the display mode alone when it shuts down.
    EXPECT_EQ(device.windowing.mDisplayModeRestores, 1);
}

// Covers each teardown step failing alone and both together. The third report holds both lines, so
// a window that cannot be destroyed does not keep the class from being tried.
TEST_F(GLRendererTest, WindowTeardownFailuresAreReported) {
    struct Case {
        bool failDestroy;
        bool failUnregister;
        const char* report;
    };
    const Case cases[] = {
        {true, false, "[Could not release HWND]\n"},
        {false, true, "[Could not unregister class]\n"},
        {true, true, "[Could not release HWND]\n[Could not unregister class]\n"},
    };
    for (const Case& c : cases) {
        norvo::testing::FakeDevice fresh;
        GLRenderer::create(threadInfo, settings, fresh.windowing, fresh.driver);
        // The faults are switched on only after creation, so that they strike the teardown and
        // nothing before it.
        fresh.windowing.mFailDestroy = c.failDestroy;
        fresh.windowing.mFailUnregister = c.failUnregister;
        try {
            Renderer::getInstance()->shutdown();
            // ADD_FAILURE lets the turn continue, where FAIL would return and skip the release
            // below.
            ADD_FAILURE() << "no exception";
        } catch (const ::core::Exception& exception) {
            EXPECT_EQ(exception.getMessage(), c.report);
        }
        // The failure stops the shutdown before the singleton is released.
        EXPECT_NE(Renderer::getInstance(), nullptr);
        // The failed shutdown left the singleton installed, and the device it uses is about to go
        // out of scope. Deleting it must succeed even with the faults still switched on.
        Renderer::deleteSingleton();
    }
}

// Creation cleans up after itself: the shutdown messages in the log come from the failing
// creation, since the test never calls shutdown().
TEST_F(GLRendererTest, FailedWindowCreationShutsDownAndReleases) {
    device.windowing.mFailCreate = {"GLRenderer"};
    norvo::testing::LogCapture log;
    EXPECT_EQ(creationFailure(), "Unable to create renderer. Window Creation Error");
    EXPECT_EQ(Renderer::getInstance(), nullptr);
    EXPECT_FALSE(device.windowing.isRegistered("GLRenderer"));
    EXPECT_TRUE(log.contains(logging::LEVEL_WARNING, "Shutting down OpenGL renderer..."));
    EXPECT_TRUE(log.contains(logging::LEVEL_WARNING, "OpenGL Renderer shut down completed"));
}

TEST_F(GLRendererTest, ClassStillRegisteredFailsCreation) {
    // Taking the class name beforehand makes the renderer's own registration a duplicate, which is
    // refused.
    device.windowing.registerClass("GLRenderer", 0);
    EXPECT_EQ(creationFailure(), "Failed To Register The Window Class");
    EXPECT_EQ(Renderer::getInstance(), nullptr);
}

TEST_F(GLRendererTest, WithoutMultitextureInitialisationFailsAndLeavesNoRenderer) {
    // Multitexture became part of core OpenGL in 1.3, so version 1.1 would have to list it as an
    // extension, and the text below does not.
    device.gl.mVersion = "1.1";
    device.gl.mExtensions = "GL_EXT_texture_compression_s3tc ";
    try {
        create();
        FAIL() << "created";
    } catch (const norvo::renderer::RenderException& exception) {
        // The exception's message is just the name of the extension that is lacking.
        EXPECT_EQ(exception.getMessage(), "GL_ARB_multitexture");
    }
    EXPECT_EQ(Renderer::getInstance(), nullptr);
}

// Every way creation can fail after the window class was registered: the
// class goes again, a changed display mode is restored, no window or context
// stays alive, and the next creation succeeds.
TEST_F(GLRendererTest, FailedCreationReleasesClassWindowAndDisplayMode) {
    using Answer = norvo::os::MessageBoxAnswer;
    // The flags choose the fault, and the last two fields hold the expected exception text and the
    // number of display mode restores.
    struct Case {
        const char* name;
        bool fullscreen;
        bool acceptMode;
        Answer answer;
        bool failPixelFormat;
        bool failContext;
        bool noMultitexture;
        const char* message;
        // A restore is expected only where fullscreen was requested and the mode was accepted. In
        // the declined case the mode never changed, so the count stays 0.
        int restores;
    };
    const Case cases[] = {
        {"fullscreen declined", true, false, Answer::No, false, false, false, "Renderer creation aborted by user", 0},
        {"pixel format fails", false, true, Answer::Yes, true, false, false,
         "Pixel format creation failed. GLRenderContext could not be creaated!", 0},
        {"context fails", false, true, Answer::Yes, false, true, false, "Unable to create GL Rendering Context", 0},
        {"context fails in fullscreen", true, true, Answer::Yes, false, true, false,
         "Unable to create GL Rendering Context", 1},
        {"no multitexture", false, true, Answer::Yes, false, false, true, "GL_ARB_multitexture", 0},
        {"no multitexture in fullscreen", true, true, Answer::Yes, false, false, true, "GL_ARB_multitexture", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        norvo::testing::FakeDevice fresh;
        // The fault cases work on a copy, so the fixture's settings stay windowed for the second
        // creation of each turn.
        RendererSettings failing = settings;
        failing.mFullscreen = c.fullscreen;
        fresh.windowing.mAcceptDisplayMode = c.acceptMode;
        fresh.windowing.mAnswers = {c.answer};
        fresh.driver.mFailSetPixelFormat = c.failPixelFormat;
        fresh.driver.mFailCreateContext = c.failContext;
        // The device's own strings are kept so that the multitexture case can be undone later in
        // the turn.
        const auto version = fresh.gl.mVersion;
        const auto extensions = fresh.gl.mExtensions;
        if (c.noMultitexture) {
            fresh.gl.mVersion = "1.1";
            fresh.gl.mExtensions = "GL_EXT_texture_compression_s3tc ";
        }
        try {
            GLRenderer::create(threadInfo, failing, fresh.windowing, fresh.driver);
            ADD_FAILURE() << "created";
        } catch (const ::core::Exception& exception) {
            EXPECT_EQ(exception.getMessage(), c.message);
        }
        EXPECT_EQ(Renderer::getInstance(), nullptr);
        EXPECT_FALSE(fresh.windowing.isRegistered("GLRenderer"));
        EXPECT_TRUE(fresh.windowing.windowsOf("GLRenderer").empty());
        EXPECT_TRUE(fresh.driver.mLiveContexts.empty());
        // Device contexts are counted apart from rendering contexts: each one obtained must be
        // given back even when creation stops halfway.
        EXPECT_EQ(fresh.driver.mOutstandingDCs, 0);
        EXPECT_EQ(fresh.windowing.mDisplayModeRestores, c.restores);

        // The same device is repaired rather than replaced. Anything the failed attempt left
        // behind, such as the registered class, would then get in the way of the next creation.
        fresh.windowing.mAcceptDisplayMode = true;
        fresh.driver.mFailSetPixelFormat = false;
        fresh.driver.mFailCreateContext = false;
        fresh.gl.mVersion = version;
        fresh.gl.mExtensions = extensions;
        GLRenderer::create(threadInfo, settings, fresh.windowing, fresh.driver);
        ASSERT_NE(Renderer::getInstance(), nullptr);
        EXPECT_EQ(fresh.windowing.windowsOf("GLRenderer").size(), 1u);
        // The fresh device ends with this turn, so its renderer has to be shut down here and not
        // in the fixture's destructor.
        Renderer::getInstance()->shutdown();
    }
}

// A lost connection must surface as a RenderException. When another step failed too, that step's
// message is kept in parentheses after the general one, so the first cause is not hidden.
TEST_F(GLRendererTest, LostDisplayFailsCreationWithARenderException) {
    struct Case {
        const char* name;
        bool failContext;
        const char* message;
    };
    // Lost after every step reported success, and lost under the context.
    const Case cases[] = {
        {"every step succeeded", false, "The display connection was lost"},
        {"context failed", true, "The display connection was lost (Unable to create GL Rendering Context)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        norvo::testing::FakeDevice fresh;
        // The loss is flagged before creation starts. In the first case no step complains, so
        // creation has to look at the connection itself instead of relying on the results of its
        // steps.
        fresh.windowing.mDisplayLost = true;
        fresh.driver.mFailCreateContext = c.failContext;
        try {
            GLRenderer::create(threadInfo, settings, fresh.windowing, fresh.driver);
            ADD_FAILURE() << "created";
        } catch (const norvo::renderer::RenderException& exception) {
            EXPECT_EQ(exception.getMessage(), c.message);
        }
        EXPECT_EQ(Renderer::getInstance(), nullptr);
        EXPECT_FALSE(fresh.windowing.isRegistered("GLRenderer"));
        EXPECT_TRUE(fresh.driver.mLiveContexts.empty());
    }
}

// The library is loaded during construction, so a missing one throws before the new renderer could
// take the place of the installed one.
TEST_F(GLRendererTest, FailedConstructionKeepsTheInstalledRenderer) {
    GLRenderer& first = create();
    norvo::testing::FakeDevice second;
    second.driver.mLibraryPresent = false;
    try {
        GLRenderer::create(threadInfo, settings, second.windowing, second.driver);
        FAIL() << "created";
    } catch (const norvo::renderer::RenderException& exception) {
        EXPECT_EQ(exception.getMessage(), "Unable to load opengl32.dll: The specified module could not be found.");
    }
    EXPECT_EQ(Renderer::getInstance(), &first);
    // One reference means that the failed attempt took none on the first renderer and dropped none
    // either.
    EXPECT_EQ(first.getRefCount(), 1);
    EXPECT_TRUE(device.windowing.isRegistered("GLRenderer"));
}

TEST_F(GLRendererTest, SetupLogsEveryStepAtItsLevel) {
    device.gl.mVersion = "2.1";
    norvo::testing::LogCapture log;
    create();
    // Whole lists are compared, so an added, dropped or reordered line at this level fails the
    // test.
    EXPECT_EQ(log.at(logging::LEVEL_INFO),
              (std::vector<std::string>{"Initializing OpenGL Renderer...", "OpenGL renderer initialized."}));
    EXPECT_EQ(log.at(logging::LEVEL_DEBUG),
              (std::vector<std::string>{"Creating window...", "Creating Render Context...", "Fetching extensions...",
                                        "Fetching extensions (Open GL version 2.1.0.0)",
                                        "GL extensions fetching finished", "Setting up default frame buffer...",
                                        "Setting up initial states...", "Setting up gamma correction..."}));
    const std::vector<std::string> warnings = log.at(logging::LEVEL_WARNING);
    // Only the last seven warnings are compared; whatever is logged at this level before the caps
    // are built is left open.
    const std::vector<std::string> capsLines(warnings.end() - 7, warnings.end());
    EXPECT_EQ(capsLines, (std::vector<std::string>{"Building caps: renderer", "Building caps: texture",
                                                   "Building caps: lighting", "Building caps: shaders",
                                                   "RenderCaps built",
                                                   "OpenGL Renderer @Board X (ACME v2.1, Shading Language v1.20)",
                                                   "OpenGL Renderer initialization completed"}));
}

// Driver strings are outside text: the caps keep them as they are, log
// lines show their control characters escaped.
TEST_F(GLRendererTest, DriverStringsCannotForgeLogLines) {
    device.gl.mVersion = "2.1";
    device.gl.mVendor = "ACME\nE|forged";
    device.gl.mRenderer = "Board\r";
    device.gl.mExtensions = "GL_ARB_multitexture\nW|forged ";
    norvo::testing::LogCapture log;
    // The caps stay inside the renderer, so this reference is good only while the renderer is
    // installed, here until the fixture's destructor runs.
    const auto& caps = create().getCaps();
    EXPECT_EQ(caps.mVendor, "ACME\nE|forged");
    EXPECT_EQ(caps.mDescription, "OpenGL Renderer @Board\r");
    EXPECT_TRUE(log.contains(logging::LEVEL_WARNING,
                             "OpenGL Renderer @Board\\r (ACME\\nE|forged v2.1, Shading Language v1.20)"));
    const std::vector<std::string> warnings = log.at(logging::LEVEL_WARNING);
    EXPECT_NE(std::find_if(warnings.begin(), warnings.end(),
                           [](const std::string& line) {
                               // rfind() with position 0 tests for a prefix only. The doubled
                               // backslash means the log holds a backslash followed by the letter
                               // n, not a line break.
                               return line.rfind("GL_ARB_multitexture\\nW|forged ", 0) == 0;
                           }),
              warnings.end());
    // No warning may contain a raw line break, wherever the driver's text was put into it.
    for (const std::string& line : warnings) {
        EXPECT_EQ(std::string::npos, line.find_first_of("\r\n")) << line;
    }
}

TEST_F(GLRendererTest, CapsCarryTheDriversAnswers) {
    device.gl.mVersion = "2.1";
    device.gl.mExtensions = "GL_ARB_multitexture GL_EXT_texture_compression_s3tc GL_ARB_texture_float "
                            "GL_ARB_texture_cube_map GL_ARB_depth_texture GL_ARB_texture_rectangle "
                            "GL_ARB_shading_language_100 GL_EXT_texture_filter_anisotropic "
                            "GL_EXT_framebuffer_multisample GL_EXT_depth_bounds_test ";
    // The limits given here differ from one another where a mix-up would matter, such as 4 texture
    // units against 16 image units.
    device.gl.setLimit(GL_MAX_TEXTURE_UNITS, 4);
    device.gl.setLimit(GL_MAX_TEXTURE_IMAGE_UNITS, 16);
    device.gl.setLimit(GL_MAX_LIGHTS, 8);
    device.gl.setLimit(GL_MAX_TEXTURE_SIZE, 8192);
    device.gl.setLimit(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, 8);
    device.gl.setLimit(GL_MAX_SAMPLES_EXT, 4);
    const auto& caps = create().getCaps();
    EXPECT_EQ(caps.mVendor, "ACME");
    EXPECT_EQ(caps.mDescription, "OpenGL Renderer @Board X");
    // Versions are packed one byte per part from the top: 2.1 becomes 0x02010000. The shading
    // language's 1.20 becomes 0x01140000, as 20 is 0x14.
    EXPECT_EQ(caps.mVersion, 0x02010000u);
    EXPECT_EQ(caps.mShadingLanguageVersion, 0x01140000u);
    // The 16 image units win over the 4 units of the older limit.
    EXPECT_EQ(caps.mTextureUnits, 16);
    EXPECT_EQ(caps.mMaxTextureSize, 8192);
    EXPECT_EQ(caps.mMaxLights, 8);
    EXPECT_FLOAT_EQ(caps.mMaxAnisotropy, 8.0f);
    EXPECT_TRUE(caps.mS3TCTextures);
    EXPECT_TRUE(caps.mCompressedTextures);
    // S3TC is the only compression format in the extension text, so the general flag is set and
    // the one for other formats is not.
    EXPECT_FALSE(caps.mOtherCompressedTextures);
    EXPECT_TRUE(caps.mFloatTextures);
    EXPECT_TRUE(caps.mCubeMapTextures);
    EXPECT_TRUE(caps.mDepthTextures);
    EXPECT_TRUE(caps.mRectangleTextures);
    EXPECT_TRUE(caps.mShadingLanguage);
    EXPECT_TRUE(caps.mMultisample); // 2.1 includes it
    EXPECT_TRUE(caps.mFramebufferMultisample);
    EXPECT_EQ(caps.mMaxSamples, 4);
    EXPECT_TRUE(caps.mDepthBoundsTest);
    // No extension for this is listed above; occlusion queries have been part of core OpenGL since
    // 1.5, so version 2.1 is enough.
    EXPECT_TRUE(caps.mOcclusionQuery);
    EXPECT_TRUE(caps.mHardwareDevice);
    // This test sets no limit for these last four values, so they are what the fake device answers
    // by default.
    EXPECT_EQ(caps.mMaxVertexUniformComponents, 512);
    EXPECT_EQ(caps.mMaxVertexAttribs, 16);
    EXPECT_EQ(caps.mMaxVaryingFloats, 32);
    EXPECT_EQ(caps.mMaxFragmentUniformComponents, 1024);
}

TEST_F(GLRendererTest, NoShadingLanguageGivesVersionZero) {
    device.gl.mVersion = "1.4";
    // The version string is absent and its query reports an error as well. Creation must survive
    // both, store version 0, print it as v0.0 and log the failed query.
    device.gl.mShadingLanguageVersion.reset();
    device.gl.mFailingQueries = {GL_SHADING_LANGUAGE_VERSION};
    norvo::testing::LogCapture log;
    const auto& caps = create().getCaps();
    EXPECT_EQ(caps.mShadingLanguageVersion, 0u);
    EXPECT_TRUE(log.contains(logging::LEVEL_WARNING, "OpenGL Renderer @Board X (ACME v1.4, Shading Language v0.0)"));
    EXPECT_TRUE(log.contains(logging::LEVEL_WARNING, "OpenGL error: glGetString(GL_SHADING_LANGUAGE_VERSION_ARB) (500)"));
}

// A failed query costs only its own value. The texture size and light limits read 0, while the
// vertex attribute limit, whose query works, still arrives as 16.
TEST_F(GLRendererTest, QueryErrorsAreLoggedAndInitialisationGoesOn) {
    device.gl.mFailingQueries = {GL_MAX_TEXTURE_SIZE, GL_MAX_LIGHTS, GL_MAX_VARYING_FLOATS};
    norvo::testing::LogCapture log;
    const auto& caps = create().getCaps();
    EXPECT_TRUE(log.contains(logging::LEVEL_WARNING, "OpenGL error: glGetIntegerv(GL_MAX_TEXTURE_SIZE) (500)"));
    EXPECT_TRUE(log.contains(logging::LEVEL_WARNING, "OpenGL error: glGetIntegerv(GL_MAX_LIGHTS) (500)"));
    EXPECT_TRUE(log.contains(logging::LEVEL_WARNING, "OpenGL error: glGetIntegerv(GL_MAX_VARYING_FLOATS,...) (500)"));
    EXPECT_EQ(caps.mMaxTextureSize, 0);
    EXPECT_EQ(caps.mMaxLights, 0);
    EXPECT_EQ(caps.mMaxVertexAttribs, 16);
}

TEST_F(GLRendererTest, InitialStatesFrameAndGamma) {
    settings.mGamma = 2.0f;
    GLRenderer& renderer = create();
    const auto& calls = device.gl.mCalls;
    // Gives the position of a call's first occurrence, or calls.size() if it was never made. The
    // chain from glClearColor to glClear ends with a check against that size, which proves that
    // all four calls were made and in this order.
    const auto at = [&](const std::string& line) { return std::find(calls.begin(), calls.end(), line) - calls.begin(); };
    EXPECT_LT(at("glDisable(GL_RESCALE_NORMAL)"), at("glGetIntegerv(GL_MAX_LIGHTS)"));
    EXPECT_LT(at("glClearColor(0, 0, 0, 1)"), at("glClearDepth(1)"));
    EXPECT_LT(at("glClearDepth(1)"), at("glClearStencil(0)"));
    EXPECT_LT(at("glClearStencil(0)"), at("glClear(16640)"));
    EXPECT_LT(at("glClear(16640)"), static_cast<long>(calls.size()));
    EXPECT_TRUE(device.gl.called("glViewport(0, 0, 800, 600)"));
    // The counter is 0 before initialisation, so setting up the renderer already counts as one
    // frame.
    EXPECT_EQ(renderer.getFrameNumber(), 1u);
    EXPECT_EQ(device.driver.mGammaWrites.back().className, "GLRenderer");
    // The ramp is computed from the gamma in the settings, applied alike to the three channels.
    // The last write counts, and it must go to the renderer's own window.
    EXPECT_EQ(device.driver.mGammaWrites.back().ramp, norvo::renderer::gl::computeGammaRamp(2.0f, 2.0f, 2.0f));
    EXPECT_EQ(renderer.getRenderThreadInfo().mRenderThreadId, 77u);
}

TEST_F(GLRendererTest, VSyncFollowsTheSwapControl) {
    // settingAfter is what the renderer reports once created. A null swapCall means that no swap
    // interval call may be made.
    struct Case {
        bool vsyncWanted;
        const char* windowSystemText;
        bool settingAfter;
        const char* swapCall;
    };
    const Case cases[] = {
        {true, "WGL_EXT_swap_control", true, "wglSwapIntervalEXT(1)"},
        {false, "WGL_EXT_swap_control", false, "wglSwapIntervalEXT(0)"},
        // Without swap control the setting stays as asked.
        {true, "", true, nullptr},
        {false, "", false, nullptr},
    };
    for (const Case& c : cases) {
        norvo::testing::FakeDevice fresh;
        fresh.driver.mWindowSystemExtensions = c.windowSystemText;
        settings.mVSync = c.vsyncWanted;
        GLRenderer::create(threadInfo, settings, fresh.windowing, fresh.driver);
        GLRenderer& renderer = static_cast<GLRenderer&>(*Renderer::getInstance());
        EXPECT_EQ(renderer.getSettings().mVSync, c.settingAfter) << c.vsyncWanted << c.windowSystemText;
        // Creation sets the interval exactly once where the control exists, whether sync is wanted
        // or not, since an interval of 0 has to be set as well.
        EXPECT_EQ(fresh.gl.callsStartingWith("wglSwapIntervalEXT").size(), c.swapCall != nullptr ? 1u : 0u);
        if (c.swapCall != nullptr) {
            EXPECT_TRUE(fresh.gl.called(c.swapCall));
            EXPECT_TRUE(renderer.disableVSync());
            EXPECT_FALSE(renderer.getSettings().mVSync);
        } else {
            // Without the control, turning sync on later has to report failure instead of
            // pretending that it worked.
            EXPECT_FALSE(renderer.enableVSync());
        }
        renderer.shutdown();
    }
}

TEST_F(GLRendererTest, ViewportsCountRowsFromTheBottomAndFollowRotation) {
    // OpenGL counts rows from the bottom, so with a 600 high output the row becomes 600 - 20 - 50
    // = 530. On a rotated output x and y change places, and so do width and height: 10, 20, 100,
    // 50 turns into 20, 10, 50, 100.
    struct Case {
        bool rotated;
        Viewport viewport;
        const char* call;
        float aspect;
    };
    // A rotated output swaps the sides: its aspect is height / width.
    const Case cases[] = {
        {false, {0, 0, 800, 600, 4.0f / 3.0f, false}, "glViewport(0, 0, 800, 600)", 4.0f / 3.0f},
        {false, {10, 20, 100, 50, 2.0f, false}, "glViewport(10, 530, 100, 50)", 2.0f},
        {true, {10, 20, 100, 50, 2.0f, false}, "glViewport(20, 10, 50, 100)", 0.5f},
    };
    for (const Case& c : cases) {
        norvo::testing::FakeDevice fresh;
        // Rotation is set for the output as a whole; the viewports passed in below all have their
        // own flag off.
        settings.mViewport.mRotated = c.rotated;
        GLRenderer::create(threadInfo, settings, fresh.windowing, fresh.driver);
        GLRenderer& renderer = static_cast<GLRenderer&>(*Renderer::getInstance());
        // Initialisation sets a viewport too, so the recorded calls are cleared to leave only the
        // one made by setViewport().
        fresh.gl.clearCalls();
        renderer.setViewport(c.viewport);
        EXPECT_EQ(fresh.gl.callsStartingWith("glViewport"), (std::vector<std::string>{c.call}));
        EXPECT_FALSE(renderer.getViewport().mRotated);
        // The passed aspect is not kept on a rotated output: 2.0 was given, but the turned area is
        // 50 wide and 100 high, which makes 0.5.
        EXPECT_FLOAT_EQ(renderer.getViewport().mAspect, c.aspect) << c.call;
        renderer.shutdown();
    }
}

TEST_F(GLRendererTest, AnisotropyAboveTheLimitStoresTheLimit) {
    device.gl.setLimit(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, 8);
    GLRenderer& renderer = create();
    EXPECT_FLOAT_EQ(renderer.getMaxAnisotropy(), 1.0f);
    // False here does not mean that nothing changed: the request for 16 is cut to the limit of 8,
    // and that value is stored.
    EXPECT_FALSE(renderer.setMaxAnisotropy(16.0f));
    EXPECT_FLOAT_EQ(renderer.getMaxAnisotropy(), 8.0f);
    EXPECT_TRUE(renderer.setMaxAnisotropy(4.0f));
    EXPECT_FLOAT_EQ(renderer.getMaxAnisotropy(), 4.0f);
    // The limit itself is allowed.
    EXPECT_TRUE(renderer.setMaxAnisotropy(8.0f));
    EXPECT_FLOAT_EQ(renderer.getMaxAnisotropy(), 8.0f);
}

// Neither way of releasing the singleton may pull it from under another holder. Both throw, each
// with its own message, and leave the renderer installed.
TEST_F(GLRendererTest, ReleasingWhileReferencedThrowsAndKeepsTheRenderer) {
    create();
    {
        ::core::SmartPtr<Renderer> held(Renderer::getInstance());
        try {
            Renderer::deleteSingleton();
            FAIL() << "released";
        } catch (const ::core::Exception& exception) {
            EXPECT_EQ(exception.getMessage(), "Singleton::deleteSingleton. Other references to obj still alive");
        }
        EXPECT_EQ(Renderer::getInstance(), held.get());
        try {
            held->shutdown();
            FAIL() << "shut down";
        } catch (const ::core::Exception& exception) {
            EXPECT_EQ(exception.getMessage(), "shutdown Renderer without clearing all refs to it");
        }
        EXPECT_EQ(Renderer::getInstance(), held.get());
    }
    // The extra reference ended with the block above, so the call that threw before now succeeds.
    Renderer::deleteSingleton();
    EXPECT_EQ(Renderer::getInstance(), nullptr);
}

// Unlike deletion, replacement goes through while the old renderer is still held. The singleton
// gives up its reference, and the old object lives on through first alone.
TEST_F(GLRendererTest, CreatingAgainReplacesTheInstalledRenderer) {
    create();
    ::core::SmartPtr<Renderer> first(Renderer::getInstance());
    // The old renderer is still alive, so its window class stays taken on the fixture's device.
    // The new renderer gets a device of its own to avoid a clash.
    norvo::testing::FakeDevice second;
    GLRenderer::create(threadInfo, settings, second.windowing, second.driver);
    EXPECT_NE(Renderer::getInstance(), first.get());
    EXPECT_EQ(first->getRefCount(), 1);
    // The second device is destroyed before the fixture's destructor runs, so its renderer must be
    // shut down here.
    Renderer::getInstance()->shutdown();
}

TEST_F(GLRendererTest, PresentSwapsTheCurrentContext) {
    GLRenderer& renderer = create();
    EXPECT_TRUE(renderer.present());
    // Looking at the last recorded call shows that nothing else was asked of the driver after the
    // swap.
    EXPECT_EQ(device.driver.mCalls.back(), "swapBuffers(GLRenderer)");
    EXPECT_EQ(renderer.getRenderContext(), renderer.getMainRenderContext());
}

// The renderer object stays the same, so references to it remain good. One window and one live
// context show that the earlier ones were released and not merely added to.
TEST_F(GLRendererTest, ReinitializeSetsTheDeviceUpAgainInPlace) {
    GLRenderer& renderer = create();
    renderer.reinitialize();
    EXPECT_EQ(Renderer::getInstance(), &renderer);
    EXPECT_EQ(device.windowing.windowsOf("GLRenderer").size(), 1u);
    EXPECT_EQ(device.driver.mLiveContexts.size(), 1u);
}

TEST_F(GLRendererTest, MissingSystemLibraryFailsCreation) {
    device.driver.mLibraryPresent = false;
    EXPECT_EQ(creationFailure(), "Unable to load opengl32.dll: The specified module could not be found.");
    // The library is made loadable again so that the second attempt gets past the first fault and
    // reaches the lookup of the entry points, where one is lacking.
    device.driver.mLibraryPresent = true;
    device.gl.mMissingEntryPoints = {"glClear"};
    EXPECT_EQ(creationFailure(), "The system OpenGL library lacks glClear");
    EXPECT_EQ(Renderer::getInstance(), nullptr);
}

} // namespace
