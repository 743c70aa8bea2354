// The process-wide texture budget: its setting, what an upload is charged
// with, refusals before any storage is made, and PNG files bounded by it.

#include "FakeDevice.h"
#include "LogCapture.h"
#include "fakes/FakeImages.h"
#include "renderer/TextureBudget.h"
#include "support/TempDir.h"
#include "renderer/gl/GLRenderer.h"
#include "renderer/gl/GLStateSet.h"
#include "renderer/gl/GLTextureData.h"
#include "renderer/gl/GLTextureStorage.h"
#include "texture/BitMap.h"
#include "texture/PngTextureResolver.h"
#include "texture/Stage.h"
#include "texture/Texture.h"
#include "texture/TextureException.h"
#include "texture/TexturePool.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using ::core::SmartPtr;
using norvo::renderer::Renderer;
using norvo::renderer::RendererSettings;
using norvo::renderer::StateSet;
using norvo::renderer::TextureBudget;
using norvo::renderer::gl::GLRenderer;
using norvo::renderer::gl::storageBytesOf;
using norvo::texture::Texture;
using norvo::texture::TexturePool;
using Calls = std::vector<std::string>;
namespace texture = norvo::texture;

// Checks the texture memory budget from the parsing of its setting to the refusal of uploads and
// PNG files. The first two tests only compute: text to bytes, and a texture's description to the
// bytes it is charged with. The fixture tests create a GLRenderer with a chosen budget on a fake
// device that records its GL calls as text, so a refusal can be shown to come before any storage
// call. The budget is a singleton that other textures also draw on, so usage is compared with a
// reading taken beforehand or matched loosely.
TEST(TextureBudgetTest, TheEnvironmentValueIsWholeMebibytesAboveZero) {
    struct Case {
        const char* value;
        std::uint64_t bytes;
    };
    // 0 stands both for a literal zero and for text that is refused, so a caller cannot tell them
    // apart. Nothing around the digits is tolerated, not even a leading space. 1099511627777 is
    // 2^40 + 1, whose byte count would still fit in 64 bits, so its 0 comes from a limit on the
    // value and not from a wrapped shift.
    const Case cases[] = {
        {"512", 512ull << 20}, {"1", 1ull << 20}, {"0", 0},       {"", 0},  {"12x", 0},
        {"-5", 0},             {" 5", 0},         {"1.5", 0},     {"99999999999999999999999", 0},
        {"1099511627777", 0},  {nullptr, 0},
    };
    for (const Case& c : cases) {
        // A null char pointer must not be streamed into the message, so it is replaced by a word.
        EXPECT_EQ(TextureBudget::parseMegabytes(c.value), c.bytes) << (c.value != nullptr ? c.value : "null");
    }
}

// Describes a texture without giving it pixels, which is enough for the size calculation. Mip-maps
// are off, so the expected numbers cover one level. The caller has to put the raw pointer into a
// SmartPtr.
Texture* makeTexture(const char* name, std::int32_t mode, std::int32_t format, std::int32_t width,
                     std::int32_t height, std::int32_t depth = 0) {
    auto* texture = new Texture(name);
    texture->setMode(mode);
    texture->setFormat(format);
    texture->setExtents(width, height, depth);
    texture->setMipMap(false);
    return texture;
}

TEST(TextureBudgetTest, StorageCountsEveryImageTheUploadSends) {
    struct Case {
        const char* name;
        std::int32_t mode, format, width, height, depth;
        std::uint64_t bytes;
    };
    // Worked sizes: 8192 * 8192 * 16 bytes is 1 GiB; RGB takes 4 bytes a texel, so 100 * 10 gives
    // 4000 and not 3000; a 6x6 DXT1 image rounds up to 2x2 blocks, 4 * 8 = 32 bytes. The 2048
    // cubed volume needs 2^33 bytes, which a 32-bit product would lose.
    const Case cases[] = {
        {"8192 square float RGBA", Texture::kMode2D, texture::BF_RGBA_FP32, 8192, 8192, 0, 1ull << 30},
        {"8-bit RGB is stored padded", Texture::kMode2D, texture::BF_RGB, 100, 10, 0, 4000},
        {"a cube without surfaces has six faces", Texture::kModeCube, texture::BF_RGBA, 16, 16, 0, 6 * 1024},
        {"2048 cubed luminance", Texture::kMode3D, texture::BF_LUMINANCE, 2048, 2048, 2048, 8ull << 30},
        {"1D ignores the height", Texture::kMode1D, texture::BF_RGBA, 64, 1000, 0, 256},
        {"DXT1 blocks of 8 bytes", Texture::kMode2D, texture::BF_DXT1, 6, 6, 0, 32},
        {"negative extents are nothing", Texture::kMode2D, texture::BF_RGBA, -5, 100, 0, 0},
        {"an unknown kind has no storage", 9, texture::BF_RGBA, 100, 100, 0, 0},
    };
    for (const Case& c : cases) {
        SmartPtr<Texture> t(makeTexture("budget.storage", c.mode, c.format, c.width, c.height, c.depth));
        EXPECT_EQ(storageBytesOf(*t), c.bytes) << c.name;
    }
    // A bitmap with generated mip-maps: a third more.
    SmartPtr<Texture> mipMapped(makeTexture("budget.mipmapped", Texture::kMode2D, texture::BF_RGBA, 30, 30));
    mipMapped->setMipMap(true);
    mipMapped->createDefaultSurface();
    // 30 * 30 * 4 is 3600, and the third added is 1200. That is an estimate: the levels of side
    // 15, 7, 3 and 1 would add up to 1136 bytes.
    EXPECT_EQ(storageBytesOf(*mipMapped), 3600u + 1200u);
}

// The text is prefix, a number, suffix.
bool numberBetween(const std::string& text, const std::string& prefix, const std::string& suffix) {
    // Requiring more than both lengths together leaves at least one character for the number, and
    // keeps the suffix offset from wrapping below zero in the last comparison.
    if (text.size() <= prefix.size() + suffix.size() || text.compare(0, prefix.size(), prefix) != 0 ||
        text.compare(text.size() - suffix.size(), suffix.size(), suffix) != 0) {
        return false;
    }
    const std::string number = text.substr(prefix.size(), text.size() - prefix.size() - suffix.size());
    return number.find_first_not_of("0123456789") == std::string::npos;
}

// Owns the fake device and shuts down the renderer that a test created on it.
class TextureBudgetRendererTest : public ::testing::Test {
protected:
    // The shutdown runs in the destructor body, before the device member is destroyed, so the
    // renderer can still make its GL calls. A test that failed before creating one leaves a null
    // instance.
    ~TextureBudgetRendererTest() override {
        if (Renderer::getInstance() != nullptr) {
            Renderer::getInstance()->shutdown();
        }
    }
    GLRenderer& create(std::uint64_t budget) {
        RendererSettings settings;
        settings.mTextureBudget = budget;
        GLRenderer::create({0, 1}, settings, device.windowing, device.driver);
        // Drops the calls made during start-up, so that the tests can demand that no texture call
        // was made at all.
        device.gl.clearCalls();
        return static_cast<GLRenderer&>(*Renderer::getInstance());
    }

    norvo::testing::FakeDevice device;
};

TEST_F(TextureBudgetRendererTest, AnUploadBeyondTheBudgetIsRefusedBeforeAnyStorageIsMade) {
    GLRenderer& renderer = create(64ull << 20);
    TextureBudget& budget = TextureBudget::instance();
    EXPECT_EQ(budget.limit(), 64ull << 20);
    // The renderer's built-in textures and textures held elsewhere may already be charged, so the
    // later checks are relative to this value.
    const std::uint64_t before = budget.used();

    SmartPtr<Texture> huge(makeTexture("budget.huge", Texture::kMode2D, texture::BF_RGBA_FP32, 8192, 8192));
    try {
        renderer.createTextureData(*huge);
        FAIL() << "no exception";
    } catch (const texture::TextureException& exception) {
        // 8192 * 8192 * 16 bytes are 1048576 KiB. Reading remaining() after the failure gives the
        // figure in the message only because a refused upload charges nothing.
        EXPECT_EQ(exception.getMessage(), "Texture 'budget.huge' needs 1048576 KiB of texture memory, more than the " +
                                              std::to_string((budget.remaining() >> 10)) +
                                              " KiB left of the texture budget of 64 MiB");
    }
    EXPECT_EQ(huge->getTextureData(), nullptr);
    EXPECT_TRUE(device.gl.callsStartingWith("glGenTextures").empty());
    EXPECT_TRUE(device.gl.callsStartingWith("glTexImage2D").empty());
    EXPECT_EQ(budget.used(), before);

    // One that fits is charged while its data lives.
    SmartPtr<Texture> small(makeTexture("budget.small", Texture::kMode2D, texture::BF_RGBA_FP32, 512, 512));
    renderer.createTextureData(*small);
    EXPECT_NE(small->getTextureData(), nullptr);
    // 512 * 512 * 16 bytes are 4 MiB.
    EXPECT_EQ(budget.used(), before + (4ull << 20));
    // Dropping the data gives its charge back, although the texture itself lives on.
    small->setTextureData(nullptr);
    EXPECT_EQ(budget.used(), before);
}

TEST_F(TextureBudgetRendererTest, DrawingATextureBeyondTheBudgetUsesTheErrorTextureWithOneError) {
    GLRenderer& renderer = create(16ull << 20);
    // One byte a texel makes 8 GiB, against a budget of 16 MiB.
    SmartPtr<Texture> huge(makeTexture("budget.volume", Texture::kMode3D, texture::BF_LUMINANCE, 2048, 2048, 2048));
    auto& textures = renderer.getStateSet()->getTextureState();
    textures.getStage(0)->setTexture(huge.get());
    norvo::testing::LogCapture log;
    // Three applications must log one error, so the refusal has to be remembered and not attempted
    // and reported again at each draw.
    for (int i = 0; i < 3; ++i) {
        renderer.getStateSet()->apply(StateSet::kTexture);
    }
    EXPECT_EQ(log.at(logging::LEVEL_ERROR).size(), 1u);
    EXPECT_EQ(textures.getCurrentStage(0)->getTexture(), TexturePool::getInstance()->getErrorTexture());
    EXPECT_TRUE(device.gl.callsStartingWith("glTexImage3D").empty());
}

TEST_F(TextureBudgetRendererTest, PngFilesAreBoundedByWhatIsLeftOfTheBudget) {
    create(1ull << 20);
    const norvo::test::TempDir folder("budget");
    const std::filesystem::path& root = folder.path();
    // The resolver takes UTF-8 names on every system.
    const auto utf8 = [](const std::filesystem::path& path) {
        const std::u8string text = path.u8string();
        return std::string(text.begin(), text.end());
    };
    norvo::fakes::FakeImages images;
    for (const char* name : {"a.png", "b.png"}) {
        // The file only has to exist for the resolver to find it. The pixels come from the
        // scripted entry under the same path.
        std::ofstream(root / name) << "scripted";
        // 360,000 bytes at the decoder's 4 per pixel, 840,000 with its
        // upload; 270,000 as RGB bitmap.
        images.mFiles[utf8(root / name)] = norvo::fakes::FakeImages::solid(300, 300, {1, 2, 3});
    }
    TexturePool* pool = TexturePool::getInstance();
    auto* resolver = new texture::PngTextureResolver({utf8(root)}, images);
    pool->addResolver(resolver);
    norvo::testing::LogCapture log;
    // a needs 840,000 of 1,048,576 bytes while loading and keeps 270,000. At most 778,576 are then
    // left, too few for b, which needs 840,000 as well.
    SmartPtr<Texture> a = pool->getOrInsert("a.png");
    SmartPtr<Texture> b = pool->getOrInsert("b.png");
    EXPECT_TRUE(TexturePool::isResolved(a.get()));
    EXPECT_FALSE(TexturePool::isResolved(b.get()));
    const Calls warnings = log.at(logging::LEVEL_WARNING);
    // Fatal, because the first two warnings are read by index: the reader's refusal, then the
    // texture's.
    ASSERT_GE(warnings.size(), 2u);
    // Less than 1 MiB - 270,000 (a's pixels) is left: what the built-in
    // textures, and those of earlier tests still held, take varies.
    EXPECT_TRUE(numberBetween(warnings[0],
                              "Unable to read PNG file '" + utf8(root / "b.png") +
                                  "': image of 300x300 exceeds the limit of ",
                              " bytes"))
        << warnings[0];
    EXPECT_TRUE(numberBetween(warnings[1], "Texture 'b.png' is not loaded: ",
                              " KiB are left of the texture budget of 1 MiB"))
        << warnings[1];

    // Once a's pixels are gone (uploaded, say), b fits.
    a->releaseHostData();
    // The failed b is still in the pool, so it is removed to have the next request load it again.
    pool->remove("b.png");
    b = pool->getOrInsert("b.png");
    EXPECT_TRUE(TexturePool::isResolved(b.get()));

    // The scripted images and the folder end with this test, so the resolver and its textures
    // leave the pool first.
    pool->removeResolver(resolver);
    pool->remove("a.png");
    pool->remove("b.png");
}

} // namespace
