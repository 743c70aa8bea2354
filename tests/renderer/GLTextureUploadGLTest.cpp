// Texture upload on the machine's real OpenGL (Mesa under Xvfb, opengl32
// and glu32 under Wine): what is uploaded reads back with glGetTexImage.

#include "RealRendererTest.h"
#include "os/DynamicGLU.h"
#include "os/GLU.h"
#include "renderer/gl/GLFeature.h"
#include "renderer/gl/GLRenderer.h"
#include "renderer/gl/GLTextureData.h"
#include "texture/BitMap.h"
#include "texture/PixelFormat.h"
#include "texture/Surface.h"
#include "texture/Texture.h"
#include "texture/TexturePool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using ::core::SmartPtr;
using norvo::renderer::Renderer;
using norvo::renderer::gl::GLRenderer;
using norvo::renderer::gl::GLTextureData;
using norvo::texture::BitMap;
using norvo::texture::Surface;
using norvo::texture::Texture;
using norvo::texture::TexturePool;
using namespace norvo::texture; // BF_*

// Uploads textures through the renderer and compares what OpenGL then holds with the bytes the
// host supplied. A rendering test builds a texture, usually with make, fills its first bitmap,
// passes it to upload, and checks the resulting GL object through readBack or levelParameter.
// Pixels have to be in the bitmap before upload runs, because the image is created there. The
// built-in textures skip that path and are read from the data they already carry. The
// GLUBackendTest cases use the GLU loader alone and need no renderer.
class GLTextureUploadGLTest : public norvo::testing::RealRendererTest {
protected:
    void SetUp() override {
        RealRendererTest::SetUp();
        // The renderer can still be null after the base set-up, so it is checked before any GL
        // call goes through it.
        if (renderer != nullptr) {
            // Makes glGetTexImage write rows without padding. With the default alignment of 4, a
            // 5-pixel RGB row of 15 bytes would start every 16 bytes, and a 5 x 3 image would
            // spread over 47 bytes instead of 45.
            renderer->gl().PixelStorei(GL_PACK_ALIGNMENT, 1);
        }
    }

    const norvo::renderer::gl::GLDispatch& gl() const { return renderer->gl(); }

    static SmartPtr<Texture> make(std::int32_t mode, std::int32_t format, std::int32_t width, std::int32_t height,
                                  bool mipMap) {
        SmartPtr<Texture> texture(new Texture("upload.test"));
        texture->setMode(mode);
        texture->setFormat(format);
        texture->setExtents(width, height, 1);
        texture->setMipMap(mipMap);
        texture->setKeepHostData(true);
        // Surface takes the format between width and height. All three are plain integers, so a
        // swapped order still compiles.
        texture->addSurface(new Surface(width, format, height));
        return texture;
    }

    static std::vector<std::uint8_t> pattern(std::size_t bytes) {
        std::vector<std::uint8_t> data(bytes);
        for (std::size_t i = 0; i < bytes; ++i) {
            // The cast wraps modulo 256: index 36 gives 255 and index 37 gives 6. As 7 is odd, no
            // value repeats within 256 bytes, so a shifted or swapped row cannot compare equal.
            data[i] = static_cast<std::uint8_t>(i * 7 + 3);
        }
        return data;
    }

    GLTextureData& upload(Texture& texture) {
        renderer->createTextureData(texture);
        auto* data = static_cast<GLTextureData*>(texture.getTextureData());
        EXPECT_NE(data, nullptr);
        // Reading the error also clears it, so a failure reported later by readBack does not stem
        // from an error already reported here.
        EXPECT_EQ(gl().GetError(), static_cast<GLenum>(GL_NO_ERROR));
        return *data;
    }

    // Level `level` of the data's image on `target` in the given client format.
    std::vector<std::uint8_t> readBack(const GLTextureData& data, GLenum target, GLint level, GLenum format,
                                       GLenum type, std::size_t bytes) {
        // The 64 extra bytes are a guard zone with a known fill, which shows whether OpenGL wrote
        // more than the caller's size.
        std::vector<std::uint8_t> pixels(bytes + 64, 0xEE);
        // The object is bound to its own target, while the query names an image target. They
        // differ for cube maps, where the whole cube is bound but a single face is read.
        gl().BindTexture(data.getTarget(), data.getTextureObject());
        gl().GetTexImage(target, level, format, type, pixels.data());
        gl().BindTexture(data.getTarget(), 0);
        EXPECT_EQ(gl().GetError(), static_cast<GLenum>(GL_NO_ERROR));
        // Nothing written past the image.
        EXPECT_EQ(pixels[bytes], 0xEE);
        // Drops the guard zone so that the result compares equal to a vector of exactly the
        // image's size.
        pixels.resize(bytes);
        return pixels;
    }

    GLint levelParameter(const GLTextureData& data, GLenum target, GLint level, GLenum name) {
        // A failed query leaves the value untouched, and -1 matches no expected size. A level that
        // was never defined reports 0 instead.
        GLint value = -1;
        gl().BindTexture(data.getTarget(), data.getTextureObject());
        gl().GetTexLevelParameteriv(target, level, name, &value);
        gl().BindTexture(data.getTarget(), 0);
        return value;
    }

    void requireFeature(std::int32_t feature, const char* what) {
        if (!renderer->getExtensions().isSupported(feature)) {
            GTEST_SKIP() << "this OpenGL lacks " << what;
        }
    }
};

TEST(GLUBackendTest, LoadsTheSystemLibraryAndNamesItsErrors) {
    norvo::os::GLU& glu = norvo::os::GLU::instance();
    ASSERT_TRUE(glu.load());
    EXPECT_EQ(glu.errorText(0), "");
    EXPECT_EQ(glu.errorText(100901), "invalid value"); // GLU_INVALID_VALUE
#if defined(_WIN32)
    // The load above succeeded, yet this text is still expected: it depends on the code passed in
    // and not on the loader's state.
    EXPECT_EQ(glu.errorText(norvo::os::GLU::kUnavailable), "glu32.dll or its mip-map builders could not be loaded");
#else
    EXPECT_EQ(glu.errorText(norvo::os::GLU::kUnavailable), "libGLU.so.1 or its mip-map builders could not be loaded");
#endif
}

// A machine without the library: only the builders fail, and say why.
class MissingGLU final : public norvo::os::DynamicGLU {
public:
    // Counts attempts to open the library, so the test can tell a remembered failure from a
    // repeated search.
    int mOpens = 0;

protected:
    // This name also becomes the start of the unavailable message checked below.
    const char* libraryName() const override { return "libnothing.so"; }
    void* openLibrary() override {
        ++mOpens;
        return nullptr;
    }
    void* findSymbol(void*, const char*) override { return nullptr; }
};

TEST(GLUBackendTest, AMissingLibraryFailsOnlyTheBuildersOnceLookedFor) {
    MissingGLU glu;
    const std::uint8_t pixel[4] = {};
    EXPECT_FALSE(glu.load());
    // The builders have to return the error code here, not call through a function pointer that
    // was never found. The 4 is the old component-count form of an internal format.
    EXPECT_EQ(glu.build1DMipmaps(GL_TEXTURE_1D, 4, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel), norvo::os::GLU::kUnavailable);
    EXPECT_EQ(glu.build2DMipmaps(GL_TEXTURE_2D, 4, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel),
              norvo::os::GLU::kUnavailable);
    EXPECT_EQ(glu.errorText(norvo::os::GLU::kUnavailable), "libnothing.so or its mip-map builders could not be loaded");
    EXPECT_EQ(glu.errorText(100900), "unknown GLU error");
    // Looked for once, not on every upload.
    EXPECT_EQ(glu.mOpens, 1);
}

// The checkerboard by its rule: 4 x 4 cells, parity 1 the odd colour.
std::vector<std::uint8_t> checkerboard(std::uint8_t odd[3], std::uint8_t even[3]) {
    // 16 x 16 pixels of 3 bytes each.
    std::vector<std::uint8_t> bytes(768);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            // Pixel (5, 0) lies in cell (1, 0), sum 1, and takes the odd colour; pixel (5, 6) lies
            // in cell (1, 1), sum 2, and takes the even one.
            const std::uint8_t* colour = (x / 4 + y / 4) % 2 == 1 ? odd : even;
            std::memcpy(&bytes[3 * (16 * y + x)], colour, 3);
        }
    }
    return bytes;
}

TEST_F(GLTextureUploadGLTest, BuiltInTexturesReadBackAsTheirCheckerboards) {
    TexturePool& pool = *TexturePool::getInstance();
    std::uint8_t darkGreen[3] = {0, 80, 0};
    std::uint8_t green[3] = {0, 255, 0};
    std::uint8_t darkRed[3] = {80, 0, 0};
    std::uint8_t red[3] = {255, 0, 0};
    // The odd colour is the first argument, so the dark shade goes there and the corner cell at
    // (0, 0) is bright.
    const std::pair<Texture*, std::vector<std::uint8_t>> cases[] = {
        {pool.getDefaultTexture(), checkerboard(darkGreen, green)},
        {pool.getErrorTexture(), checkerboard(darkRed, red)},
    };
    for (const auto& [texture, expected] : cases) {
        ASSERT_NE(texture, nullptr);
        auto* data = static_cast<GLTextureData*>(texture->getTextureData());
        ASSERT_NE(data, nullptr) << texture->getName();
        // GL object names have meaning only in the context they belong to, so ownership is
        // confirmed before this renderer reads the texture.
        ASSERT_TRUE(data->isOf(renderer)) << texture->getName();
        EXPECT_EQ(readBack(*data, GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, 768), expected) << texture->getName();
        // Mip-mapped by GLU down to one pixel.
        EXPECT_EQ(levelParameter(*data, GL_TEXTURE_2D, 4, GL_TEXTURE_WIDTH), 1) << texture->getName();
    }
}

TEST_F(GLTextureUploadGLTest, FivePixelWideRgbRoundTrips) {
    // 15-byte rows: only an unpack alignment of 1 reads them as stored.
    SmartPtr<Texture> texture = make(Texture::kMode2D, BF_RGB, 5, 3, false);
    const std::vector<std::uint8_t> pixels = pattern(45);
    texture->getFirstBitMap()->setData(pixels.data(), 45);
    GLTextureData& data = upload(*texture);
    EXPECT_EQ(readBack(data, GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, 45), pixels);
}

TEST_F(GLTextureUploadGLTest, MipMappedUploadsEndInAOneByOneLevel) {
    struct Case {
        std::int32_t width;
        std::int32_t height;
        // 16 x 8 goes through 8 x 4, 4 x 2 and 2 x 1 to 1 x 1, five levels in all; the last one
        // has index levels - 1.
        std::int32_t levels;      // down to 1 x 1
        // 5 x 5 is scaled to 4 x 4 first, so its level zero is narrower than the source and three
        // levels follow: 4, 2, 1.
        std::int32_t levelZeroWidth;
    };
    // GLU scales an image that is not a power of two down to one first.
    for (const Case& c : {Case{16, 8, 5, 16}, Case{5, 5, 3, 4}, Case{1, 1, 1, 1}}) {
        SmartPtr<Texture> texture = make(Texture::kMode2D, BF_RGB, c.width, c.height, true);
        // No pixels are set, since only the level sizes are examined.
        GLTextureData& data = upload(*texture);
        EXPECT_EQ(levelParameter(data, GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH), c.levelZeroWidth) << c.width;
        EXPECT_EQ(levelParameter(data, GL_TEXTURE_2D, c.levels - 1, GL_TEXTURE_WIDTH), 1) << c.width;
        EXPECT_EQ(levelParameter(data, GL_TEXTURE_2D, c.levels - 1, GL_TEXTURE_HEIGHT), 1) << c.width;
        // No level past the 1 x 1 one.
        EXPECT_EQ(levelParameter(data, GL_TEXTURE_2D, c.levels, GL_TEXTURE_WIDTH), 0) << c.width;
    }
}

TEST_F(GLTextureUploadGLTest, CubeMapFacesReadBackFromTheirSurfaces) {
    requireFeature(norvo::renderer::gl::kFeatureTextureCubeMap, "cube maps");
    SmartPtr<Texture> texture(new Texture("cube"));
    texture->setMode(Texture::kModeCube);
    texture->setFormat(BF_RGBA);
    texture->setExtents(4, 4, 1);
    texture->setMipMap(false);
    texture->setKeepHostData(true);
    for (std::int32_t face = 1; face <= 6; ++face) {
        // The cube is put together by hand because make adds just one surface, and a cube needs
        // one for each face.
        auto* surface = new Surface(4, BF_RGBA, 4);
        surface->setFace(face);
        // 4 x 4 RGBA pixels fill 64 bytes. The fills run from 40 to 240, so they fit a byte and
        // differ per face, which exposes faces uploaded in the wrong order.
        std::memset(surface->getFirstBitMap()->getData(), 40 * face, 64);
        texture->addSurface(surface);
    }
    GLTextureData& data = upload(*texture);
    for (std::int32_t face = 1; face <= 6; ++face) {
        // Surface faces count from 1 and the GL face targets are consecutive, so face 1 is
        // positive X and face 6 is negative Z.
        const GLenum target = GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(face - 1);
        EXPECT_EQ(readBack(data, target, 0, GL_RGBA, GL_UNSIGNED_BYTE, 64),
                  std::vector<std::uint8_t>(64, static_cast<std::uint8_t>(40 * face)))
            << face;
    }
}

TEST_F(GLTextureUploadGLTest, Dxt1BlockDecodesToItsColour) {
    requireFeature(norvo::renderer::gl::kFeatureTextureCompressionS3TC, "S3TC compression");
    // One block: colour 0 pure red (RGB 565), colour 1 black, every index 0.
    const std::uint8_t block[8] = {0x00, 0xF8, 0x00, 0x00, 0, 0, 0, 0};
    SmartPtr<Texture> texture = make(Texture::kMode2D, BF_DXT1, 4, 4, false);
    // DXT1 stores a 4 x 4 block in 8 bytes. The first colour reads as 0xF800 in little-endian
    // order; being larger than the second, it selects the mode without transparency, hence the
    // alpha of 255 below.
    texture->getFirstBitMap()->setData(block, sizeof block);
    GLTextureData& data = upload(*texture);
    std::vector<std::uint8_t> red;
    for (int i = 0; i < 16; ++i) {
        red.insert(red.end(), {255, 0, 0, 255});
    }
    EXPECT_EQ(readBack(data, GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, 64), red);
}

TEST_F(GLTextureUploadGLTest, FloatTextureKeepsItsValues) {
    requireFeature(norvo::renderer::gl::kFeatureTextureFloat, "float textures");
    SmartPtr<Texture> texture = make(Texture::kMode2D, BF_RGBA_FP32, 2, 2, true);
    // Negative values and values above 1 are included because a normalised fixed-point format
    // would clamp them.
    const float values[16] = {0.5f, -1.25f, 3.0f, 1.0f, 1e6f, 0.0f, 0.125f, 2.0f,
                              -7.5f, 0.25f, 9.0f, 0.0f, 1.5f, 2.5f, 3.5f, 4.5f};
    texture->getFirstBitMap()->setData(values, sizeof values);
    GLTextureData& data = upload(*texture);
    // readBack returns bytes, so the floats are compared bit for bit, with no tolerance.
    std::vector<std::uint8_t> expected(sizeof values);
    std::memcpy(expected.data(), values, sizeof values);
    EXPECT_EQ(readBack(data, GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, sizeof values), expected);
}

TEST_F(GLTextureUploadGLTest, MipMappedDepthTextureGetsItsLevelZero) {
    requireFeature(norvo::renderer::gl::kFeatureDepthTexture, "depth textures");
    // Mip-mapping is the default; OpenGL would refuse GLU's levels.
    SmartPtr<Texture> texture = make(Texture::kMode2D, BF_DEPTH24, 8, 8, true);
    // A depth level that OpenGL refused would already show up in upload's error check.
    GLTextureData& data = upload(*texture);
    EXPECT_EQ(levelParameter(data, GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH), 8);
    EXPECT_EQ(levelParameter(data, GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT), GL_DEPTH_COMPONENT24);
}

TEST_F(GLTextureUploadGLTest, LuminanceVolumeReadsBackEverySlice) {
    requireFeature(norvo::renderer::gl::kFeatureTexture3D, "3D textures");
    SmartPtr<Texture> texture = make(Texture::kMode3D, BF_LUMINANCE, 4, 4, false);
    // make sets a depth of 1, so the extents are set again for two slices before the upload.
    texture->setExtents(4, 4, 2);
    const std::vector<std::uint8_t> voxels = pattern(32);
    // Both slices sit one after the other in the first bitmap, 16 bytes each. The pattern does not
    // repeat within 32 bytes, so a doubled or swapped slice would be noticed.
    texture->getFirstBitMap()->setData(voxels.data(), 32);
    GLTextureData& data = upload(*texture);
    EXPECT_EQ(readBack(data, GL_TEXTURE_3D, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, 32), voxels);
}

} // namespace
