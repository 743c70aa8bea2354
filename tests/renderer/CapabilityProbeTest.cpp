/*
 * Runs probeCapabilities against a fake device and checks both outcomes: a renderer that comes up
 * and fills the report from the driver's texts, and one that cannot be made and leaves fallback
 * values plus a logged cause. Each test sets the texts the fake OpenGL reports, calls the probe
 * once per device, then reads the report, the log and the fake windowing. The probe's renderer is
 * temporary, so Renderer::getInstance() has to be null again afterwards. FakeDevice clears
 * process-wide context state when it is built and destroyed, which keeps the runs apart.
 */
#include "FakeDevice.h"
#include "LogCapture.h"
#include "app/CapabilityProbe.h"
#include "renderer/Renderer.h"

#include <gtest/gtest.h>

namespace {

using norvo::app::CapabilityReport;
using norvo::app::probeCapabilities;
using norvo::renderer::Renderer;

// Versions are packed as major * 256 + minor: "1.3" gives 259, and the shading language text
// "1.20" gives 1 * 256 + 20 = 276. The first row stays below 1.4 (260), so hasOpenGl14 is false
// there.
TEST(CapabilityProbeTest, ReportsWhatTheDriverOffers) {
    struct Case {
        const char* version;
        const char* extensions;
        const char* shadingLanguage;
        std::uint32_t textureUnits;
        bool s3tc;
        bool floatTextures;
        bool openGl14;
        std::uint32_t shadingLanguageVersion;
        std::uint32_t rendererVersion;
    };
    const Case cases[] = {
        {"1.3", "GL_ARB_multitexture ", nullptr, 16, false, false, false, 0, 259},
        {"1.4", "GL_EXT_texture_compression_s3tc ", nullptr, 16, true, false, true, 0, 260},
        {"2.1", "GL_ARB_texture_float ", "1.20", 16, false, true, true, 276, 513},
        {"4.5 (Compatibility Profile) Mesa 22.3.6", "GL_EXT_texture_compression_s3tc GL_ARB_texture_float ", "4.50",
         16, true, true, true, 1074, 1029},
    };
    for (const Case& c : cases) {
        norvo::testing::FakeDevice device;
        device.gl.mVersion = c.version;
        device.gl.mExtensions = c.extensions;
        if (c.shadingLanguage != nullptr) {
            device.gl.mShadingLanguageVersion = c.shadingLanguage;
        } else {
            // A driver without shading language support has no text to give and fails the query as
            // well; the probe must then report version 0.
            device.gl.mShadingLanguageVersion.reset();
            device.gl.mFailingQueries = {GL_SHADING_LANGUAGE_VERSION};
        }
        CapabilityReport report;
        // The probe fills in graphics fields only, so a value stored beforehand must survive it.
        report.cpuName = "kept";
        probeCapabilities(report, device.windowing, device.driver);
        EXPECT_EQ(report.textureUnits, c.textureUnits) << c.version;
        EXPECT_EQ(report.hasS3tcCompression, c.s3tc) << c.version;
        EXPECT_EQ(report.hasFloatTextures, c.floatTextures) << c.version;
        EXPECT_EQ(report.hasOpenGl14, c.openGl14) << c.version;
        EXPECT_EQ(report.shadingLanguageVersion, c.shadingLanguageVersion) << c.version;
        EXPECT_EQ(report.rendererVersion, c.rendererVersion) << c.version;
        EXPECT_EQ(report.cpuName, "kept");
        EXPECT_EQ(Renderer::getInstance(), nullptr) << c.version;
        // Deleted without shutdown: the window stays.
        EXPECT_EQ(device.windowing.windowsOf("GLRenderer").size(), 1u) << c.version;
    }
}

TEST(CapabilityProbeTest, FailedRendererGivesFallbacksAndLogsTheCause) {
    norvo::testing::FakeDevice device;
    // 1.1 with no multitexture in the list makes renderer creation fail. The two advertised
    // extensions must still be reported as absent, because nothing is taken from a renderer that
    // failed.
    device.gl.mVersion = "1.1";
    device.gl.mExtensions = "GL_EXT_texture_compression_s3tc GL_ARB_texture_float ";
    CapabilityReport report;
    // Every field starts with a value that differs from its fallback, so a field the probe forgets
    // to write is caught.
    report.textureUnits = 99;
    report.hasS3tcCompression = report.hasFloatTextures = report.hasOpenGl14 = true;
    report.shadingLanguageVersion = report.rendererVersion = 99;
    report.gpuVendorId = 0x10DE;
    norvo::testing::LogCapture log;
    probeCapabilities(report, device.windowing, device.driver);
    EXPECT_EQ(report.textureUnits, 1u);
    EXPECT_FALSE(report.hasS3tcCompression);
    EXPECT_FALSE(report.hasFloatTextures);
    EXPECT_FALSE(report.hasOpenGl14);
    EXPECT_EQ(report.shadingLanguageVersion, 0u);
    EXPECT_EQ(report.rendererVersion, 0u);
    EXPECT_EQ(report.gpuVendorId, 0x10DEu);
    EXPECT_EQ(Renderer::getInstance(), nullptr);

    const auto errors = log.at(logging::LEVEL_ERROR);
    // The whole list is compared, so a second error line would fail too. The assertion also
    // guarantees that back() below has a line to return.
    ASSERT_EQ(errors, std::vector<std::string>{"Unable to initialize renderer"});
    const auto& line = log.lines().back();
    EXPECT_NE(line.exception.find("GL_ARB_multitexture"), std::string::npos) << line.exception;
}

TEST(CapabilityProbeTest, UsesTheFixedWindowedSettings) {
    norvo::testing::FakeDevice device;
    device.windowing.mThreadId = 31337;
    norvo::testing::LogCapture log;
    CapabilityReport report;
    probeCapabilities(report, device.windowing, device.driver);
    EXPECT_TRUE(device.windowing.mDisplayModeRequests.empty());
    const auto& window = *device.windowing.windowsOf("GLRenderer").at(0);
    // The window's size includes its frame: 800 + 16 = 816 wide and 600 + 39 = 639 high.
    EXPECT_EQ(window.width, 800 + 16);
    EXPECT_EQ(window.height, 600 + 39);
    // Identifiers alternate with their values and a pair of zeros ends the list. The vectors are
    // compared element by element, so reordering the pairs fails the test even if the request
    // means the same.
    const std::vector<int>& attributes = device.driver.mMultisampleRequests.at(0).intAttributes;
    EXPECT_EQ(attributes, (std::vector<int>{0x2001, 1, 0x2010, 1, 0x2003, 0x2027, 0x2014, 24, 0x201B, 8, 0x2022, 24,
                                            0x2023, 8, 0x2011, 1, 0x2041, 0, 0x2042, 0, 0, 0}));
    EXPECT_EQ(device.gl.mSwapInterval, 0);
}

} // namespace

namespace {

TEST(CapabilityProbeTest, DetailsCarryTheDriversTextsOrWhyTheyAreMissing) {
    norvo::testing::FakeDevice device;
    device.gl.mVendor = "Mesa/X.org";
    device.gl.mRenderer = "llvmpipe (LLVM 15.0.6, 256 bits)";
    device.gl.mVersion = "4.5 (Compatibility Profile) Mesa 22.3.6";
    device.gl.mExtensions = "GL_ARB_multitexture  GL_EXT_texture_compression_s3tc GL_ARB_texture_float ";
    CapabilityReport report;
    norvo::app::RendererDetails details;
    // A successful probe has to clear the reason left by an earlier failure.
    details.mFallbackReason = "stale";
    probeCapabilities(report, &details, device.windowing, device.driver);
    EXPECT_TRUE(details.mInitialized);
    EXPECT_EQ(details.mVendor, "Mesa/X.org");
    EXPECT_EQ(details.mRenderer, "llvmpipe (LLVM 15.0.6, 256 bits)");
    EXPECT_EQ(details.mVersion, "4.5 (Compatibility Profile) Mesa 22.3.6");
    EXPECT_EQ(details.mExtensionCount, 3u) << "a double space is no extra name";
    EXPECT_EQ(details.mFallbackReason, "");

    norvo::testing::FakeDevice old;
    old.gl.mVersion = "1.1";
    old.gl.mExtensions = "GL_EXT_texture_compression_s3tc";
    norvo::testing::LogCapture log;
    // The same details object is passed again, so the texts of the first, successful probe must be
    // wiped. The log capture starts after that first probe and holds only lines from this one.
    probeCapabilities(report, &details, old.windowing, old.driver);
    EXPECT_FALSE(details.mInitialized);
    EXPECT_EQ(details.mVendor, "");
    EXPECT_EQ(details.mRenderer, "");
    EXPECT_EQ(details.mExtensionCount, 0u);
    ASSERT_FALSE(log.lines().empty());
    EXPECT_EQ(details.mFallbackReason, log.lines().back().exception) << "the logged exception, whole";
    EXPECT_NE(details.mFallbackReason.find("GL_ARB_multitexture"), std::string::npos) << details.mFallbackReason;
}

} // namespace
