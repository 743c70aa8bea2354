// Textures from PNG files: which names are claimed, which paths they may
// name, and loading through the pool from temporary folders with the
// build's codec (found, missing, unreadable, RGB and RGBA, folder order).

#include "TextureTestSupport.h"
#include "fakes/FakeFiles.h"
#include "fakes/FakeImages.h"
#include "os/Files.h"
#include "os/Images.h"
#include "platform/FreshFolder.h"
#include "renderer/LogCapture.h"
#include "texture/PngTextureResolver.h"
#include "texture/TexturePool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace norvo::texture {
namespace {

using test::PoolTest;
using test::TestRenderer;
using norvo::testing::FreshFolder;
using norvo::testing::pathOf;
using norvo::testing::utf8Of;
using testing::LogCapture;

// A name written with '/' in the system's own spelling.
std::string native(std::string name) {
    // Where the separator is '/' already, the name comes back unchanged.
    std::replace(name.begin(), name.end(), '/', os::Files::separator());
    return name;
}

// The ending alone decides: ".png" with nothing before it is claimed, "wood.png.bak" is not. Null
// and empty names are answered with false.
TEST(PngTextureResolverNames, ClaimsNamesEndingInPngInAnyCase) {
    PngTextureResolver resolver;
    const struct {
        const char* name;
        bool claimed;
    } cases[] = {
        {"wood.png", true},  {"WOOD.PNG", true},    {"sub/bark.Png", true}, {".png", true},
        {"wood.png.bak", false}, {"wood.jpg", false}, {"png", false},       {"woodpng", false},
        {"", false},         {nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name != nullptr ? c.name : "(null)");
        EXPECT_EQ(resolver.canResolve(c.name), c.claimed);
    }
}

// Both slashes separate parts on any system. Empty and "." parts are dropped, so
// "./a//b\\.\\c.png" becomes a/b/c.png. A part that is exactly ".." refuses the name, while dots
// within a part, as in "a..b.png", are ordinary characters. A leading separator, a colon anywhere,
// or nothing left after the dropping ("./") refuses it too.
TEST(PngTextureResolverNames, NamesStayInsideTheFolders) {
    const struct {
        const char* name;
        const char* path; // with '/' for the system's separator; null when refused
    } cases[] = {
        {"wood.png", "wood.png"},
        {"sub/wood.png", "sub/wood.png"},
        {"sub\\wood.png", "sub/wood.png"},
        {"./a//b\\.\\c.png", "a/b/c.png"},
        {"a..b.png", "a..b.png"},
        {"..png", "..png"},
        {"../wood.png", nullptr},
        {"a/../../wood.png", nullptr},
        {"a/..\\wood.png", nullptr},
        {"a\\..", nullptr},
        {"/etc/wood.png", nullptr},
        {"\\wood.png", nullptr},
        {"C:wood.png", nullptr},
        {"C:\\wood.png", nullptr},
        {"wood.png:stream", nullptr},
        {"", nullptr},
        {"./", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = PngTextureResolver::relativePath(c.name);
        if (c.path == nullptr) {
            // The message is evaluated only when the expectation fails, which is when path holds a
            // value, so the dereference is valid.
            EXPECT_FALSE(path.has_value()) << *path;
        } else {
            // ASSERT, because the next line dereferences the result.
            ASSERT_TRUE(path.has_value());
            EXPECT_EQ(*path, native(c.path));
        }
    }
}

// A pool with a renderer whose error texture has data, and temporary folders.
class PngResolverTest : public PoolTest {
protected:
    void SetUp() override {
        PoolTest::SetUp();
        // Done before the pool's error texture is looked at: the assertion at the end of SetUp
        // needs it to have data, or borrowsErrorData would compare null pointers.
        TestRenderer::install(true);
        mFolder.emplace("norvo-png-resolver");
        mRoot = mFolder->path();
        ASSERT_FALSE(mRoot.empty());
        std::filesystem::create_directories(mRoot / "first");
        std::filesystem::create_directories(mRoot / "second");
        mPool = TexturePool::getInstance();
        ASSERT_NE(mPool->getErrorTexture()->getTextureData(), nullptr);
    }
    // The base class tears down first, while the folder still exists; the folder goes last.
    void TearDown() override {
        PoolTest::TearDown();
        mFolder.reset();
    }

    // A width x height PNG whose pixel (x, y) is (x, y, tag[, alpha]).
    std::filesystem::path writePng(const std::filesystem::path& path, std::int32_t width, std::int32_t height,
                                   std::int32_t channels, std::uint8_t tag) {
        // Creates the parent folders too, so a test can write straight into "first/sub".
        std::filesystem::create_directories(path.parent_path());
        std::vector<std::uint8_t> pixels;
        for (std::int32_t y = 0; y < height; ++y) {
            for (std::int32_t x = 0; x < width; ++x) {
                // Coordinates are cut to a byte, so they identify a pixel as long as both sides
                // stay at 256 or less.
                pixels.insert(pixels.end(), {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), tag});
                if (channels == 4) {
                    // Alpha differs from column to column, 100 at x = 0 and 101 at x = 1, so a
                    // lost or constant alpha channel would show.
                    pixels.push_back(static_cast<std::uint8_t>(100 + x));
                }
            }
        }
        std::string error;
        // Rows are packed without padding and the first one, y = 0, is the top of the image.
        // EXPECT rather than ASSERT, since ASSERT can't be used in a function that returns a
        // value.
        EXPECT_TRUE(os::Images::instance().writePng(utf8Of(path), {pixels.data(), width, height, width * channels,
                                                                   channels},
                                                    error))
            << error;
        return path;
    }

    // Adds the folders in the order given, which is the order of the search. The resolver is then
    // handed to the pool and the tests never delete it; the returned pointer serves to add folders
    // later.
    PngTextureResolver* addResolver(const std::vector<std::filesystem::path>& folders) {
        auto* resolver = new PngTextureResolver();
        for (const std::filesystem::path& folder : folders) {
            resolver->addFolder(utf8Of(folder));
        }
        mPool->addResolver(resolver);
        return resolver;
    }

    bool borrowsErrorData(const Texture& texture) const {
        // Compares pointers, not contents: a texture with data of its own does not count as
        // borrowing, even if the bytes were equal.
        return texture.getTextureData() == mPool->getErrorTexture()->getTextureData();
    }

    // Optional so that each test can create its folder in SetUp and drop it at a chosen moment in
    // TearDown.
    std::optional<FreshFolder> mFolder;
    std::filesystem::path mRoot;
    TexturePool* mPool = nullptr;
};

// Texel (x, y) of the bitmap: row 0 is the image's bottom row.
std::vector<std::uint8_t> texel(const Texture& texture, std::int32_t x, std::int32_t y) {
    // Needs a texture that has a first bitmap with data; neither is checked here. Rows are taken
    // as packed: in a 3 x 2 BF_RGB bitmap texel (2, 1) starts at byte (1 x 3 + 2) x 3 = 15.
    const BitMap* bitmap = texture.getFirstBitMap();
    const std::int32_t size = bytesPerPixel(bitmap->getFormat());
    const std::uint8_t* at = bitmap->getData() + (static_cast<std::size_t>(y) * bitmap->getWidth() + x) * size;
    return std::vector<std::uint8_t>(at, at + size);
}

// The writer puts y into the green byte, which makes the flip visible: in the image of height 2
// the bottom-left texel has green 1, the last row written, and the top-right one has green 0. In
// the image of height 4 the bottom row has green 3.
TEST_F(PngResolverTest, AFileBecomesTheFirstSurfaceBottomRowFirst) {
    writePng(mRoot / "first" / "wall.png", 3, 2, 3, 7);
    writePng(mRoot / "first" / "sub" / "glass.PNG", 2, 4, 4, 9);
    addResolver({mRoot / "first"});
    LogCapture log;
    const struct {
        const char* name;
        std::int32_t width, height, format;
        std::vector<std::uint8_t> bottomLeft, topRight;
    } cases[] = {
        {"wall.png", 3, 2, BF_RGB, {0, 1, 7}, {2, 0, 7}},
        {"sub\\glass.PNG", 2, 4, BF_RGBA, {0, 3, 9, 100}, {1, 0, 9, 101}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ::core::SmartPtr<Texture> texture = mPool->getOrInsert(c.name);
        ASSERT_TRUE(texture);
        // Unresolved textures are returned as well, so a non-null pointer alone says nothing about
        // the file having been loaded.
        EXPECT_TRUE(TexturePool::isResolved(texture.get()));
        EXPECT_FALSE(borrowsErrorData(*texture));
        EXPECT_EQ(texture->getFormat(), c.format);
        EXPECT_EQ(texture->getWidth(), c.width);
        EXPECT_EQ(texture->getHeight(), c.height);
        EXPECT_EQ(texture->getMode(), Texture::kMode2D);
        ASSERT_EQ(texture->getSurfaces().size(), 1u);
        const BitMap* bitmap = texture->getFirstBitMap();
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(bitmap->getFormat(), c.format);
        // Exactly one level without padding: 3 x 2 x 3 = 18 bytes for the wall and 2 x 4 x 4 = 32
        // for the glass.
        EXPECT_EQ(bitmap->getDataSize(), static_cast<std::uint32_t>(c.width * c.height * bytesPerPixel(c.format)));
        EXPECT_EQ(texel(*texture, 0, 0), c.bottomLeft);
        EXPECT_EQ(texel(*texture, c.width - 1, c.height - 1), c.topRight);
        // The reported memory is a third more than the stored level, cut to whole bytes: 18 gives
        // 23 and 32 gives 42.
        EXPECT_EQ(texture->getMemorySize(), static_cast<std::uint32_t>(bitmap->getDataSize() * 1.33f));
    }
    // The capture spans both loads, so neither may have logged a warning.
    EXPECT_TRUE(log.at(logging::LEVEL_WARNING).empty());
}

TEST_F(PngResolverTest, MissingRefusedAndUnreadableFilesBorrowTheErrorTexture) {
    const std::filesystem::path broken = mRoot / "first" / "broken.png";
    // Has the opening bytes of a PNG but no image after them. The file is found and handed to the
    // codec, and the failure comes from there.
    std::ofstream(broken, std::ios::binary) << "\x89PNG\r\n\x1a\n not really";
    // A readable image, so the name check is what keeps it from being loaded.
    writePng(mRoot / "outside.png", 2, 2, 3, 1);
    // A folder with a matching name is treated like a missing file: the resolver adds no warning
    // of its own.
    std::filesystem::create_directories(mRoot / "first" / "folder.png");
    addResolver({mRoot / "first"});
    const struct {
        const char* name;
        std::string warning; // the resolver's own, before the pool's two
        bool reasonFollows;  // the codec's reason ends the resolver's warning
    } cases[] = {
        {"missing.png", "", false},
        {"folder.png", "", false},
        {"../outside.png", "Texture name '../outside.png' is not a path inside the texture folders", false},
        {"broken.png", "Unable to read PNG file '" + utf8Of(broken) + "': ", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture per name, so the warnings counted below belong to this lookup.
        LogCapture log;
        ::core::SmartPtr<Texture> texture = mPool->getOrInsert(c.name);
        ASSERT_TRUE(texture);
        EXPECT_FALSE(TexturePool::isResolved(texture.get()));
        EXPECT_TRUE(borrowsErrorData(*texture));
        // The borrowed data comes without a surface: code that walks surfaces finds none here,
        // although the texture has data.
        EXPECT_EQ(texture->getFirstSurface(), nullptr);
        std::vector<std::string> warnings = log.at(logging::LEVEL_WARNING);
        std::vector<std::string> expected = {std::string("Could not resolve over texture: ") + c.name,
                                             std::string("Unable to resolve texture '") + c.name + "'"};
        if (!c.warning.empty()) {
            // The resolver's own warning plus the pool's two. ASSERT, because front() needs at
            // least one entry.
            ASSERT_EQ(warnings.size(), 3u);
            if (c.reasonFollows) {
                // rfind with position 0 is a "starts with" test. The codec's wording after the
                // prefix is left open, but it may not be empty.
                EXPECT_EQ(warnings.front().rfind(c.warning, 0), 0u) << warnings.front();
                EXPECT_GT(warnings.front().size(), c.warning.size()) << "no reason given";
            } else {
                EXPECT_EQ(warnings.front(), c.warning);
            }
            // With the resolver's warning taken off, the same two pool messages are expected for
            // each name.
            warnings.erase(warnings.begin());
        }
        EXPECT_EQ(warnings, expected);
    }
}

TEST_F(PngResolverTest, TheFirstFolderHoldingTheNameDecides) {
    writePng(mRoot / "first" / "both.png", 1, 1, 3, 1);
    writePng(mRoot / "second" / "both.png", 1, 1, 3, 2);
    writePng(mRoot / "second" / "late.png", 1, 1, 3, 3);
    // An unreadable file still counts as holding the name: the search ends at it, and the good
    // image in the second folder is not tried.
    std::ofstream(mRoot / "first" / "shadow.png") << "not an image";
    writePng(mRoot / "second" / "shadow.png", 1, 1, 3, 4);
    PngTextureResolver* resolver = addResolver({mRoot / "first"});
    // Added after the resolver went into the pool, and it still takes part in the lookups below.
    resolver->addFolder(utf8Of(mRoot / "second"));
    LogCapture log;
    const struct {
        const char* name;
        bool resolved;
        std::uint8_t tag;
    } cases[] = {{"both.png", true, 1}, {"late.png", true, 3}, {"shadow.png", false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ::core::SmartPtr<Texture> texture = mPool->getOrInsert(c.name);
        ASSERT_TRUE(texture);
        // ASSERT, because texel() must not be reached for a texture that failed to load.
        ASSERT_EQ(TexturePool::isResolved(texture.get()), c.resolved);
        if (c.resolved) {
            EXPECT_EQ(texel(*texture, 0, 0), (std::vector<std::uint8_t>{0, 0, c.tag}));
        }
    }
}

TEST_F(PngResolverTest, TheResolverLimitsReachTheDecoder) {
    fakes::FakeImages images;
    const std::filesystem::path path = mRoot / "first" / "big.png";
    // The file has to exist on disk, since only the codec is replaced here; its content doesn't
    // matter because the scripted image is returned for this path.
    std::ofstream(path) << "scripted";
    images.mFiles[utf8Of(path)] = fakes::FakeImages::solid(4, 4, {1, 2, 3});
    // 4 pixels a side exceed the first limit of 2, so the load must fail if the limits given here
    // are passed on.
    mPool->addResolver(new PngTextureResolver({utf8Of(mRoot / "first")}, images, os::ImageLimits{2, 1000}));
    LogCapture log;
    ::core::SmartPtr<Texture> texture = mPool->getOrInsert("big.png");
    ASSERT_TRUE(texture);
    EXPECT_FALSE(TexturePool::isResolved(texture.get()));
    // One read of exactly this path: the failure arises in the decoder, not in the search for the
    // file.
    EXPECT_EQ(images.mReads, (std::vector<std::string>{utf8Of(path)}));
    const std::vector<std::string> warnings = log.at(logging::LEVEL_WARNING);
    ASSERT_FALSE(warnings.empty());
    EXPECT_EQ(warnings.front(),
              "Unable to read PNG file '" + utf8Of(path) + "': image of 4x4 exceeds the limit of 2 pixels a side");
}

// The file is 2 x 2 and the texture 1 x 1, so loading it anyway would show in the width. The
// resolver still answers true, meaning that the texture has its pixels, not that a file was read.
TEST_F(PngResolverTest, ATextureWithPixelsKeepsThem) {
    writePng(mRoot / "first" / "kept.png", 2, 2, 3, 5);
    PngTextureResolver resolver({utf8Of(mRoot / "first")});
    Texture texture("kept.png");
    texture.setExtents(1, 1);
    texture.createDefaultSurface();
    EXPECT_TRUE(resolver.resolveTexture("kept.png", texture));
    EXPECT_EQ(texture.getWidth(), 1);
    EXPECT_EQ(texture.getSurfaces().size(), 1u);
}

// Folder and file names beyond ASCII reach the system intact (on Windows
// the names go to the system in UTF-16).
TEST_F(PngResolverTest, FoldersAndNamesBeyondAsciiResolve) {
    const std::string folder = utf8Of(mRoot) + os::Files::separator() + "t\xC3\xABx";     // tëx
    const std::string name = "\xE6\x9C\xA8/\xE6\xA8\xB9\xE3\x81\xAE\xE8\x91\x89.png"; // 木/樹の葉.png
    // The '/' in the name becomes the system's separator here, while the lookup below uses the
    // name as written.
    writePng(pathOf(folder + os::Files::separator() + native(name)), 2, 1, 3, 6);
    addResolver({pathOf(folder)});
    LogCapture log;
    ::core::SmartPtr<Texture> texture = mPool->getOrInsert(name.c_str());
    ASSERT_TRUE(texture);
    ASSERT_TRUE(TexturePool::isResolved(texture.get()));
    EXPECT_EQ(texel(*texture, 1, 0), (std::vector<std::uint8_t>{1, 0, 6}));
    // Messages quote the name as it was asked for, but the path with the system's separators, both
    // in UTF-8.
    EXPECT_EQ(log.at(logging::LEVEL_INFO),
              (std::vector<std::string>{"Resolving texture '" + name + "'",
                                        "Texture '" + name + "' loaded from '" + folder + os::Files::separator() +
                                        native(name) + "' (2x1 BF_RGB)"}));
}

// Which names the resolver asks the OS layer about, and in what order: the
// folder and the name joined by the system's separator, one folder after
// the other until a file is there.
TEST(PngTextureResolverFiles, AsksEachFolderInTurnForTheJoinedName) {
    fakes::FakeFiles files;
    fakes::FakeImages images;
    const std::string sep(1, os::Files::separator());
    const std::string found = "second" + sep + "sub" + sep + "x.png";
    // The name is entered in both fakes: one answers whether the file exists, the other supplies
    // its image.
    files.mFiles[found] = {};
    images.mFiles[found] = fakes::FakeImages::solid(1, 1, {9, 8, 7});
    // The second folder already ends in a separator, which must not be doubled in the joined path.
    PngTextureResolver resolver({"first", "second" + sep, "third"}, images, {}, files);
    Texture texture("sub\\x.png");
    EXPECT_TRUE(resolver.resolveTexture("sub\\x.png", texture));
    // The exact list shows that the search stops at the first hit: "third" is never asked about.
    EXPECT_EQ(files.mQueried, (std::vector<std::string>{"first" + sep + "sub" + sep + "x.png", found}));
    EXPECT_EQ(images.mReads, (std::vector<std::string>{found}));
    EXPECT_EQ(texture.getWidth(), 1);
}

} // namespace
} // namespace norvo::texture
