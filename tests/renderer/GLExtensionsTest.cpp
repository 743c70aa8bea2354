/*
 * Checks how GLExtensions::fetch() decides which optional features count as present. It combines
 * the OpenGL version, the driver's extension text, the window system's extension text, the entry
 * points that can be found and a few numeric limits. Tests change those inputs on the fake device,
 * call fetch() and read the feature set; a change has no effect on the results until the next
 * fetch. Fetching repeatedly on one object is part of what is tested, since each run has to
 * replace the results of the one before.
 */
#include "FakeDevice.h"
#include "LogCapture.h"
#include "renderer/gl/GLExtensions.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using norvo::renderer::packVersion;
using norvo::renderer::gl::GLExtensions;
using namespace norvo::renderer::gl;

// The dispatch table and the extensions object are built from the device, so the device must stay
// the first member. The constructor sets a bare baseline, version 1.1 with both extension lists
// empty, so a feature found in a test comes from something that test set.
class GLExtensionsTest : public ::testing::Test {
protected:
    GLExtensionsTest() {
        // Entry points are handed out only while a context is current.
        device.driver.mCurrentContext = reinterpret_cast<norvo::os::GLContext>(0x1);
        device.gl.mVersion = "1.1";
        device.gl.mExtensions = "";
        device.driver.mWindowSystemExtensions = "";
    }

    GLExtensions& fetch() {
        extensions.fetch(nullptr);
        return extensions;
    }

    // Reduces the feature map to its identifiers, so that a test can compare the complete set: an
    // unexpected extra feature fails just as a missing one does.
    std::set<std::int32_t> featureIds() const {
        std::set<std::int32_t> ids;
        for (const auto& [id, name] : extensions.getFeatureSet()) {
            ids.insert(id);
        }
        return ids;
    }

    norvo::testing::FakeDevice device;
    GLDispatch dispatch = device.gl.dispatch();
    GLExtensions extensions{dispatch, device.driver};
};

TEST_F(GLExtensionsTest, TableHoldsEachIdentifierOnceInExaminationOrder) {
    std::vector<std::int32_t> order;
    std::set<std::int32_t> seen;
    for (const GLExtensions::Feature& feature : GLExtensions::features()) {
        // insert() reports false in second when the identifier is already there, which catches a
        // duplicate row in the table.
        EXPECT_TRUE(seen.insert(feature.id).second) << feature.id;
        order.push_back(feature.id);
        // Only rows named by OpenGL carry their advertised text in the table. The names for the
        // window-system rows come from the driver's windowSystemNames().
        if (feature.source == GLExtensions::NameSource::GL) {
            ASSERT_NE(feature.text, nullptr) << feature.id;
            // The recorded name is the advertised one without its "GL_" prefix.
            EXPECT_EQ(std::string("GL_") + feature.shortName, feature.text) << feature.id;
        }
    }
    // The order is part of the contract, including 15 standing before 14. A new row has to be
    // added here at its place in the examination order.
    const std::vector<std::int32_t> expected = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                                                13, 15, 14, 16, 17, 18, 19, 20, 21, 22, 23, 24};
    EXPECT_EQ(order, expected);
}

TEST_F(GLExtensionsTest, EveryFeatureCountsWhenAdvertisedAloneAndNotOtherwise) {
    const norvo::os::WindowSystemNames& names = device.driver.windowSystemNames();
    for (const GLExtensions::Feature& feature : GLExtensions::features()) {
        std::string text;
        // The device is shared by all rounds, so every branch sets both lists; otherwise the
        // previous feature's text would stay advertised.
        switch (feature.source) {
        case GLExtensions::NameSource::GL:
            device.gl.mExtensions = std::string(feature.text) + " ";
            device.driver.mWindowSystemExtensions = "";
            break;
        case GLExtensions::NameSource::WindowSystemSwapControl:
            device.gl.mExtensions = "";
            device.driver.mWindowSystemExtensions = std::string(names.swapControlExtension) + " ";
            break;
        case GLExtensions::NameSource::WindowSystemPixelFormat:
            device.gl.mExtensions = "";
            device.driver.mWindowSystemExtensions = std::string(names.pixelFormatExtension) + " ";
            break;
        }
        fetch();
        EXPECT_TRUE(extensions.isSupported(feature.id)) << feature.shortName;
        EXPECT_EQ(extensions.getFeatureSet().at(feature.id), std::string(feature.shortName));

        // The second half shows that the advertised text alone made the difference: with both
        // lists empty, version 1.1 implies nothing and the earlier result is dropped.
        device.gl.mExtensions = "";
        device.driver.mWindowSystemExtensions = "";
        fetch();
        EXPECT_TRUE(extensions.getFeatureSet().empty()) << feature.shortName;
    }
}

// The extension lists stay empty here, so each feature follows from the version number alone. The
// third number counts too: 1.2 gives 3D textures only, while 1.2.1 adds multitexture.
TEST_F(GLExtensionsTest, VersionsImplyFeaturesWithoutTheirText) {
    struct Case {
        const char* version;
        std::set<std::int32_t> features;
    };
    const Case cases[] = {
        {"1.1", {}},
        {"1.2", {kFeatureTexture3D}},
        {"1.2.1", {kFeatureTexture3D, kFeatureMultitexture}},
        {"1.3", {kFeatureTexture3D, kFeatureMultitexture, kFeatureTextureCompression, kFeatureMultisample}},
        {"1.5",
         {kFeatureTexture3D, kFeatureMultitexture, kFeatureTextureCompression, kFeatureMultisample,
          kFeatureVertexBufferObject, kFeatureShaderObjects, kFeatureOcclusionQuery}},
        // No version rule for rectangle textures, shading language text or the texture formats.
        {"2.1",
         {kFeatureTexture3D, kFeatureMultitexture, kFeatureTextureCompression, kFeatureMultisample,
          kFeatureVertexBufferObject, kFeatureShaderObjects, kFeatureOcclusionQuery, kFeatureDrawBuffers,
          kFeatureVertexProgram}},
    };
    for (const Case& c : cases) {
        device.gl.mVersion = c.version;
        fetch();
        EXPECT_EQ(featureIds(), c.features) << c.version;
    }
}

TEST_F(GLExtensionsTest, VersionErrorLeavesOnlyAdvertisedFeatures) {
    device.gl.mVersion = "2.1";
    // The text "2.1" is set but cannot be read, so the version becomes 0 and no version rule
    // applies. The advertised float textures still count.
    device.gl.mFailingQueries = {GL_VERSION};
    device.gl.mExtensions = "GL_ARB_texture_float ";
    norvo::testing::LogCapture log;
    fetch();
    EXPECT_EQ(extensions.getVersion(), 0u);
    EXPECT_EQ(featureIds(), (std::set<std::int32_t>{kFeatureTextureFloat}));
    EXPECT_TRUE(log.contains(logging::LEVEL_DEBUG, "Fetching extensions (Open GL version 0.0.0.0)"));
}

// A feature that is advertised or implied by the version still needs its entry points. Each row
// withholds one function, expects the feature to vanish, then restores the function and expects
// the feature back, which shows that the missing function was the cause.
TEST_F(GLExtensionsTest, MissingEntryPointsRemoveAdvertisedFeatures) {
    struct Case {
        std::int32_t id;
        const char* missing;
    };
    const Case cases[] = {
        {kFeatureVertexBufferObject, "glGetBufferPointerv"},
        {kFeatureVertexProgram, "glGetProgramivARB"},
        {kFeatureMultitexture, "glClientActiveTexture"},
        {kFeatureTextureCompression, "glCompressedTexSubImage1D"},
        {kFeatureShaderObjects, "glCompileShaderARB"},
        {kFeatureFramebufferObject, "glBindFramebufferEXT"},
        {kFeatureVertexBlend, "glVertexBlendARB"},
        {kFeatureMultisample, "glSampleCoverage"},
        {kFeatureFramebufferMultisample, "glRenderbufferStorageMultisampleEXT"},
        {kFeatureDepthBoundsTest, "glDepthBoundsEXT"},
        {kFeatureTexture3D, "glTexImage3D"},
        {kFeatureFramebufferBlit, "glBlitFramebufferEXT"},
        {kFeatureOcclusionQuery, "glGetQueryObjectuiv"},
        {kFeatureDrawBuffers, "glDrawBuffers"},
    };
    device.gl.mVersion = "2.1";
    // Version 2.1 implies the other features in the table; these five have no version rule and
    // must be advertised.
    device.gl.mExtensions =
        "GL_EXT_framebuffer_object GL_ARB_vertex_blend GL_EXT_framebuffer_multisample GL_EXT_depth_bounds_test "
        "GL_EXT_framebuffer_blit ";
    for (const Case& c : cases) {
        // A core name falls back to its ARB name, so both must go.
        device.gl.mMissingEntryPoints = {c.missing, std::string(c.missing) + "ARB"};
        // For glTexImage3D both glTexImage3D and glTexImage3DARB are withheld. For a name that
        // already ends in ARB or EXT, the extra entry matches nothing and does no harm.
        fetch();
        EXPECT_FALSE(extensions.isSupported(c.id)) << c.missing;
        device.gl.mMissingEntryPoints.clear();
        fetch();
        EXPECT_TRUE(extensions.isSupported(c.id)) << c.missing;
    }
}

TEST_F(GLExtensionsTest, CoreNamesFallBackToArbNamesExceptMultiTexCoord4iv) {
    device.gl.mVersion = "1.5";
    // Only the core names are withheld. glBindBuffer is found again under its ARB name, but
    // MultiTexCoord4iv stays null even though its ARB name was not withheld. Multitexture counts
    // all the same, so a caller cannot take that one pointer for granted.
    device.gl.mMissingEntryPoints = {"glBindBuffer", "glMultiTexCoord4iv"};
    fetch();
    EXPECT_TRUE(extensions.isSupported(kFeatureVertexBufferObject));
    EXPECT_NE(extensions.entries().mBufferObjects.BindBuffer, nullptr);
    EXPECT_EQ(extensions.entries().mMultitexture.MultiTexCoord4iv, nullptr);
    EXPECT_NE(extensions.entries().mMultitexture.MultiTexCoord4sv, nullptr);
    EXPECT_TRUE(extensions.isSupported(kFeatureMultitexture));
}

// With version 1.1, multitexture depends on the advertised text and on a unit count above 1. The
// count is the larger limit, so 4 and 16 give 16, and 8 and 4 give 8. If only the image limit
// fails, the first one stands. Two negative limits give 0, not the larger of the two.
TEST_F(GLExtensionsTest, TextureUnitsAreTheLargerLimit) {
    struct Case {
        double units;
        double imageUnits;
        std::set<GLenum> failing;
        std::int32_t expected;
        bool present;
    };
    const Case cases[] = {
        {4, 16, {}, 16, true},
        {8, 4, {}, 8, true},
        {4, 16, {GL_MAX_TEXTURE_IMAGE_UNITS}, 4, true},
        // Without the first limit the second is not read and the count stays 1.
        {4, 16, {GL_MAX_TEXTURE_UNITS}, 1, false},
        {1, 1, {}, 1, false},
        {-3, -5, {}, 0, false},
    };
    device.gl.mExtensions = "GL_ARB_multitexture ";
    for (const Case& c : cases) {
        device.gl.setLimit(GL_MAX_TEXTURE_UNITS, c.units);
        device.gl.setLimit(GL_MAX_TEXTURE_IMAGE_UNITS, c.imageUnits);
        device.gl.mFailingQueries = c.failing;
        fetch();
        EXPECT_EQ(extensions.getTextureUnits(), c.expected) << c.units << " " << c.imageUnits;
        EXPECT_EQ(extensions.isSupported(kFeatureMultitexture), c.present) << c.units << " " << c.imageUnits;
    }
}

TEST_F(GLExtensionsTest, FailingAnisotropyQueryLeavesLimitOneAndFeatureAbsent) {
    device.gl.mExtensions = "GL_EXT_texture_filter_anisotropic ";
    device.gl.setLimit(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, 8);
    fetch();
    EXPECT_TRUE(extensions.isSupported(kFeatureTextureFilterAnisotropic));
    EXPECT_FLOAT_EQ(extensions.getMaxAnisotropy(), 8.0f);

    // The extension is still advertised, but without a readable limit it does not count, and the 8
    // from the first fetch must not survive.
    device.gl.mFailingQueries = {GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT};
    fetch();
    EXPECT_FALSE(extensions.isSupported(kFeatureTextureFilterAnisotropic));
    EXPECT_FLOAT_EQ(extensions.getMaxAnisotropy(), 1.0f);
}

TEST_F(GLExtensionsTest, SampleLimitIsReadEvenWithoutTheEntryPoint) {
    device.gl.mExtensions = "GL_EXT_framebuffer_multisample ";
    device.gl.setLimit(GL_MAX_SAMPLES_EXT, 8);
    // The limit and the feature are independent: the 8 samples are reported although the function
    // needed to use them is missing.
    device.gl.mMissingEntryPoints = {"glRenderbufferStorageMultisampleEXT"};
    fetch();
    EXPECT_EQ(extensions.getMaxSamples(), 8);
    EXPECT_FALSE(extensions.isSupported(kFeatureFramebufferMultisample));

    device.gl.mMissingEntryPoints.clear();
    // The reverse case: the function is back, but a limit of 0 samples is enough to rule the
    // feature out.
    device.gl.setLimit(GL_MAX_SAMPLES_EXT, 0);
    fetch();
    EXPECT_FALSE(extensions.isSupported(kFeatureFramebufferMultisample));
}

TEST_F(GLExtensionsTest, FetchingAgainKeepsOnlyTheNewFeatures) {
    device.gl.mExtensions = "GL_EXT_texture_compression_s3tc GL_ARB_texture_float GL_EXT_texture_filter_anisotropic ";
    fetch();
    EXPECT_EQ(featureIds(), (std::set<std::int32_t>{kFeatureTextureFilterAnisotropic, kFeatureTextureFloat,
                                                    kFeatureTextureCompressionS3TC}));
    device.gl.mExtensions = "GL_ARB_depth_texture ";
    fetch();
    EXPECT_EQ(featureIds(), (std::set<std::int32_t>{kFeatureDepthTexture}));
    // Limits are reset together with the features: once the extension is gone, the anisotropy
    // limit is 1 again.
    EXPECT_FLOAT_EQ(extensions.getMaxAnisotropy(), 1.0f);
}

TEST_F(GLExtensionsTest, AnyOccurrenceCountsIncludingPrefixesOfLongerNames) {
    // Neither name is one the table looks for, but each begins with one: GL_ARB_shadow and
    // GL_ARB_texture_float. The lookup is a plain text search, not a comparison of whole names.
    device.gl.mExtensions = "GL_ARB_shadow_ambient GL_ARB_texture_float_extended";
    fetch();
    EXPECT_TRUE(extensions.isSupported(kFeatureShadow));
    EXPECT_TRUE(extensions.isSupported(kFeatureTextureFloat));
}

TEST_F(GLExtensionsTest, WindowSystemListIsAppendedAndLogged) {
    device.gl.mVersion = "2.1.2 NVIDIA 301.42";
    device.gl.mExtensions = "GL_ARB_shadow ";
    device.driver.mWindowSystemExtensions = "WGL_EXT_swap_control WGL_ARB_pixel_format";
    norvo::testing::LogCapture log;
    fetch();
    // The OpenGL list comes first, and its trailing space is the only separator in the joined
    // text.
    EXPECT_EQ(extensions.getExtensionText(), "GL_ARB_shadow WGL_EXT_swap_control WGL_ARB_pixel_format");
    EXPECT_TRUE(log.contains(logging::LEVEL_WARNING, extensions.getExtensionText()));
    EXPECT_EQ(log.at(logging::LEVEL_DEBUG),
              (std::vector<std::string>{"Fetching extensions (Open GL version 2.1.0.0)", "GL extensions fetching finished"}));
    EXPECT_TRUE(extensions.isSupported(kFeatureSwapControl));
    EXPECT_TRUE(extensions.isSupported(kFeaturePixelFormat));
    EXPECT_NE(extensions.entries().mWindowSystem.swapInterval, nullptr);
    EXPECT_NE(extensions.entries().mWindowSystem.choosePixelFormat, nullptr);
}

TEST_F(GLExtensionsTest, SwapControlAndPixelFormatCountWithoutTheirEntryPoints) {
    device.driver.mWindowSystemExtensions = "WGL_EXT_swap_control WGL_ARB_pixel_format";
    // Unlike the features tested above, these two count by their text alone. Support therefore
    // does not promise a usable pointer, and the entries have to be checked for null before a
    // call.
    device.driver.mMissingWindowSystemProcs = {"wglSwapIntervalEXT", "wglGetSwapIntervalEXT", "wglChoosePixelFormatARB"};
    fetch();
    EXPECT_TRUE(extensions.isSupported(kFeatureSwapControl));
    EXPECT_TRUE(extensions.isSupported(kFeaturePixelFormat));
    EXPECT_EQ(extensions.entries().mWindowSystem.swapInterval, nullptr);
    EXPECT_EQ(extensions.entries().mWindowSystem.choosePixelFormat, nullptr);
}

} // namespace
