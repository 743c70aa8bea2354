// Runs the renderer on the machine's real OpenGL and, where glxinfo can be
// run (Linux), compares with what it reports for the same display. Skips
// without a display.

#include "LogCapture.h"
#include "app/CapabilityProbe.h"
#include "core/Exception.h"
#include "renderer/gl/GLRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>

namespace {

using norvo::renderer::Renderer;
using norvo::renderer::gl::GLRenderer;

// Returns what the command printed on standard output, or an empty string if it could not be run.
// The callers take empty text to mean that there is nothing to compare with.
std::string run(const std::string& command) {
    std::string output;
#if defined(_WIN32)
    (void)command; // glxinfo is a program of the Unix side
#else
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t read = 0;
        while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
            // The buffer is not terminated by a zero, so the number of bytes read has to be passed
            // along. The loop ends when fread returns 0.
            output.append(buffer, read);
        }
        pclose(pipe);
    }
#endif
    return output;
}

// Gives the text of the pattern's first group, so the pattern needs one in parentheses. No match
// gives an empty string.
std::string firstMatch(const std::string& text, const std::string& pattern) {
    std::smatch match;
    return std::regex_search(text, match, std::regex(pattern)) ? match[1].str() : std::string();
}

// major * 256 + minor of a "4.5 ..." or "4.50" text.
std::uint32_t majorMinor(const std::string& text) {
    std::smatch match;
    // Takes the first pair of numbers with a dot between them and ignores what follows. "4.5 ..."
    // gives 4 * 256 + 5 = 1029 and "4.50" gives 4 * 256 + 50 = 1074; text without such a pair
    // gives 0.
    if (!std::regex_search(text, match, std::regex(R"((\d+)\.(\d+))"))) {
        return 0;
    }
    return static_cast<std::uint32_t>(std::stoul(match[1]) * 256 + std::stoul(match[2]));
}

// A limit can be listed more than once, so every "name = number" is visited and the largest number
// wins. It is 0 if the name does not occur.
std::int32_t largestLimit(const std::string& text, const std::string& name) {
    std::int32_t largest = 0;
    const std::regex pattern(name + R"(\s*=\s*(\d+))");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it) {
        largest = std::max(largest, static_cast<std::int32_t>(std::stol((*it)[1])));
    }
    return largest;
}

struct GlxInfo {
    std::string version;
    std::string shadingLanguage;
    std::string extensions;
    std::int32_t textureUnits = 0;
};

// What glxinfo says about the compatibility-profile context the renderer gets.
GlxInfo glxinfo() {
    GlxInfo info;
    const std::string brief = run("glxinfo -B 2>/dev/null");
    // The newline in front ties the label to the start of a line. The core profile's version has a
    // label of its own and does not match.
    info.version = firstMatch(brief, R"(\nOpenGL version string: ([^\n]*))");
    info.shadingLanguage = firstMatch(brief, R"(\nOpenGL shading language version string: ([^\n]*))");
    const std::string full = run("glxinfo -l 2>/dev/null");
    // The limits and extensions of the core profile come earlier in the output, so the text is cut
    // where the compatibility part starts. If that heading is missing, the whole output is
    // searched.
    const std::size_t compat = full.find("OpenGL version string:");
    info.extensions = compat != std::string::npos ? full.substr(compat) : full;
    // The units of the fixed pipeline and those of shaders can differ in number; the renderer's
    // figure is compared with the larger.
    info.textureUnits = std::max(largestLimit(info.extensions, "GL_MAX_TEXTURE_UNITS"),
                                 largestLimit(info.extensions, "GL_MAX_TEXTURE_IMAGE_UNITS"));
    return info;
}

class GLRendererGLTest : public ::testing::Test {
protected:
    void SetUp() override {
#if !defined(_WIN32)
        const char* display = std::getenv("DISPLAY");
        if (display == nullptr || *display == '\0') {
            // Skipping in SetUp keeps the test body from running, so no attempt is made to open a
            // window without a display.
            GTEST_SKIP() << "no display";
        }
#endif
        info = glxinfo();
        // Without a version from glxinfo the tests still run, but make only the checks that need
        // no second source.
        compare = !info.version.empty();
    }

    GlxInfo info;
    bool compare = false; // glxinfo answered
};

TEST_F(GLRendererGLTest, CapsMatchGlxinfoAndShutdownReleasesEverything) {
    // The capture has to exist before the renderer is created, since the messages of interest are
    // logged during creation.
    norvo::testing::LogCapture log;
    // No windowing or driver is passed here, unlike in the tests on the fake device, so the real
    // ones are used.
    GLRenderer::create({0, 1}, {});
    auto& renderer = static_cast<GLRenderer&>(*Renderer::getInstance());
    const auto& caps = renderer.getCaps();
    EXPECT_EQ(caps.mDescription.rfind("OpenGL Renderer @", 0), 0u);
    EXPECT_GE(caps.mVersion, norvo::renderer::packVersion(1, 1));
    EXPECT_GE(caps.mTextureUnits, 1);
    EXPECT_GT(caps.mMaxTextureSize, 0);
    EXPECT_GT(caps.mMaxLights, 0);
    for (const auto& line : log.lines()) {
        // Some displays (Wine's, for one) cannot hand out their gamma ramp.
        if (line.message != "Unable to retrieve system gamma ramp") {
            EXPECT_NE(line.level, logging::LEVEL_ERROR) << line.message;
        }
    }
    if (compare) {
        // Both sides are brought to major * 256 + minor, so the comparison does not depend on how
        // the capabilities pack their version. OpenGL 4.6 is 1030 on either side.
        const std::uint32_t version = norvo::renderer::versionMajor(caps.mVersion) * 256u +
                                      norvo::renderer::versionMinor(caps.mVersion);
        EXPECT_EQ(version, majorMinor(info.version)) << info.version;
        const std::uint32_t shading = norvo::renderer::versionMajor(caps.mShadingLanguageVersion) * 256u +
                                      norvo::renderer::versionMinor(caps.mShadingLanguageVersion);
        EXPECT_EQ(shading, majorMinor(info.shadingLanguage)) << info.shadingLanguage;
        EXPECT_EQ(caps.mTextureUnits, info.textureUnits);
        EXPECT_EQ(caps.mS3TCTextures, info.extensions.find("GL_EXT_texture_compression_s3tc") != std::string::npos);
        EXPECT_EQ(caps.mFloatTextures, info.extensions.find("GL_ARB_texture_float") != std::string::npos);
    }
    // The fixture has no TearDown, so the test has to end the renderer itself. The checks above do
    // not stop the test when they fail, so this line is still reached.
    renderer.shutdown();
    EXPECT_EQ(Renderer::getInstance(), nullptr);
}

TEST_F(GLRendererGLTest, ProbeReportsTheDisplaysOpenGL) {
    norvo::app::CapabilityReport report;
    norvo::app::probeCapabilities(report);
    // The report holds major * 256 + minor: 0x101 is OpenGL 1.1 and 0x104 is 1.4.
    EXPECT_GE(report.rendererVersion, 0x101u);
    EXPECT_EQ(report.hasOpenGl14, report.rendererVersion >= 0x104);
    // Probing must not leave a renderer behind, because the program creates its own afterwards
    // through the same single instance.
    EXPECT_EQ(Renderer::getInstance(), nullptr);
    if (!compare) {
        return;
    }
    EXPECT_EQ(report.rendererVersion, majorMinor(info.version));
    EXPECT_EQ(report.shadingLanguageVersion, majorMinor(info.shadingLanguage));
    EXPECT_EQ(report.textureUnits, static_cast<std::uint32_t>(info.textureUnits));
    EXPECT_EQ(report.hasS3tcCompression, info.extensions.find("GL_EXT_texture_compression_s3tc") != std::string::npos);
    EXPECT_EQ(report.hasFloatTextures, info.extensions.find("GL_ARB_texture_float") != std::string::npos);
}

} // namespace
