/*
 * Creates the OpenGL renderer singleton with fixed settings, copies its caps into the report,
 * reads the driver's strings into the details when they are wanted, and deletes the singleton. The
 * two shorter overloads forward to the longest one, which does the work. A core::Exception on the
 * way ends in fallback values in the report and a reason in the details, and control still reaches
 * the deletion.
 */
#include "app/CapabilityProbe.h"

#include "core/Exception.h"
#include "core/Logger.h"
#include "os/GLDriver.h"
#include "os/Windowing.h"
#include "renderer/gl/GLRenderer.h"

namespace norvo::app {

namespace {

// Puts the major number above the low eight bits, so 2.1 becomes 2 * 256 + 1 = 513.
// CheckerSummary.cpp takes the value apart again with >> 8 and & 0xFF.
std::uint32_t majorMinor(renderer::PackedVersion version) {
    return static_cast<std::uint32_t>(renderer::versionMajor(version)) * 256u + renderer::versionMinor(version);
}

// GetString can return null, for example for a name the context does not accept, and a std::string
// must not be built from null. Such a name reads as empty text, which countWords then counts as 0.
std::string glText(const renderer::gl::GLRenderer& renderer, GLenum name) {
    const GLubyte* text = renderer.gl().GetString(name);
    return text != nullptr ? reinterpret_cast<const char*>(text) : "";
}

// Counts the places where a word starts, so leading, trailing and doubled spaces add nothing: "a
// b " gives 2.
std::uint32_t countWords(const std::string& text) {
    std::uint32_t count = 0;
    bool inWord = false;
    for (char c : text) {
        const bool space = c == ' ';
        count += !space && !inWord ? 1u : 0u;
        inWord = !space;
    }
    return count;
}

// Read again from the driver: the caps keep the renderer text only behind a
// prefix and the version only as numbers, and the extension table joins the
// window system's list to the OpenGL one.
void readDetails(const renderer::gl::GLRenderer& renderer, RendererDetails& details) {
    // Starting from a fresh value also drops a fallback reason that an earlier probe left behind.
    details = RendererDetails{};
    details.mInitialized = true;
    details.mVendor = glText(renderer, GL_VENDOR);
    details.mRenderer = glText(renderer, GL_RENDERER);
    details.mVersion = glText(renderer, GL_VERSION);
    details.mExtensionCount = countWords(glText(renderer, GL_EXTENSIONS));
}

} // namespace

void setRendererFallbacks(CapabilityReport& report) {
    // One unit, not the 0 that a new CapabilityReport starts with.
    report.textureUnits = 1;
    report.hasS3tcCompression = false;
    report.hasFloatTextures = false;
    report.hasOpenGl14 = false;
    report.shadingLanguageVersion = 0;
    report.rendererVersion = 0;
}

void probeCapabilities(CapabilityReport& report) {
    probeCapabilities(report, os::Windowing::instance(), os::GLDriver::instance());
}

void probeCapabilities(CapabilityReport& report, os::Windowing& windowing, os::GLDriver& driver) {
    probeCapabilities(report, nullptr, windowing, driver);
}

void probeCapabilities(CapabilityReport& report, RendererDetails* details, os::Windowing& windowing,
                       os::GLDriver& driver) {
    renderer::RenderThreadInfo threadInfo;
    threadInfo.mReserved = 0;
    threadInfo.mRenderThreadId = windowing.currentThreadId();

    renderer::RendererSettings settings;
    settings.mFullscreen = false;
    settings.mGamma = 1.0f;
    settings.mVSync = false;
    settings.mViewport = renderer::Viewport{0, 0, 800, 600, 4.0f / 3.0f, false};
    settings.mRedBits = 8;
    settings.mGreenBits = 8;
    settings.mBlueBits = 8;
    settings.mAlphaBits = 8;
    settings.mDepthBits = 24;
    settings.mStencilBits = 8;
    settings.mSamples = 0;

    try {
        renderer::gl::GLRenderer::create(threadInfo, settings, windowing, driver);
        const renderer::RenderCaps& caps = renderer::Renderer::getInstance()->getCaps();
        const std::uint8_t major = renderer::versionMajor(caps.mVersion);
        const std::uint8_t minor = renderer::versionMinor(caps.mVersion);
        report.textureUnits = static_cast<std::uint32_t>(caps.mTextureUnits);
        report.hasS3tcCompression = caps.mS3TCTextures;
        report.hasFloatTextures = caps.mFloatTextures;
        // The first test is needed for versions such as 2.0, whose minor number is 0. 1.3 fails
        // both tests and 1.4 passes the second.
        report.hasOpenGl14 = major > 1 || (major == 1 && minor > 3);
        report.shadingLanguageVersion = majorMinor(caps.mShadingLanguageVersion);
        report.rendererVersion = majorMinor(caps.mVersion);
        if (details != nullptr) {
            // The downcast relies on the singleton being the GLRenderer that create has just set
            // up.
            readDetails(static_cast<const renderer::gl::GLRenderer&>(*renderer::Renderer::getInstance()), *details);
        }
    } catch (const ::core::Exception& exception) {
        logging::engineLog().error(exception, "Unable to initialize renderer");
        // Overwrites the same six fields the try block fills, so nothing copied before the throw
        // is left in the report.
        setRendererFallbacks(report);
        if (details != nullptr) {
            *details = RendererDetails{};
            details->mFallbackReason = exception.getDescription();
        }
    }
    // Placed after the try block so that it follows success and a caught failure alike; what it
    // throws goes to the caller.
    renderer::Renderer::deleteSingleton();
}

} // namespace norvo::app
