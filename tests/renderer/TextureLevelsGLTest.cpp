// Float, depth, half-float and luminance uploads on the machine's real
// OpenGL, read back with glGetTexImage: every level where it belongs, and
// the bytes the bitmaps hold, not storage only. (The name sorts after
// GLRendererGLTest.cpp: suites run in reverse file order on Windows.)

#include "RealRendererTest.h"
#include "renderer/gl/GLFeature.h"
#include "renderer/gl/GLRenderer.h"
#include "renderer/gl/GLTextureData.h"
#include "texture/BitMap.h"
#include "texture/PixelFormat.h"
#include "texture/Surface.h"
#include "texture/Texture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using ::core::SmartPtr;
using norvo::renderer::gl::GLTextureData;
using norvo::texture::BitMap;
using norvo::texture::Surface;
using norvo::texture::Texture;
using namespace norvo::texture; // BF_*

// Uploads small textures through the renderer to a real OpenGL and compares what comes back with
// the values put in. Each test first skips if the needed feature is absent, then builds a texture
// with make and bitmapOf, sends it with upload and fetches levels with readBack. The renderer
// comes from the base fixture, and the pack alignment set in SetUp holds for every read. The test
// values survive the conversions exactly, so results are compared without a tolerance.
class TextureLevelsGLTest : public norvo::testing::RealRendererTest {
protected:
    void SetUp() override {
        RealRendererTest::SetUp();
        // The base SetUp can leave no renderer, and this code still runs after it returns.
        if (renderer != nullptr) {
            // Rows are read back without padding. With the default alignment of 4, a row of three
            // luminance bytes would occupy four and no longer match the source bytes.
            gl().PixelStorei(GL_PACK_ALIGNMENT, 1);
        }
    }

    const norvo::renderer::gl::GLDispatch& gl() const { return renderer->gl(); }

    static SmartPtr<Texture> make(std::int32_t mode, std::int32_t format, std::int32_t width, std::int32_t height,
                                  std::int32_t depth = 1) {
        SmartPtr<Texture> texture(new Texture("levels.test"));
        texture->setMode(mode);
        texture->setFormat(format);
        texture->setExtents(width, height, depth);
        // No levels are generated, so what is read back can only come from the bitmaps added.
        texture->setMipMap(false);
        texture->setKeepHostData(true);
        texture->setFiltering(0);
        return texture;
    }

    template <typename T>
    static BitMap* bitmapOf(std::int32_t format, std::int32_t width, std::int32_t height, const std::vector<T>& values) {
        auto* bitmap = new BitMap(format, width, height);
        // setData takes a size in bytes, so one helper serves bytes, 16-bit values and floats
        // alike.
        bitmap->setData(values.data(), static_cast<std::uint32_t>(values.size() * sizeof(T)));
        return bitmap;
    }

    const GLTextureData& upload(Texture& texture) {
        renderer->createTextureData(texture);
        // Asked right after the upload, so that an error is reported here and not blamed on a
        // later read.
        EXPECT_EQ(gl().GetError(), static_cast<GLenum>(GL_NO_ERROR));
        return static_cast<const GLTextureData&>(*texture.getTextureData());
    }

    template <typename T>
    std::vector<T> readBack(const GLTextureData& data, GLint level, GLenum format, GLenum type, std::size_t count) {
        // Eight spare elements give some room should the driver write past the expected size. They
        // are cut off again before the comparison.
        std::vector<T> values(count + 8, T{});
        gl().BindTexture(data.getTarget(), data.getTextureObject());
        gl().GetTexImage(data.getTarget(), level, format, type, values.data());
        gl().BindTexture(data.getTarget(), 0);
        EXPECT_EQ(gl().GetError(), static_cast<GLenum>(GL_NO_ERROR));
        values.resize(count);
        return values;
    }

    GLint levelWidth(const GLTextureData& data, GLint level) {
        // -1 is no possible width, so a query that writes nothing cannot pass for a result.
        GLint value = -1;
        gl().BindTexture(data.getTarget(), data.getTextureObject());
        gl().GetTexLevelParameteriv(data.getTarget(), level, GL_TEXTURE_WIDTH, &value);
        gl().BindTexture(data.getTarget(), 0);
        return value;
    }
};

TEST_F(TextureLevelsGLTest, AFloatMipChainPutsEachBitmapAtItsOwnLevel) {
    if (!renderer->getExtensions().isSupported(norvo::renderer::gl::kFeatureTextureFloat)) {
        GTEST_SKIP() << "this OpenGL has no float textures";
    }
    SmartPtr<Texture> texture = make(Texture::kMode2D, BF_RGBA_FP32, 16, 16);
    auto* surface = new Surface(0, BF_RGBA_FP32, 0);
    // Level i is 16 >> i wide, every texel (i + 1) / 8 in red.
    for (std::int32_t level = 0; level < 5; ++level) {
        // The sides are 16, 8, 4, 2 and 1, a complete chain.
        const std::int32_t side = 16 >> level;
        std::vector<float> texels(static_cast<std::size_t>(side * side * 4), 0.0f);
        for (std::size_t t = 0; t < texels.size(); t += 4) {
            // Red runs from 1/8 to 5/8, exact in binary and different at each level, so a bitmap
            // that lands on the wrong level is noticed.
            texels[t] = static_cast<float>(level + 1) / 8.0f;
            texels[t + 3] = 1.0f;
        }
        surface->addBitMap(bitmapOf(BF_RGBA_FP32, side, side, texels));
    }
    texture->addSurface(surface);
    const GLTextureData& data = upload(*texture);
    for (GLint level = 0; level < 5; ++level) {
        const std::int32_t side = 16 >> level;
        EXPECT_EQ(levelWidth(data, level), side) << "level " << level;
        const std::vector<float> texels =
            readBack<float>(data, level, GL_RGBA, GL_FLOAT, static_cast<std::size_t>(side * side * 4));
        // The first float is the red of the first texel and the last is the alpha of the final
        // one, so both ends of each level are checked.
        EXPECT_EQ(texels.front(), static_cast<float>(level + 1) / 8.0f) << "level " << level;
        EXPECT_EQ(texels.back(), 1.0f) << "level " << level;
    }
}

TEST_F(TextureLevelsGLTest, DepthAndHalfFloatBitmapsReachTheCardWithTheirOwnBytes) {
    if (!renderer->getExtensions().isSupported(norvo::renderer::gl::kFeatureDepthTexture)) {
        GTEST_SKIP() << "this OpenGL has no depth textures";
    }
    {
        // Includes 0 and 65535, the ends of the 16-bit range, which scaling errors would shift.
        const std::vector<std::uint16_t> depths = {0, 1000, 30000, 65535};
        SmartPtr<Texture> texture = make(Texture::kMode2D, BF_DEPTH16, 2, 2);
        texture->addSurface(new Surface(0, BF_DEPTH16, 0));
        texture->getFirstSurface()->addBitMap(bitmapOf(BF_DEPTH16, 2, 2, depths));
        EXPECT_EQ(readBack<std::uint16_t>(upload(*texture), 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, 4), depths);
    }
    {
        // Three bytes a texel, least significant first; 3 wide rows of 9 bytes.
        const std::vector<std::uint32_t> depths = {0, 0x123456, 0x800000, 0xFFFFFF, 0x010203, 0xABCDEF};
        std::vector<std::uint8_t> packed;
        // 0x123456 becomes the bytes 56, 34, 12. Six texels make 18 bytes.
        for (std::uint32_t depth : depths) {
            packed.insert(packed.end(), {static_cast<std::uint8_t>(depth), static_cast<std::uint8_t>(depth >> 8),
                                         static_cast<std::uint8_t>(depth >> 16)});
        }
        SmartPtr<Texture> texture = make(Texture::kMode2D, BF_DEPTH24, 3, 2);
        texture->addSurface(new Surface(0, BF_DEPTH24, 0));
        texture->getFirstSurface()->addBitMap(bitmapOf(BF_DEPTH24, 3, 2, packed));
        std::vector<std::uint32_t> read =
            readBack<std::uint32_t>(upload(*texture), 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, depths.size());
        // OpenGL widens the 24-bit depth to the full 32-bit range, so the original bits are at the
        // top: 0x123456 comes back as 0x12345612, and the shift restores it.
        for (std::uint32_t& value : read) {
            value >>= 8;
        }
        EXPECT_EQ(read, depths);
    }
    {
        // 1.0, 0.5, -2.0 and 0.25 as half floats.
        const std::vector<std::uint16_t> halves = {0x3C00, 0x3800, 0xC000, 0x3400};
        SmartPtr<Texture> texture = make(Texture::kMode2D, BF_RGBA_FP16, 1, 1);
        texture->addSurface(new Surface(0, BF_RGBA_FP16, 0));
        texture->getFirstSurface()->addBitMap(bitmapOf(BF_RGBA_FP16, 1, 1, halves));
        // Read as floats, so the driver has to interpret the 16-bit patterns and not merely return
        // them.
        EXPECT_EQ(readBack<float>(upload(*texture), 0, GL_RGBA, GL_FLOAT, 4),
                  (std::vector<float>{1.0f, 0.5f, -2.0f, 0.25f}));
    }
}

TEST_F(TextureLevelsGLTest, ALuminanceVolumeOfAnyWidthUploadsItsBytes) {
    if (!renderer->getExtensions().isSupported(norvo::renderer::gl::kFeatureTexture3D)) {
        GTEST_SKIP() << "this OpenGL has no 3D textures";
    }
    // 3 * 3 texels in 2 slices, one byte each.
    std::vector<std::uint8_t> bytes(18);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // The values run from 5 to 175, all distinct and within a byte, so a skewed row or a
        // swapped slice changes the result.
        bytes[i] = static_cast<std::uint8_t>(10 * i + 5);
    }
    SmartPtr<Texture> texture = make(Texture::kMode3D, BF_LUMINANCE, 3, 3, 2);
    texture->addSurface(new Surface(0, BF_LUMINANCE, 0));
    // The single bitmap is declared 3x3 but carries the bytes of both slices one after the other.
    texture->getFirstSurface()->addBitMap(bitmapOf(BF_LUMINANCE, 3, 3, bytes));
    const GLTextureData& data = upload(*texture);
    EXPECT_EQ(levelWidth(data, 0), 3);
    // Rows of three bytes are no multiple of four, so padding assumed on the way in or out would
    // displace everything after the first row.
    EXPECT_EQ(readBack<std::uint8_t>(data, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, bytes.size()), bytes);
}

} // namespace
