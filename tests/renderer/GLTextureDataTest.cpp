// Texture upload on FakeGL: the call every format and kind takes, mip-maps
// through the fake GLU, sampling parameters, what a failed upload leaves,
// uploadLevel and destruction with and without the renderer.

#include "FakeDevice.h"
#include "LogCapture.h"
#include "core/Exception.h"
#include "renderer/gl/GLFeature.h"
#include "renderer/gl/GLRenderer.h"
#include "renderer/gl/GLTextureData.h"
#include "renderer/gl/GLTextureFormats.h"
#include "texture/BitMap.h"
#include "texture/PixelFormat.h"
#include "texture/Surface.h"
#include "texture/Texture.h"
#include "texture/TextureException.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using ::core::SmartPtr;
using norvo::renderer::Renderer;
using norvo::renderer::gl::GLRenderer;
using norvo::renderer::gl::GLTextureData;
using norvo::texture::BitMap;
using norvo::texture::Surface;
using norvo::texture::Texture;
using namespace norvo::texture; // BF_*

// GLU's GLU_INVALID_VALUE.
constexpr std::int32_t kGluInvalidValue = 100901;

// Turns the outcome of an action into a string, so a test can compare a thrown message and a
// normal return with the same EXPECT_EQ. An exception that isn't a core::Exception passes through
// and fails the test by itself.
std::string message(const std::function<void()>& action) {
    try {
        action();
    } catch (const ::core::Exception& exception) {
        return exception.getMessage();
    }
    return "(no exception)";
}

// Fixture around one FakeDevice and the process-wide Renderer instance. The renderer is created on
// the first call of renderer(), not in a constructor, so a test can first change the fake's
// version or extension string and have the renderer start up against it.
class GLTextureDataTest : public ::testing::Test {
protected:
    // The body of a destructor runs before the members are destroyed, so the renderer shuts down
    // while the device it was created on still exists. Without this, the singleton would also live
    // on into the next test.
    ~GLTextureDataTest() override {
        if (Renderer::getInstance() != nullptr) {
            Renderer::getInstance()->shutdown();
        }
    }

    // Creates the renderer on the current device, or returns the one that already exists. Only a
    // call that creates it empties the logs, so a test that uploads more than once has to clear
    // the calls itself.
    GLRenderer& renderer() {
        if (Renderer::getInstance() == nullptr) {
            GLRenderer::create({0, 1}, {}, device->windowing, device->driver);
            // Initialisation uploads the pool's built-ins: not under test here.
            device->gl.clearCalls();
            // The build counter belongs to the fake GLU and not to FakeGL's call log, so it gets
            // its own reset.
            device->driver.mGLU.mBuilds = 0;
        }
        // The cast needs no check because GLRenderer::create is the one way these tests make an
        // instance.
        return static_cast<GLRenderer&>(*Renderer::getInstance());
    }

    norvo::fakes::FakeGL& gl() { return device->gl; }

    // A texture of one kind with one surface (of the given cube face) whose
    // only bitmap has the texture's format.
    static SmartPtr<Texture> make(std::int32_t mode, std::int32_t format, std::int32_t width, std::int32_t height,
                                  bool mipMap = false, std::int32_t face = 0) {
        SmartPtr<Texture> texture(new Texture("test.texture"));
        texture->setMode(mode);
        texture->setFormat(format);
        texture->setExtents(width, height, 1);
        texture->setMipMap(mipMap);
        // Surface takes its format between width and height, unlike setExtents. The constructor
        // already provides the level 0 bitmap, in the format given here; a test can change the
        // texture's format afterwards to make the two differ.
        auto* surface = new Surface(width, format, height);
        // Faces are numbered 1 to 6, from POSITIVE_X to NEGATIVE_Z. The default 0 names no face,
        // which suits the other kinds but makes a cube map upload throw.
        surface->setFace(face);
        texture->addSurface(surface);
        return texture;
    }

    // Gives a compressed or luminance bitmap the bytes a loader would.
    static void fill(Texture& texture, std::uint32_t bytes) {
        // The value of the filler byte is irrelevant: the log shows pixel pointers just as "ptr"
        // or "null". What counts is the number of bytes, which decides whether the upload hands
        // the data over.
        std::vector<std::uint8_t> data(bytes, 0x5A);
        texture.getFirstBitMap()->setData(data.data(), bytes);
    }

    // Returns null when the texture has no data, since a static_cast keeps a null pointer null.
    // The cast is unchecked and relies on the data having been made by a GLRenderer.
    GLTextureData* dataOf(const Texture& texture) const {
        return static_cast<GLTextureData*>(texture.getTextureData());
    }

    // The image calls of the log: glTexImage*, glCompressedTexImage*, glu*.
    std::vector<std::string> uploads() {
        // Filters the call log down to image uploads in the order they were made, so a test can
        // compare the complete list and notice an extra or a missing upload without listing the
        // binds and parameters around it.
        std::vector<std::string> result;
        for (const std::string& line : device->gl.mCalls) {
            // rfind with start position 0 can match nowhere but at the beginning of the line,
            // which makes it a starts-with test.
            if (line.rfind("glTexImage", 0) == 0 || line.rfind("glCompressedTexImage", 0) == 0 ||
                line.rfind("glu", 0) == 0) {
                result.push_back(line);
            }
        }
        return result;
    }

    // Reads a texture parameter from the fake's record and spells its values as enum names. It
    // suits parameters that hold enums; numeric ones, such as the border colour or base level, are
    // read from mTextureParameters directly. "(unset)" means that no value was recorded for this
    // texture, which differs from a recorded default.
    std::string parameter(GLuint texture, GLenum name) {
        const auto it = device->gl.mTextureParameters.find({texture, name});
        if (it == device->gl.mTextureParameters.end()) {
            return "(unset)";
        }
        std::string text;
        for (double value : it->second) {
            // The separator is added only once there is text, so a single value comes out without
            // a leading blank.
            text += (text.empty() ? "" : " ") + norvo::fakes::enumName(static_cast<GLenum>(value));
        }
        return text;
    }

    // A new machine for a new renderer (the old fakes go first: one FakeGL
    // is current at a time).
    void freshDevice() {
        // Assigning the new device directly would construct it while the old one is still alive,
        // so the reset has to come first. A renderer on the old device must be shut down before
        // this call, because it was created on that device's windowing and driver.
        device.reset();
        device = std::make_unique<norvo::testing::FakeDevice>();
    }

    // Held by pointer so that freshDevice() can replace it in the middle of a test.
    std::unique_ptr<norvo::testing::FakeDevice> device = std::make_unique<norvo::testing::FakeDevice>();
};

// --- The format table -------------------------------------------------------

TEST(GLTextureFormatsTest, EveryValueTranslatesAndCountsComponents) {
    // One format value with the two answers expected for it. A translation of 0 stands for a
    // format that has no OpenGL counterpart in the table.
    struct Row {
        std::int32_t format;
        GLenum translation;
        std::int32_t components;
    };
    // The two columns are independent. The PVRTC formats count 3 or 4 components without having a
    // translation, and BF_LUMINANCE translates but counts 0. The bare numbers -1, 4, 23 and 1000
    // check that values without a named format give 0 for both, also beyond the ends of the range.
    const Row rows[] = {
        {-1, 0, 0},
        {BF_NONE, 0, 0},
        {BF_RGB, GL_RGB, 3},
        {BF_RGBA, GL_RGBA, 4},
        {BF_DXT1, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 4},
        {4, 0, 0},
        {BF_DXT3, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 4},
        {BF_DXT4, 0, 0},
        {BF_DXT5, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 4},
        {BF_RGB_FP16, GL_RGB, 3},
        {BF_RGBA_FP16, GL_RGBA, 4},
        {BF_RGB_FP32, GL_RGB, 3},
        {BF_RGBA_FP32, GL_RGBA, 4},
        {BF_DEPTH16, GL_DEPTH_COMPONENT, 1},
        {BF_DEPTH24, GL_DEPTH_COMPONENT, 1},
        {BF_DEPTH24_STENCIL8, GL_DEPTH24_STENCIL8_EXT, 2},
        {BF_LUMINANCE, GL_LUMINANCE, 0},
        {BF_BGR, GL_BGR, 3},
        {BF_ABGR, GL_ABGR_EXT, 4},
        {BF_BGRA, GL_BGRA, 4},
        {BF_PVRTC_RGB_2BPP, 0, 3},
        {BF_PVRTC_RGB_4BPP, 0, 3},
        {BF_PVRTC_RGBA_2BPP, 0, 4},
        {BF_PVRTC_RGBA_4BPP, 0, 4},
        {23, 0, 0},
        {1000, 0, 0},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(norvo::renderer::gl::glFormatOf(row.format), row.translation) << row.format;
        EXPECT_EQ(norvo::renderer::gl::componentCountOf(row.format), row.components) << row.format;
    }
}

// The expected alignment is the largest of 1, 2 and 4 that divides the row size. 18 bytes divide
// by 2 but not by 4, giving 2; 48 would divide by 8 as well but stays at 4; an empty row of 0
// bytes gives 4.
TEST(GLTextureFormatsTest, UnpackAlignmentFollowsTheRowBytes) {
    const std::pair<std::int64_t, GLint> cases[] = {{15, 1}, {6, 2}, {48, 4}, {3, 1}, {18, 2}, {0, 4}, {1, 1}};
    for (const auto& [row, alignment] : cases) {
        EXPECT_EQ(norvo::renderer::gl::unpackAlignmentOf(row), alignment) << row;
    }
}

// --- Every format and kind --------------------------------------------------

TEST_F(GLTextureDataTest, EveryFormatAndKindTakesItsUploadCall) {
    // For 4 x 4 images (a cube's surface on face 1, a 3D texture 1 deep): the
    // image call, or "!" and the exception's message. "=2D" repeats the 2D
    // call on GL_TEXTURE_CUBE_MAP_POSITIVE_X.
    struct Row {
        std::int32_t format;
        // 0 means that fill() is not called and the bitmap stays as the Surface constructor made
        // it.
        std::uint32_t loaderBytes; // bytes a loader supplies (compressed, luminance)
        const char* oneD;
        const char* twoD;
        const char* cube;
        const char* threeD;
    };
    // The leading "!" marks an expected exception for the loop below, which strips it before
    // comparing the message.
    const char* unsupported = "!Unsupported bitmap format";
    const char* floatOnly2D = "!Floating point textures only supported for 2D targets";
    const char* depthOnly2D = "!Depth textures only supported for 2D targets";
    const char* stencilOnly2D = "!Depth+Stencil textures only supported for 2D targets";
    // In the plain 8-bit rows the number after the level is the component count, 3 or 4, passed as
    // internal format; the float and depth rows pass sized formats instead. A 4 x 4 compressed
    // image is a single block, 8 bytes for DXT1 and 16 for DXT3 and DXT5, and the 4 x 1 image of
    // the 1D column still takes a whole block.
    const Row rows[] = {
        {-1, 0, unsupported, unsupported, unsupported, unsupported},
        {BF_NONE, 0, unsupported, unsupported, unsupported, unsupported},
        {BF_RGB, 0, "glTexImage1D(GL_TEXTURE_1D, 0, 3, 4, 0, GL_RGB, GL_UNSIGNED_BYTE, ptr)",
         "glTexImage2D(GL_TEXTURE_2D, 0, 3, 4, 4, 0, GL_RGB, GL_UNSIGNED_BYTE, ptr)", "=2D",
         "!3D texture support not yet implemented"},
        {BF_RGBA, 0, "glTexImage1D(GL_TEXTURE_1D, 0, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, ptr)",
         "glTexImage2D(GL_TEXTURE_2D, 0, 4, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, ptr)", "=2D",
         "!3D texture support not yet implemented"},
        {BF_DXT1, 8, "glCompressedTexImage1D(GL_TEXTURE_1D, 0, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 4, 0, 8, ptr)",
         "glCompressedTexImage2D(GL_TEXTURE_2D, 0, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 4, 4, 0, 8, ptr)", "=2D",
         "!Compressed 3D texture support not yet implemented"},
        {4, 0, unsupported, unsupported, unsupported, unsupported},
        {BF_DXT3, 16, "glCompressedTexImage1D(GL_TEXTURE_1D, 0, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 4, 0, 16, ptr)",
         "glCompressedTexImage2D(GL_TEXTURE_2D, 0, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 4, 4, 0, 16, ptr)", "=2D",
         "!Compressed 3D texture support not yet implemented"},
        {BF_DXT4, 0, unsupported, unsupported, unsupported, unsupported},
        {BF_DXT5, 16, "glCompressedTexImage1D(GL_TEXTURE_1D, 0, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 4, 0, 16, ptr)",
         "glCompressedTexImage2D(GL_TEXTURE_2D, 0, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 4, 4, 0, 16, ptr)", "=2D",
         "!Compressed 3D texture support not yet implemented"},
        // Half floats go as GL_HALF_FLOAT, which this OpenGL 2.1 without
        // GL_ARB_half_float_pixel does not take.
        {BF_RGB_FP16, 0, floatOnly2D, "!Half-float pixel data is not supported by the driver", floatOnly2D,
         floatOnly2D},
        {BF_RGBA_FP16, 0, floatOnly2D, "!Half-float pixel data is not supported by the driver", floatOnly2D,
         floatOnly2D},
        // 34837 = GL_RGB32F, 34836 = GL_RGBA32F.
        {BF_RGB_FP32, 0, floatOnly2D, "glTexImage2D(GL_TEXTURE_2D, 0, 34837, 4, 4, 0, GL_RGB, GL_FLOAT, ptr)",
         floatOnly2D, floatOnly2D},
        {BF_RGBA_FP32, 0, floatOnly2D, "glTexImage2D(GL_TEXTURE_2D, 0, 34836, 4, 4, 0, GL_RGBA, GL_FLOAT, ptr)",
         floatOnly2D, floatOnly2D},
        // 2 bytes a pixel as GL_UNSIGNED_SHORT; 3 packed ones widened to
        // GL_UNSIGNED_INT. 33189 = GL_DEPTH_COMPONENT16, 33190 = GL_DEPTH_COMPONENT24.
        {BF_DEPTH16, 0, depthOnly2D,
         "glTexImage2D(GL_TEXTURE_2D, 0, 33189, 4, 4, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, ptr)", depthOnly2D,
         depthOnly2D},
        {BF_DEPTH24, 0, depthOnly2D,
         "glTexImage2D(GL_TEXTURE_2D, 0, 33190, 4, 4, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, ptr)", depthOnly2D,
         depthOnly2D},
        // 35056 = GL_DEPTH24_STENCIL8.
        {BF_DEPTH24_STENCIL8, 0, stencilOnly2D,
         "glTexImage2D(GL_TEXTURE_2D, 0, 35056, 4, 4, 0, GL_DEPTH_STENCIL_EXT, GL_UNSIGNED_INT_24_8_EXT, ptr)",
         stencilOnly2D, stencilOnly2D},
        // 6409 = GL_LUMINANCE.
        {BF_LUMINANCE, 16, "!BF_LUMINANCE not yet implemented for 1D textures",
         "!BF_LUMINANCE not yet implemented for 2D textures", "!BF_LUMINANCE not yet implemented for CUBE textures",
         "glTexImage3D(GL_TEXTURE_3D, 0, 6409, 4, 4, 1, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, ptr)"},
        {BF_BGR, 0, "glTexImage1D(GL_TEXTURE_1D, 0, 3, 4, 0, GL_BGR, GL_UNSIGNED_BYTE, ptr)",
         "glTexImage2D(GL_TEXTURE_2D, 0, 3, 4, 4, 0, GL_BGR, GL_UNSIGNED_BYTE, ptr)", "=2D",
         "!3D texture support not yet implemented"},
        {BF_ABGR, 0, "glTexImage1D(GL_TEXTURE_1D, 0, 4, 4, 0, GL_ABGR_EXT, GL_UNSIGNED_BYTE, ptr)",
         "glTexImage2D(GL_TEXTURE_2D, 0, 4, 4, 4, 0, GL_ABGR_EXT, GL_UNSIGNED_BYTE, ptr)", "=2D",
         "!3D texture support not yet implemented"},
        {BF_BGRA, 0, "glTexImage1D(GL_TEXTURE_1D, 0, 4, 4, 0, GL_BGRA, GL_UNSIGNED_BYTE, ptr)",
         "glTexImage2D(GL_TEXTURE_2D, 0, 4, 4, 4, 0, GL_BGRA, GL_UNSIGNED_BYTE, ptr)", "=2D",
         "!3D texture support not yet implemented"},
        {BF_PVRTC_RGB_2BPP, 0, unsupported, unsupported, unsupported, unsupported},
        {BF_PVRTC_RGB_4BPP, 0, unsupported, unsupported, unsupported, unsupported},
        {BF_PVRTC_RGBA_2BPP, 0, unsupported, unsupported, unsupported, unsupported},
        {BF_PVRTC_RGBA_4BPP, 0, unsupported, unsupported, unsupported, unsupported},
        {23, 0, unsupported, unsupported, unsupported, unsupported},
    };
    GLRenderer& r = renderer();
    for (const Row& row : rows) {
        // The order must match the kinds 1 to 4, which are 1D, 2D, cube and 3D, because mode - 1
        // is the index.
        const char* expected[] = {row.oneD, row.twoD, row.cube, row.threeD};
        for (std::int32_t mode = 1; mode <= 4; ++mode) {
            std::string want = expected[mode - 1];
            if (want == "=2D") {
                want = row.twoD;
                // 13 is the length of "GL_TEXTURE_2D", so exactly the target is swapped and the
                // rest of the 2D call is kept. Face 1, set below for cubes, is the one that maps
                // to POSITIVE_X.
                want.replace(want.find("GL_TEXTURE_2D"), 13, "GL_TEXTURE_CUBE_MAP_POSITIVE_X");
            }
            // A 1D image has to be one row high, and a cube surface needs a real face, as face 0
            // would throw before the format is put to the test.
            SmartPtr<Texture> texture = make(mode, row.format, 4, mode == Texture::kMode1D ? 1 : 4, false,
                                             mode == Texture::kModeCube ? 1 : 0);
            if (row.loaderBytes != 0) {
                fill(*texture, row.loaderBytes);
            }
            // Drops what the previous combination logged, including the deletion of its texture at
            // the end of that pass.
            gl().clearCalls();
            const std::string thrown = message([&] { r.createTextureData(*texture); });
            const std::string where = std::string(formatName(row.format)) + " (" + std::to_string(row.format) +
                                      "), kind " + std::to_string(mode);
            // A refused combination must throw before any image call and must not leave half-made
            // data attached to the texture.
            if (want[0] == '!') {
                EXPECT_EQ(thrown, want.substr(1)) << where;
                EXPECT_TRUE(uploads().empty()) << where;
                EXPECT_EQ(texture->getTextureData(), nullptr) << where;
            } else {
                EXPECT_EQ(thrown, "(no exception)") << where;
                EXPECT_EQ(uploads(), std::vector<std::string>{want}) << where;
                // The log shows which call was made, not whether it raised an error, so the error
                // flag is checked as well.
                EXPECT_EQ(gl().mError, static_cast<GLenum>(GL_NO_ERROR)) << where;
            }
        }
    }
}

TEST_F(GLTextureDataTest, KindsOutsideOneToFourMakeNoImageCallOrThrowTheRowsMessage) {
    GLRenderer& r = renderer();
    // One value below the valid range, one above it, and a negative one.
    for (std::int32_t mode : {0, 5, -1}) {
        SmartPtr<Texture> rgb = make(mode, BF_RGB, 4, 4);
        gl().clearCalls();
        r.createTextureData(*rgb);
        EXPECT_TRUE(uploads().empty()) << mode;
        EXPECT_TRUE(gl().callsStartingWith("glBindTexture").empty()) << mode;
        // An assertion rather than an expectation, because the next line dereferences the pointer.
        // Texture data is created even though nothing is bound or uploaded, and its target is then
        // 0.
        ASSERT_NE(dataOf(*rgb), nullptr);
        EXPECT_EQ(dataOf(*rgb)->getTarget(), 0u);

        // The depth path accepts the 2D kind alone and throws for anything else, so an unknown
        // kind fails here where the RGB path above quietly makes no image call.
        SmartPtr<Texture> depth = make(mode, BF_DEPTH24, 4, 4);
        EXPECT_EQ(message([&] { r.createTextureData(*depth); }), "Depth textures only supported for 2D targets");
    }
}

// --- Mip-maps, alignment, filters -------------------------------------------

TEST_F(GLTextureDataTest, MipMappedRgbGoesThroughGluWithTrilinearFiltering) {
    SmartPtr<Texture> texture = make(Texture::kMode2D, BF_RGB, 16, 16, true);
    renderer().createTextureData(*texture);
    EXPECT_EQ(uploads(),
              std::vector<std::string>{"gluBuild2DMipmaps(GL_TEXTURE_2D, 3, 16, 16, GL_RGB, GL_UNSIGNED_BYTE, ptr)"});
    // A row is 16 pixels of 3 bytes, 48 bytes, which divides by 4.
    EXPECT_TRUE(gl().called("glPixelStorei(GL_UNPACK_ALIGNMENT, 4)"));
    // 768 bytes are the level 0 image alone: the smaller levels are computed by GLU and are not
    // read from the bitmap.
    EXPECT_EQ(gl().mLastUploadBytes, 16u * 16u * 3u);
    const GLuint name = dataOf(*texture)->getTextureObject();
    // make() leaves the filtering at the texture's default, which is thus shown to be linear,
    // within a level and between levels.
    EXPECT_EQ(parameter(name, GL_TEXTURE_MIN_FILTER), "GL_LINEAR_MIPMAP_LINEAR");
    EXPECT_EQ(parameter(name, GL_TEXTURE_MAG_FILTER), "GL_LINEAR");

    SmartPtr<Texture> nearest = make(Texture::kMode2D, BF_RGBA, 8, 8, true);
    // Filtering 0 picks the nearest texel within a level, but the minifying filter still blends
    // between two levels, hence GL_NEAREST_MIPMAP_LINEAR.
    nearest->setFiltering(0);
    renderer().createTextureData(*nearest);
    EXPECT_EQ(parameter(dataOf(*nearest)->getTextureObject(), GL_TEXTURE_MIN_FILTER), "GL_NEAREST_MIPMAP_LINEAR");
    EXPECT_EQ(parameter(dataOf(*nearest)->getTextureObject(), GL_TEXTURE_MAG_FILTER), "GL_NEAREST");
}

TEST_F(GLTextureDataTest, OneDimensionalMipMapsUseTheOneDimensionalBuilder) {
    SmartPtr<Texture> texture = make(Texture::kMode1D, BF_RGBA, 8, 1, true);
    renderer().createTextureData(*texture);
    EXPECT_EQ(uploads(),
              std::vector<std::string>{"gluBuild1DMipmaps(GL_TEXTURE_1D, 4, 8, GL_RGBA, GL_UNSIGNED_BYTE, ptr)"});
    // 1D textures have no T or R coordinate.
    const GLuint name = dataOf(*texture)->getTextureObject();
    // No wrapping was set, so GL_REPEAT is what a texture's default wrapping translates to.
    EXPECT_EQ(parameter(name, GL_TEXTURE_WRAP_S), "GL_REPEAT");
    EXPECT_EQ(parameter(name, GL_TEXTURE_WRAP_T), "(unset)");
    EXPECT_EQ(parameter(name, GL_TEXTURE_WRAP_R), "(unset)");
}

TEST_F(GLTextureDataTest, UnpackAlignmentFollowsTheBitmapsRowSize) {
    // Widths of RGB rows at 3 bytes a pixel, picked to give one case for each of the alignments 1,
    // 2 and 4.
    const std::pair<std::int32_t, const char*> cases[] = {
        {5, "glPixelStorei(GL_UNPACK_ALIGNMENT, 1)"}, // 15 bytes
        {2, "glPixelStorei(GL_UNPACK_ALIGNMENT, 2)"}, // 6 bytes
        {4, "glPixelStorei(GL_UNPACK_ALIGNMENT, 4)"}, // 12 bytes
    };
    for (const auto& [width, call] : cases) {
        SmartPtr<Texture> texture = make(Texture::kMode2D, BF_RGB, width, 3);
        renderer();
        // From the second width on, renderer() finds an existing instance and clears nothing.
        // Without this line the glPixelStorei call of the previous width would still be in the
        // list compared below.
        gl().clearCalls();
        renderer().createTextureData(*texture);
        EXPECT_EQ(gl().callsStartingWith("glPixelStorei"), std::vector<std::string>{call}) << width;
        // Exactly the bitmap: OpenGL reads no padding past a row.
        EXPECT_EQ(gl().mLastUploadBytes, static_cast<std::uint64_t>(width) * 3u * 3u) << width;
    }
}

TEST_F(GLTextureDataTest, CompressedMipMapRequestWarnsAndUploadsLevelZero) {
    // The capture starts before the upload, as the warning is logged while the texture data is
    // being created.
    norvo::testing::LogCapture log;
    SmartPtr<Texture> texture = make(Texture::kMode2D, BF_DXT1, 4, 4, true);
    fill(*texture, 8);
    renderer().createTextureData(*texture);
    EXPECT_TRUE(log.contains(logging::LEVEL_WARNING,
                             "Compressed texture formats do not support automatic mipmap generation"));
    EXPECT_EQ(uploads(), std::vector<std::string>{"glCompressedTexImage2D(GL_TEXTURE_2D, 0, "
                                                  "GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 4, 4, 0, 8, ptr)"});
    const GLuint name = dataOf(*texture)->getTextureObject();
    // With only level 0 present, a mip-mapping filter would leave the texture incomplete for
    // OpenGL, so the minifying filter has to drop to plain GL_LINEAR in spite of the mip-map
    // request.
    EXPECT_EQ(parameter(name, GL_TEXTURE_MIN_FILTER), "GL_LINEAR");
}

TEST_F(GLTextureDataTest, CompressedBitmapsWithoutDataAllocateTheirBlocks) {
    // Bitmaps of these formats allocate nothing; OpenGL refuses a size of 0.
    norvo::testing::LogCapture log;
    SmartPtr<Texture> empty = make(Texture::kMode2D, BF_DXT5, 8, 6);
    renderer().createTextureData(*empty);
    // The size comes from whole 4 x 4 blocks: 8 x 6 is 2 blocks across and, with 6 rounded up, 2
    // down. 4 blocks of 16 bytes make 64. The null pointer reserves storage without reading
    // anything.
    EXPECT_EQ(uploads(), std::vector<std::string>{"glCompressedTexImage2D(GL_TEXTURE_2D, 0, "
                                                  "GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 8, 6, 0, 64, null)"});
    // Too little data is not handed over either.
    SmartPtr<Texture> shortData = make(Texture::kMode2D, BF_DXT1, 8, 8);
    // 8 x 8 in DXT1 is 4 blocks of 8 bytes, 32 in all, so these 8 bytes cover just the first
    // block. Passing the pointer would let OpenGL read 24 bytes too many.
    fill(*shortData, 8);
    gl().clearCalls();
    renderer().createTextureData(*shortData);
    EXPECT_EQ(uploads(), std::vector<std::string>{"glCompressedTexImage2D(GL_TEXTURE_2D, 0, "
                                                  "GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 8, 8, 0, 32, null)"});
    EXPECT_TRUE(log.contains(logging::LEVEL_WARNING, "Compressed bitmap data of 8 bytes is shorter than the 32 "
                                                     "bytes of its blocks: allocating storage only"));
}

TEST_F(GLTextureDataTest, CompressedUploadsNeedTheFeature) {
    // Both settings matter. Compressed uploads are part of OpenGL from 1.3 on, and below that they
    // need GL_ARB_texture_compression, which is left out here; the S3TC extension alone is not
    // enough. They must be set before the first renderer() call, which happens inside the lambda
    // below.
    gl().mExtensions = "GL_ARB_multitexture GL_EXT_texture_compression_s3tc";
    gl().mVersion = "1.2";
    SmartPtr<Texture> texture = make(Texture::kMode2D, BF_DXT1, 4, 4);
    fill(*texture, 8);
    EXPECT_EQ(message([&] { renderer().createTextureData(*texture); }), "Compressed textures not supported!");
}

TEST_F(GLTextureDataTest, CubeMapUploadsEachSurfaceOnItsFace) {
    // Built by hand because make() adds a single surface and a cube needs six.
    SmartPtr<Texture> texture(new Texture("cube"));
    texture->setMode(Texture::kModeCube);
    texture->setFormat(BF_RGB);
    texture->setExtents(2, 2, 1);
    texture->setMipMap(false);
    // Wrapping packs two bits for each coordinate: S in bits 0 and 1, T in bits 2 and 3, R in bits
    // 4 and 5. Here S and R are 2, clamp to edge, and T is 3, clamp to border, so a mix-up between
    // T and its neighbours shows in the checks below.
    texture->setWrapping(2 | (3 << 2) | (2 << 4));
    for (std::int32_t face = 1; face <= 6; ++face) {
        auto* surface = new Surface(2, BF_RGB, 2);
        surface->setFace(face);
        texture->addSurface(surface);
    }
    renderer().createTextureData(*texture);
    // Listed in the order of the faces 1 to 6 set above. The comparison also fixes the order of
    // the uploads, which follows the order in which the surfaces were added.
    const char* faces[] = {"POSITIVE_X", "NEGATIVE_X", "POSITIVE_Y", "NEGATIVE_Y", "POSITIVE_Z", "NEGATIVE_Z"};
    std::vector<std::string> expected;
    for (const char* face : faces) {
        expected.push_back(std::string("glTexImage2D(GL_TEXTURE_CUBE_MAP_") + face +
                           ", 0, 3, 2, 2, 0, GL_RGB, GL_UNSIGNED_BYTE, ptr)");
    }
    EXPECT_EQ(uploads(), expected);
    const GLuint name = dataOf(*texture)->getTextureObject();
    EXPECT_EQ(parameter(name, GL_TEXTURE_WRAP_S), "GL_CLAMP_TO_EDGE");
    EXPECT_EQ(parameter(name, GL_TEXTURE_WRAP_T), "GL_CLAMP_TO_BORDER");
    EXPECT_EQ(parameter(name, GL_TEXTURE_WRAP_R), "GL_CLAMP_TO_EDGE");
    // The texture is bound on the cube map target itself; the six face targets serve only the
    // image calls.
    EXPECT_TRUE(gl().called("glBindTexture(GL_TEXTURE_CUBE_MAP, " + std::to_string(name) + ")"));
}

TEST_F(GLTextureDataTest, TextureWithoutSurfacesAllocatesItsExtents) {
    // No kind is set, so the expected GL_TEXTURE_2D also shows that 2D is the default.
    SmartPtr<Texture> texture(new Texture("target"));
    texture->setFormat(BF_RGBA);
    texture->setExtents(64, 32, 1);
    renderer().createTextureData(*texture);
    // With no surface there is no bitmap to take a size from, so width and height come from the
    // texture's extents. The null pointer reserves the storage, and the 64 x 4 = 256 byte row
    // gives the alignment of 4 checked next.
    EXPECT_EQ(uploads(),
              std::vector<std::string>{"glTexImage2D(GL_TEXTURE_2D, 0, 4, 64, 32, 0, GL_RGBA, GL_UNSIGNED_BYTE, null)"});
    EXPECT_TRUE(gl().called("glPixelStorei(GL_UNPACK_ALIGNMENT, 4)"));
}

// --- What OpenGL reads ------------------------------------------------------

TEST_F(GLTextureDataTest, BitmapsShorterThanTheUploadReadsAllocateStorageOnly) {
    // A texture whose format differs from that of its bitmap. For 256 pixels, RGB holds 768 bytes
    // where RGBA reads 1024; half floats hold 2048 where floats read 4096; 16-bit depth holds 512
    // where 24-bit depth reads 768. The last figure counts the packed 3 bytes a pixel of the
    // source, although the call itself takes GL_UNSIGNED_INT.
    struct Case {
        std::int32_t textureFormat;
        std::int32_t bitmapFormat;
        const char* call;
        const char* warning;
    };
    // The texture's format decides what OpenGL reads, the bitmap what it holds.
    const Case cases[] = {
        {BF_RGBA, BF_RGB, "glTexImage2D(GL_TEXTURE_2D, 0, 3, 16, 16, 0, GL_RGBA, GL_UNSIGNED_BYTE, null)",
         "Bitmap data of 768 bytes is shorter than the 1024 bytes the upload reads: allocating storage only"},
        {BF_RGBA_FP32, BF_RGBA_FP16, "glTexImage2D(GL_TEXTURE_2D, 0, 34836, 16, 16, 0, GL_RGBA, GL_FLOAT, null)",
         "Bitmap data of 2048 bytes is shorter than the 4096 bytes the upload reads: allocating storage only"},
        {BF_DEPTH24, BF_DEPTH16,
         "glTexImage2D(GL_TEXTURE_2D, 0, 33190, 16, 16, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, null)",
         "Bitmap data of 512 bytes is shorter than the 768 bytes the upload reads: allocating storage only"},
    };
    // Created ahead of the first LogCapture because the loop compares the complete list of
    // warnings, and one logged during start-up would not belong in it.
    renderer();
    for (const Case& c : cases) {
        norvo::testing::LogCapture log;
        // make() gives bitmap and texture the same format. The next line then changes the
        // texture's alone and leaves the bitmap with the bytes of its own format.
        SmartPtr<Texture> texture = make(Texture::kMode2D, c.bitmapFormat, 16, 16);
        texture->setFormat(c.textureFormat);
        gl().clearCalls();
        renderer().createTextureData(*texture);
        EXPECT_EQ(uploads(), std::vector<std::string>{c.call}) << c.call;
        EXPECT_EQ(log.at(logging::LEVEL_WARNING), std::vector<std::string>{c.warning}) << c.call;
    }
}

TEST_F(GLTextureDataTest, NullPixelsNeverReachTheMipMapBuilders) {
    // Pixels released (the default after an upload), then uploaded again for
    // a new renderer: GLU would read through the null pointer.
    struct Case {
        std::int32_t mode;
        const char* warning;
    };
    for (const Case& c : {Case{Texture::kMode1D, "Unable to build 1D mip-maps with NULL texture data"},
                          Case{Texture::kMode2D, "Unable to build 2D mip-maps with NULL texture data"}}) {
        renderer();
        norvo::testing::LogCapture log;
        SmartPtr<Texture> texture = make(c.mode, BF_RGB, 8, c.mode == Texture::kMode1D ? 1 : 8, true);
        // Drops the pixels but not the bitmap, so the upload still finds a size and a format, with
        // a null data pointer.
        texture->releaseHostData();
        renderer().createTextureData(*texture);
        // The counter is checked besides the log, to show that the fake GLU never ran. A missing
        // image is a warning here and no exception, so createTextureData returns normally.
        EXPECT_EQ(device->driver.mGLU.mBuilds, 0) << c.warning;
        EXPECT_TRUE(uploads().empty()) << c.warning;
        EXPECT_EQ(log.at(logging::LEVEL_WARNING), std::vector<std::string>{c.warning});
    }
}

TEST_F(GLTextureDataTest, MipMappedDepthTexturesUploadLevelZeroWithTheDepthFormat) {
    SmartPtr<Texture> texture = make(Texture::kMode2D, BF_DEPTH16, 8, 8, true);
    renderer().createTextureData(*texture);
    // The mip-map flag is set, yet a depth image bypasses GLU and goes up as a single level with a
    // sized depth format.
    EXPECT_EQ(device->driver.mGLU.mBuilds, 0);
    EXPECT_EQ(uploads(), std::vector<std::string>{"glTexImage2D(GL_TEXTURE_2D, 0, 33189, 8, 8, 0, "
                                                  "GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, ptr)"});
    // Not mip-mapped, so it compares as a shadow map.
    const GLuint name = dataOf(*texture)->getTextureObject();
    EXPECT_EQ(parameter(name, GL_TEXTURE_MIN_FILTER), "GL_LINEAR");
    EXPECT_EQ(parameter(name, GL_TEXTURE_COMPARE_MODE_ARB), "GL_COMPARE_R_TO_TEXTURE_ARB");
    EXPECT_EQ(parameter(name, GL_TEXTURE_COMPARE_FUNC_ARB), "GL_LEQUAL");
    // GL_INTENSITY copies the comparison result into all four channels, so a shader or combiner
    // can read it from any of them.
    EXPECT_EQ(parameter(name, GL_DEPTH_TEXTURE_MODE_ARB), "GL_INTENSITY");
}

// Plain depth textures ignore the mip-map request and upload level 0, but the combined depth and
// stencil format throws.
TEST_F(GLTextureDataTest, DepthStencilRefusesMipMaps) {
    SmartPtr<Texture> texture = make(Texture::kMode2D, BF_DEPTH24_STENCIL8, 8, 8, true);
    EXPECT_EQ(message([&] { renderer().createTextureData(*texture); }),
              "No mip-map generation support for depth+Stencil textures");
}

// --- Failures leave nothing behind ------------------------------------------

TEST_F(GLTextureDataTest, AFailedUploadRestoresTheBindingAndDeletesTheName) {
    // One way for an upload to fail, with a function that prepares the fake for it. The function
    // receives the device as an argument because the loop makes a new one for each case.
    struct Case {
        const char* what;
        std::int32_t format;
        bool mipMap;
        std::function<void(norvo::testing::FakeDevice&)> arrange;
        const char* thrown;
    };
    // The cases fail at different depths: before any image call, in OpenGL itself, through GLU's
    // return value, and through an OpenGL error raised while GLU runs. OpenGL codes appear in
    // hexadecimal in the messages, so GL_INVALID_VALUE reads 501 and GL_OUT_OF_MEMORY 505, while
    // GLU codes are decimal.
    const Case cases[] = {
        {"an unsupported row", BF_LUMINANCE, false, [](norvo::testing::FakeDevice&) {},
         "BF_LUMINANCE not yet implemented for 2D textures"},
        {"an OpenGL error", BF_RGB, false,
         [](norvo::testing::FakeDevice& d) { d.gl.mCallErrors["glTexImage2D"] = GL_INVALID_VALUE; },
         "OpenGL error: glTexImage2D (501)"},
        {"a GLU error", BF_RGB, true, [](norvo::testing::FakeDevice& d) { d.driver.mGLU.mResult = kGluInvalidValue; },
         "gluBuild2DMipmaps failed: fake GLU error 100901 (100901)"},
        {"an OpenGL error inside GLU", BF_RGBA, true,
         [](norvo::testing::FakeDevice& d) { d.driver.mGLU.mRaisedError = GL_OUT_OF_MEMORY; },
         "OpenGL error: gluBuild2DMipmaps (505)"},
        {"GLU missing", BF_RGB, true,
         [](norvo::testing::FakeDevice& d) { d.driver.mGLU.mResult = norvo::os::GLU::kUnavailable; },
         "gluBuild2DMipmaps failed: fake GLU error -1 (-1)"},
    };
    for (const Case& c : cases) {
        freshDevice();
        GLRenderer& r = renderer();
        // The failure is planted after renderer() has returned, since start-up uploads built-in
        // textures of its own and would run into it first.
        c.arrange(*device);
        // Someone else's texture is bound on the target.
        r.gl().BindTexture(GL_TEXTURE_2D, 77);
        SmartPtr<Texture> texture = make(Texture::kMode2D, c.format, 8, 8, c.mipMap);
        // Leaves the generate and delete counts below with the calls of this one upload.
        device->gl.clearCalls();
        EXPECT_EQ(message([&] { r.createTextureData(*texture); }), c.thrown) << c.what;
        EXPECT_EQ(texture->getTextureData(), nullptr) << c.what;
        // The earlier binding must survive a failure as well, or whoever bound texture 77 would go
        // on to work with another one.
        EXPECT_EQ(device->gl.boundTexture(GL_TEXTURE_2D), 77u) << c.what;
        ASSERT_EQ(device->gl.callsStartingWith("glGenTextures").size(), 1u) << c.what;
        // The generated name (the only one) is gone again.
        EXPECT_EQ(device->gl.callsStartingWith("glDeleteTextures").size(), 1u) << c.what;
        // mNextTexture is the name to be given out next, so one less is the name this upload
        // generated. That holds because the assertion above found exactly one glGenTextures call.
        EXPECT_EQ(device->gl.mTextures.count(device->gl.mNextTexture - 1), 0u) << c.what;
        // Must come before the next pass, where freshDevice() destroys the device this renderer
        // works on.
        Renderer::getInstance()->shutdown();
    }
}

TEST_F(GLTextureDataTest, ASuccessfulUploadBindsTheTargetBack) {
    GLRenderer& r = renderer();
    r.gl().BindTexture(GL_TEXTURE_2D, 77);
    gl().clearCalls();
    SmartPtr<Texture> texture = make(Texture::kMode2D, BF_RGB, 4, 4);
    r.createTextureData(*texture);
    EXPECT_EQ(gl().boundTexture(GL_TEXTURE_2D), 77u);
    const GLuint name = dataOf(*texture)->getTextureObject();
    EXPECT_NE(name, 0u);
    EXPECT_EQ(gl().mTextures.count(name), 1u);
    // Exactly two binds, in this order: the new texture for its upload, then the one that was
    // bound before.
    EXPECT_EQ(gl().callsStartingWith("glBindTexture"),
              (std::vector<std::string>{"glBindTexture(GL_TEXTURE_2D, " + std::to_string(name) + ")",
                                        "glBindTexture(GL_TEXTURE_2D, 77)"}));
    // No minimum mip-map level was set, so the base level is 0.
    EXPECT_TRUE(gl().called("glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0)"));
}

// --- Sampling parameters ----------------------------------------------------

TEST_F(GLTextureDataTest, AnisotropyIsClampedToTheLimitAndSkippedWithoutTheExtension) {
    // The anisotropy a texture asks for, the renderer's default, and the call that has to result.
    struct Case {
        bool extension;
        float texture;
        float rendererDefault;
        const char* call; // null: no anisotropy call
    };
    // 64 is cut to 16, the limit the fake device reports. A texture value of 0 falls back to the
    // default of 8. In the fourth case 0.5 falls back to 0.25, which is itself below the minimum,
    // so 1 is sent.
    const Case cases[] = {
        {true, 4.0f, 1.0f, "glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, 4)"},
        {true, 64.0f, 1.0f, "glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, 16)"},
        // 1 or less: the renderer's default.
        {true, 0.0f, 8.0f, "glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, 8)"},
        {true, 0.5f, 0.25f, "glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, 1)"},
        {false, 4.0f, 1.0f, nullptr},
    };
    for (const Case& c : cases) {
        freshDevice();
        if (!c.extension) {
            // Replaces the extension list with one that lacks anisotropic filtering. It has to
            // happen before renderer() below creates the renderer.
            device->gl.mExtensions = "GL_ARB_multitexture GL_ARB_texture_compression";
        }
        GLRenderer& r = renderer();
        r.setMaxAnisotropy(c.rendererDefault);
        SmartPtr<Texture> texture = make(Texture::kMode2D, BF_RGB, 4, 4);
        texture->setMaxAnisotropy(c.texture);
        r.createTextureData(*texture);
        // The prefix stops before the value, so a call with a wrong number is still found and
        // shown in the failure message.
        const auto calls = device->gl.callsStartingWith("glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY");
        if (c.call == nullptr) {
            EXPECT_TRUE(calls.empty()) << c.texture;
        } else {
            EXPECT_EQ(calls, std::vector<std::string>{c.call}) << c.texture;
        }
        EXPECT_EQ(device->gl.mError, static_cast<GLenum>(GL_NO_ERROR));
        // The texture goes while its renderer is alive, so its OpenGL name can be deleted. After
        // the shutdown its data could merely log a warning.
        texture = nullptr;
        Renderer::getInstance()->shutdown();
    }
}

TEST_F(GLTextureDataTest, BorderColourAndBaseLevelReachTheTexture) {
    SmartPtr<Texture> texture = make(Texture::kMode2D, BF_RGBA, 4, 4);
    // These fractions are exact in binary, so the float values equal the doubles compared below
    // without a tolerance.
    texture->setBorderColor(0.25f, 0.5f, 0.75f, 1.0f);
    texture->setMipMapMin(2);
    renderer().createTextureData(*texture);
    const GLuint name = dataOf(*texture)->getTextureObject();
    // Read as raw numbers because parameter() would cast 0.25 to an enum and lose it. The []
    // operator yields an empty vector for a missing entry, so a parameter that was never set fails
    // the comparison and doesn't crash.
    const std::vector<double> border = gl().mTextureParameters[std::make_pair(name, GLenum{GL_TEXTURE_BORDER_COLOR})];
    EXPECT_EQ(border, (std::vector<double>{0.25, 0.5, 0.75, 1.0}));
    const std::vector<double> base = gl().mTextureParameters[std::make_pair(name, GLenum{GL_TEXTURE_BASE_LEVEL})];
    EXPECT_EQ(base, std::vector<double>{2});
}

// --- Host data, memory and identity -----------------------------------------

TEST_F(GLTextureDataTest, UploadReleasesHostPixelsUnlessKeptAndRecordsTheSize) {
    GLRenderer& r = renderer();
    // The pool's built-ins are counted already.
    const std::uint32_t before = r.getTextureMemory();
    SmartPtr<Texture> released = make(Texture::kMode2D, BF_RGB, 16, 16);
    // uploadTexture is called here instead of createTextureData because it also accounts for the
    // texture memory and releases the host pixels, which this test is about.
    r.uploadTexture(*released);
    EXPECT_EQ(released->getFirstBitMap()->getData(), nullptr);
    // 16 x 16 pixels of 3 bytes are 768 bytes.
    EXPECT_EQ(dataOf(*released)->getSize(), 768u);
    EXPECT_EQ(r.getTextureMemory(), before + 768u);
    EXPECT_TRUE(dataOf(*released)->isOf(&r));
    EXPECT_EQ(dataOf(*released)->getTexture(), released.get());
    EXPECT_STREQ(dataOf(*released)->getType().getName(), "GLTextureData");
    EXPECT_TRUE(dataOf(*released)->getType().isA(norvo::renderer::TextureData::sType));

    SmartPtr<Texture> kept = make(Texture::kMode2D, BF_RGB, 16, 16);
    kept->setKeepHostData(true);
    r.uploadTexture(*kept);
    EXPECT_NE(kept->getFirstBitMap()->getData(), nullptr);
    // Twice 768, as the first texture is still alive. Keeping the host pixels makes no difference
    // to the count, which stands for the copy on the OpenGL side.
    EXPECT_EQ(r.getTextureMemory(), before + 1536u);
}

TEST_F(GLTextureDataTest, DestructionDeletesTheNameAndGivesTheMemoryBack) {
    GLRenderer& r = renderer();
    SmartPtr<Texture> texture = make(Texture::kMode2D, BF_RGB, 16, 16);
    r.uploadTexture(*texture);
    // Read beforehand, because the data object is gone once the texture is released.
    const GLuint name = dataOf(*texture)->getTextureObject();
    // Replaces the running total with a round number so that the result can be stated exactly:
    // 1000 - 768 leaves 232.
    r.setTextureMemory(1000);
    // Drops the last reference, which destroys the texture together with its data and thereby
    // triggers the deletion.
    texture = nullptr;
    EXPECT_TRUE(gl().called("glDeleteTextures(1, " + std::to_string(name) + ")"));
    EXPECT_EQ(r.getTextureMemory(), 1000u - 768u);
}

TEST_F(GLTextureDataTest, DestroyingMoreThanTheTotalWarnsAndLeavesZero) {
    norvo::testing::LogCapture log;
    GLRenderer& r = renderer();
    SmartPtr<Texture> texture = make(Texture::kMode2D, BF_RGB, 16, 16);
    r.uploadTexture(*texture);
    // Less than the 768 bytes about to be given back. The total is unsigned, so a plain
    // subtraction would wrap round to a huge number; the expected result is 0 and a warning.
    r.setTextureMemory(100);
    texture = nullptr;
    EXPECT_EQ(r.getTextureMemory(), 0u);
    EXPECT_TRUE(log.contains(logging::LEVEL_WARNING, "Unregistering too much textures!?!"));
}

TEST_F(GLTextureDataTest, DataOfAGoneRendererLeavesItsNameAlone) {
    norvo::testing::LogCapture log;
    SmartPtr<Texture> texture = make(Texture::kMode2D, BF_RGB, 4, 4);
    // Its pixels stay for the second renderer to build its own data from.
    texture->setKeepHostData(true);
    renderer().uploadTexture(*texture);
    ASSERT_NE(dataOf(*texture), nullptr);
    // The texture outlives its renderer and keeps pointing to data whose OpenGL name went with the
    // old context.
    Renderer::getInstance()->shutdown();

    // A new renderer (and context) exists: the old name means nothing there.
    freshDevice();
    GLRenderer& second = renderer();
    // A second reference keeps the first renderer's data alive when uploadTexture below gives the
    // texture new data. The test can then choose the moment at which the old data is destroyed.
    SmartPtr<norvo::renderer::TextureData> old(texture->getTextureData());
    EXPECT_FALSE(old->isOf(&second));
    // Data of another renderer refuses to upload and reports that with false; nothing is thrown.
    EXPECT_FALSE(old->uploadLevel(0));
    second.uploadTexture(*texture);
    EXPECT_TRUE(dataOf(*texture)->isOf(&second));
    gl().clearCalls();
    log.clear();
    // Destroys the old data while a different renderer is running. Names are plain numbers that
    // each context hands out anew, so deleting the old one here could hit an unrelated texture of
    // the new renderer. Nothing is logged either.
    old = nullptr;
    EXPECT_TRUE(gl().callsStartingWith("glDeleteTextures").empty());
    EXPECT_TRUE(log.lines().empty());

    // And with no renderer at all.
    Renderer::getInstance()->shutdown();
    // Removes whatever the shutdown logged, so that the list below holds just what the destruction
    // adds.
    log.clear();
    texture = nullptr;
    EXPECT_EQ(log.at(logging::LEVEL_WARNING),
              std::vector<std::string>{"Renderer instance has been deleted. Unable to cleanly destroy GLTextureData!"});
}

// --- uploadLevel ------------------------------------------------------------

TEST_F(GLTextureDataTest, UploadLevelUploadsEverySurfaceThatHasTheLevel) {
    GLRenderer& r = renderer();
    SmartPtr<Texture> texture(new Texture("levels"));
    texture->setFormat(BF_RGB);
    texture->setExtents(8, 8, 1);
    // Makes level 1 the base level, which every later upload of a level has to leave in place.
    texture->setMipMapMin(1);
    // Level 0 comes from the constructor, so this surface ends up with the levels 8 x 8, 4 x 4 and
    // 2 x 2, while the shallow one below stops at 4 x 4.
    auto* deep = new Surface(8, BF_RGB, 8);
    deep->addBitMap(new BitMap(BF_RGB, 4, 4));
    deep->addBitMap(new BitMap(BF_RGB, 2, 2));
    auto* shallow = new Surface(8, BF_RGB, 8);
    shallow->addBitMap(new BitMap(BF_RGB, 4, 4));
    texture->addSurface(deep);
    texture->addSurface(shallow);
    // The pixels have to survive the first upload, or uploadLevel would have nothing to send. The
    // flag is turned off again afterwards so that the release after uploadLevel can be observed.
    texture->setKeepHostData(true);
    r.createTextureData(*texture);
    GLTextureData* data = dataOf(*texture);
    const GLuint name = data->getTextureObject();
    texture->setKeepHostData(false);
    r.gl().BindTexture(GL_TEXTURE_2D, 77);

    gl().clearCalls();
    // A negative level is turned down before any OpenGL call, so not even a bind shows in the log.
    EXPECT_FALSE(data->uploadLevel(-1));
    EXPECT_TRUE(gl().mCalls.empty());

    EXPECT_TRUE(data->uploadLevel(1));
    EXPECT_EQ(uploads(), (std::vector<std::string>{
                             "glTexImage2D(GL_TEXTURE_2D, 1, 3, 4, 4, 0, GL_RGB, GL_UNSIGNED_BYTE, ptr)",
                             "glTexImage2D(GL_TEXTURE_2D, 1, 3, 4, 4, 0, GL_RGB, GL_UNSIGNED_BYTE, ptr)"}));
    // Only the level just uploaded gives up its host pixels; level 2 keeps them for its own upload
    // below.
    EXPECT_EQ(deep->getBitMaps()[1]->getData(), nullptr);
    EXPECT_NE(deep->getBitMaps()[2]->getData(), nullptr);

    gl().clearCalls();
    // False means that at least one surface lacks the level, not that nothing happened: the deep
    // surface's 2 x 2 image still goes up.
    EXPECT_FALSE(data->uploadLevel(2));
    EXPECT_EQ(uploads(), std::vector<std::string>{
                             "glTexImage2D(GL_TEXTURE_2D, 2, 3, 2, 2, 0, GL_RGB, GL_UNSIGNED_BYTE, ptr)"});
    EXPECT_TRUE(gl().called("glBindTexture(GL_TEXTURE_2D, " + std::to_string(name) + ")"));
    // The base level is still the texture's minimum of 1, not the level being uploaded.
    EXPECT_TRUE(gl().called("glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 1)"));
    // The state set's mirror of the binding stays true.
    EXPECT_EQ(gl().boundTexture(GL_TEXTURE_2D), 77u);
}

} // namespace

// --- Edges of the upload paths ------------------------------------------------

namespace {

// A smaller fixture for tests that need one device throughout. The device is a plain member, so it
// can't be replaced, and a test that needs a further extension appends it to the fake's list
// before its first renderer() call.
class GLTextureEdgesTest : public ::testing::Test {
protected:
    // Runs before the device member is destroyed, so the renderer still has its fake OpenGL to
    // shut down on.
    ~GLTextureEdgesTest() override {
        if (Renderer::getInstance() != nullptr) {
            Renderer::getInstance()->shutdown();
        }
    }
    GLRenderer& renderer() {
        if (Renderer::getInstance() == nullptr) {
            GLRenderer::create({0, 1}, {}, device.windowing, device.driver);
            device.gl.clearCalls();
        }
        return static_cast<GLRenderer&>(*Renderer::getInstance());
    }
    // Compressed uploads are not matched here, so a test that makes them would not see them in
    // this list.
    std::vector<std::string> uploads() const {
        std::vector<std::string> result;
        for (const std::string& line : device.gl.mCalls) {
            if (line.rfind("glTexImage", 0) == 0 || line.rfind("glu", 0) == 0) {
                result.push_back(line);
            }
        }
        return result;
    }
    // Looks at the first value alone, which is enough for filters and wrapping modes as they hold
    // a single enum.
    std::string parameter(GLuint texture, GLenum name) {
        const auto it = device.gl.mTextureParameters.find({texture, name});
        return it == device.gl.mTextureParameters.end() ? "(unset)"
                                                         : norvo::fakes::enumName(static_cast<GLenum>(it->second[0]));
    }
    norvo::testing::FakeDevice device;
};

TEST_F(GLTextureEdgesTest, ATwoLevelChainUploadsBothLevelsAndSamplesMipMapped) {
    SmartPtr<Texture> texture(new Texture("two.levels"));
    texture->setFormat(BF_RGB);
    texture->setExtents(2, 2, 1);
    // Automatic generation is off; the second level comes from the 1 x 1 bitmap added to the
    // surface. The mip-mapping filter expected at the end therefore follows from the surface's own
    // chain of levels and not from this flag.
    texture->setMipMap(false);
    texture->setFiltering(Texture::kFilteringLinear);
    auto* surface = new Surface(2, BF_RGB, 2);
    surface->addBitMap(new BitMap(BF_RGB, 1, 1));
    texture->addSurface(surface);
    renderer().createTextureData(*texture);
    EXPECT_EQ(uploads(), (std::vector<std::string>{
                             "glTexImage2D(GL_TEXTURE_2D, 0, 3, 2, 2, 0, GL_RGB, GL_UNSIGNED_BYTE, ptr)",
                             "glTexImage2D(GL_TEXTURE_2D, 1, 3, 1, 1, 0, GL_RGB, GL_UNSIGNED_BYTE, ptr)",
                         }));
    const auto& data = static_cast<const GLTextureData&>(*texture->getTextureData());
    EXPECT_EQ(parameter(data.getTextureObject(), GL_TEXTURE_MIN_FILTER), "GL_LINEAR_MIPMAP_LINEAR");
}

TEST_F(GLTextureEdgesTest, ACubeMapWithoutSurfacesAllocatesEveryFace) {
    SmartPtr<Texture> texture(new Texture("empty.cube"));
    texture->setMode(Texture::kModeCube);
    texture->setFormat(BF_RGBA);
    texture->setExtents(8, 8, 1);
    *device.gl.mExtensions += " GL_ARB_texture_cube_map";
    // The extension was added just above, before this call creates the renderer. With no surface
    // to name a face, the upload has to reserve all six itself, since a cube map with a face
    // missing is incomplete for OpenGL.
    renderer().createTextureData(*texture);
    std::vector<std::string> expected;
    for (const char* face : {"POSITIVE_X", "NEGATIVE_X", "POSITIVE_Y", "NEGATIVE_Y", "POSITIVE_Z", "NEGATIVE_Z"}) {
        expected.push_back(std::string("glTexImage2D(GL_TEXTURE_CUBE_MAP_") + face +
                           ", 0, 4, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, null)");
    }
    EXPECT_EQ(uploads(), expected);
}

TEST_F(GLTextureEdgesTest, AVolumeWrapsAlongRToo) {
    SmartPtr<Texture> texture(new Texture("volume"));
    texture->setMode(Texture::kMode3D);
    texture->setFormat(BF_LUMINANCE);
    texture->setExtents(2, 2, 2);
    texture->setMipMap(false);
    // S and T are 1, repeat, and R is 3, clamp to border. R differs from the other two so that a
    // value copied from S or T would be noticed.
    texture->setWrapping(1 | (1 << 2) | (3 << 4));
    // Created with a size of 0 because the image comes from the bitmap added below, which has to
    // be level 0 of the upload.
    auto* surface = new Surface(0, BF_LUMINANCE, 0);
    auto* bitmap = new BitMap(BF_LUMINANCE, 2, 2);
    // 2 x 2 x 2 texels of one byte. The bitmap knows only width and height; the depth of 2 in the
    // expected call comes from the texture's extents, and the bitmap has to carry the bytes of
    // both slices.
    const std::uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    bitmap->setData(bytes, sizeof bytes);
    surface->addBitMap(bitmap);
    texture->addSurface(surface);
    *device.gl.mExtensions += " GL_EXT_texture3D";
    renderer().createTextureData(*texture);
    ASSERT_EQ(uploads(), std::vector<std::string>{
                             "glTexImage3D(GL_TEXTURE_3D, 0, 6409, 2, 2, 2, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, ptr)"});
    const auto& data = static_cast<const GLTextureData&>(*texture->getTextureData());
    EXPECT_EQ(parameter(data.getTextureObject(), GL_TEXTURE_WRAP_S), "GL_REPEAT");
    EXPECT_EQ(parameter(data.getTextureObject(), GL_TEXTURE_WRAP_R), "GL_CLAMP_TO_BORDER");
}

TEST_F(GLTextureEdgesTest, AFailedUploadCountsNoMemory) {
    GLRenderer& r = renderer();
    const std::uint32_t before = r.getTextureMemory();
    // A cube map whose one surface names no face: 48 bytes counted, refused.
    SmartPtr<Texture> texture(new Texture("faceless"));
    texture->setMode(Texture::kModeCube);
    texture->setFormat(BF_RGB);
    texture->setExtents(4, 4, 1);
    texture->setMipMap(false);
    // No setFace call, so the face stays at one that has no OpenGL target, and the upload throws.
    texture->addSurface(new Surface(4, BF_RGB, 4));
    EXPECT_THROW(r.uploadTexture(*texture), norvo::texture::TextureException);
    // The texture has worked out its size, 4 x 4 x 3 = 48 bytes, although the upload failed. The
    // renderer's total must not include it, because no data object remains that would give those
    // bytes back on destruction.
    EXPECT_EQ(texture->getMemorySize(), 48u);
    EXPECT_EQ(r.getTextureMemory(), before);
    EXPECT_EQ(texture->getTextureData(), nullptr);
}

} // namespace
