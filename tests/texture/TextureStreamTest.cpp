// Textures: memory estimate, default surface, and the stream layouts of
// both versions with the pool registration and the re-read checks.

#include "TextureTestSupport.h"
#include "object/IOException.h"
#include "object/ObjectTestSupport.h"
#include "renderer/LogCapture.h"
#include "texture/TextureException.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>

namespace norvo::texture {
namespace {

using test::Bytes;
using test::floatBits;
using test::PoolTest;
using testing::LogCapture;

// The field block of the texture used throughout: not the defaults, so a
// field read into the wrong member shows.
struct Block {
    bool mipMap = false;
    // Small numbers that differ from one another where fields of the same size follow each other,
    // so two swapped reads cannot cancel out.
    std::int32_t mipMapMin = 2;
    std::int32_t filtering = 0;
    std::int32_t mode = 4;
    std::int32_t format = BF_RGBA;
    // 42 in decimal, which is how the mismatch warning prints it.
    std::uint16_t wrapping = 0x2A;
    // Four different values, so a mixed-up component shows. They are exact in binary, which lets
    // the tests compare them with == and match their two-decimal print.
    float border[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    std::int32_t width = 64;
    std::int32_t height = 32;
    std::int32_t depth = 8;
    float anisotropy = 4.0f;
    bool keep = true;
};

// Lays out the fields in stream order, little-endian and without padding: 1 + 4 * 4 + 2 + 4 * 4 +
// 3 * 4 + 4 + 1 = 52 bytes. The four layouts share this block and differ in what precedes it, so a
// change here alters the expected bytes of each one.
Bytes fieldBlock(const Block& b) {
    Bytes bytes;
    bytes.add({static_cast<std::uint8_t>(b.mipMap)});
    // The casts keep the bit pattern, so a negative value would be written in two's complement.
    bytes.le32(static_cast<std::uint32_t>(b.mipMapMin));
    bytes.le32(static_cast<std::uint32_t>(b.filtering));
    bytes.le32(static_cast<std::uint32_t>(b.mode));
    bytes.le32(static_cast<std::uint32_t>(b.format));
    bytes.le16(b.wrapping);
    for (float f : b.border) {
        // Floats go in as their raw 32 bits, without rounding or conversion.
        bytes.le32(floatBits(f));
    }
    bytes.le32(static_cast<std::uint32_t>(b.width));
    bytes.le32(static_cast<std::uint32_t>(b.height));
    bytes.le32(static_cast<std::uint32_t>(b.depth));
    bytes.le32(floatBits(b.anisotropy));
    bytes.add({static_cast<std::uint8_t>(b.keep)});
    return bytes;
}

// The body of each reader: 2 (current), 1 (legacy, dispatched by its SUID),
// the 1.0.0.1 body (SUID in the record) and the 1.0.0.0 legacy body.
enum class Layout { kVersion2, kVersion1BySUID, kFormat1001, kFormat1000 };

// Writes the part that tells the layouts apart, then the shared field block. The class name and
// the texture name come last before the fields in each case; what varies is how many 32-bit
// numbers stand in front of them: three, one, two or none.
Bytes textureBody(Layout layout, const std::string& name, const Block& block) {
    Bytes body;
    switch (layout) {
    case Layout::kVersion2:
        body.le32(2).le32(2).le32(2).str("Texture").str(name);
        break;
    case Layout::kVersion1BySUID:
        // A single leading 1, where the current layout starts with 2. Both are read under the same
        // format version, so this number is what separates them.
        body.le32(1).str("Texture").str(name);
        break;
    case Layout::kFormat1001:
        body.le32(2).le32(2).str("Texture").str(name);
        break;
    case Layout::kFormat1000:
        body.str("Texture").str(name);
        break;
    }
    return body.add(fieldBlock(block));
}

// Wraps the body in an object record. The record alone does not settle how it must be read: pass
// formatOf() of the same layout to the reader along with it.
Bytes textureRecord(Layout layout, const std::string& name, const Block& block) {
    const Bytes body = textureBody(layout, name, block);
    switch (layout) {
    case Layout::kFormat1001:
        return test::objectRecord("Texture", -1, 2, body);
    case Layout::kFormat1000:
        // The oldest format is the one that differs here, with 0 in place of 2 and the final
        // argument turned off.
        return test::objectRecord("Texture", -1, 0, body, false);
    default:
        return test::objectRecord("Texture", -1, 2, body);
    }
}

// Two layouts end in the default branch: the current one and the legacy one chosen by its SUID
// belong to the same format version.
core::FormatVersion formatOf(Layout layout) {
    switch (layout) {
    case Layout::kFormat1001:
        return core::kFormatVersion1001;
    case Layout::kFormat1000:
        return core::kFormatVersion1000;
    default:
        return core::kFormatVersion1002;
    }
}

::core::SmartPtr<Texture> readTexture(const std::vector<std::uint8_t>& bytes,
                                      core::FormatVersion version = core::kFormatVersion1002,
                                      Texture* existing = nullptr) {
    stream::MemoryStream in(bytes);
    auto serializer = core::Serializer::withRegisteredFactories(version);
    ::core::SmartPtr<Texture> texture(core::readObjectAs<Texture>(*serializer, in, existing));
    // Checks that the reader took the whole record and stopped at its end; a field of the wrong
    // width would leave bytes over. It is an EXPECT because the fatal ASSERT form cannot be used
    // in a function that returns a value.
    EXPECT_EQ(in.available(), 0);
    return texture;
}

// Uses a new stream and a new serializer on each call, so two results can be compared byte for
// byte without state carried over from an earlier write.
std::vector<std::uint8_t> written(const core::Object& object) {
    stream::MemoryStream out;
    core::Serializer serializer;
    core::writeObject(serializer, &object, out, false);
    return test::bytesOf(out);
}

// Compares each field with the block. Besides checking a first read, it serves to show that a
// re-read with other values left the texture as it was.
void expectBlock(const Texture& t, const Block& b) {
    EXPECT_EQ(t.getMipMap(), b.mipMap);
    EXPECT_EQ(t.getMipMapMin(), b.mipMapMin);
    EXPECT_EQ(t.getFiltering(), b.filtering);
    EXPECT_EQ(t.getMode(), b.mode);
    EXPECT_EQ(t.getFormat(), b.format);
    EXPECT_EQ(t.getWrapping().mFlags, b.wrapping);
    for (int i = 0; i < 4; ++i) {
        // The stream carries the exact bits, so the floats are compared without a tolerance. The
        // index is printed to tell which component failed.
        EXPECT_EQ(t.getBorderColor()[i], b.border[i]) << i;
    }
    EXPECT_EQ(t.getWidth(), b.width);
    EXPECT_EQ(t.getHeight(), b.height);
    EXPECT_EQ(t.getDepth(), b.depth);
    EXPECT_EQ(t.getMaxAnisotropy(), b.anisotropy);
    EXPECT_EQ(t.getKeepHostData(), b.keep);
}

using TextureStreamTest = PoolTest;

TEST_F(TextureStreamTest, EveryVersionWrittenByHandIsReadAndRegistered) {
    const Block block;
    for (Layout layout : {Layout::kVersion2, Layout::kVersion1BySUID, Layout::kFormat1001, Layout::kFormat1000}) {
        SCOPED_TRACE(static_cast<int>(layout));
        // Each layout needs an empty pool. With the "wood" of the previous turn still registered,
        // the read would give the overwrite warning and skip resolution. The log is opened
        // afterwards, so that tearing down the old pool is not captured.
        reset();
        LogCapture log;
        ::core::SmartPtr<Texture> texture = readTexture(textureRecord(layout, "wood", block).vec(), formatOf(layout));
        ASSERT_TRUE(texture);
        EXPECT_EQ(texture->getName(), "wood");
        expectBlock(*texture, block);
        // Nobody held it: it went into the pool and through resolution.
        EXPECT_EQ(TexturePool::getInstance()->get("wood").get(), texture.get());
        // One warning, not the two that getOrInsert() gives for an unknown name: the read texture
        // is passed through the resolution passes itself, and no replacement is made for it.
        EXPECT_EQ(log.at(logging::LEVEL_WARNING), (std::vector<std::string>{"Could not resolve over texture: wood"}));
    }
}

TEST_F(TextureStreamTest, WritingGivesTheHandWrittenBytesAndRoundTripsByteIdentical) {
    const Block block;
    ::core::SmartPtr<Texture> texture(new Texture("wood"));
    texture->setMipMap(block.mipMap);
    texture->setMipMapMin(block.mipMapMin);
    texture->setFiltering(block.filtering);
    texture->setMode(block.mode);
    texture->setFormat(block.format);
    texture->setWrapping(block.wrapping);
    texture->setBorderColor(block.border[0], block.border[1], block.border[2], block.border[3]);
    texture->setExtents(block.width, block.height, block.depth);
    texture->setMaxAnisotropy(block.anisotropy);
    texture->setKeepHostData(block.keep);
    // Surfaces and renderer data never reach the stream.
    texture->setExtents(block.width, block.height, block.depth);
    // Gives the texture real pixel data, so the byte comparison below would fail if the writer let
    // any of it through.
    texture->createDefaultSurface();

    const std::vector<std::uint8_t> first = written(*texture);
    // Ties the writer to bytes built by hand. Without this, a writer and a reader that shared the
    // same mistake would still pass the round trip.
    EXPECT_EQ(first, textureRecord(Layout::kVersion2, "wood", block).vec());

    ::core::SmartPtr<Texture> again = readTexture(first);
    ASSERT_TRUE(again);
    // Writing the copy again covers the fields in one comparison: one that was lost or changed in
    // reading would alter the bytes.
    EXPECT_EQ(written(*again), first);
}

// The texture is in the pool after the first read, and the second read is pointed at that same
// object. The stream's values are then consumed and compared but not stored, so textures in use do
// not change under their users.
TEST_F(TextureStreamTest, AReadIntoTheRegisteredInstanceWarnsPerFieldAndKeepsIt) {
    const Block block;
    ::core::SmartPtr<Texture> texture = readTexture(textureRecord(Layout::kVersion2, "wood", block).vec());
    ASSERT_TRUE(texture);

    Block other;
    other.mipMap = true;
    other.mipMapMin = 3;
    other.filtering = 1;
    other.mode = 2;
    other.format = BF_RGB;
    other.wrapping = 21;
    // One component out of four differs, yet the warning prints both colours in full.
    other.border[1] = 0.0f;
    // The height stays at 32. Width and height share one warning, so a change in either prints
    // both pairs.
    other.width = 65;
    other.depth = 9;
    other.anisotropy = 2.5f;
    other.keep = false;
    LogCapture log;
    ::core::SmartPtr<Texture> read =
        readTexture(textureRecord(Layout::kVersion2, "wood", other).vec(), core::kFormatVersion1002, texture.get());
    EXPECT_EQ(read.get(), texture.get());
    // The complete list in stream order, one entry for each mismatch. "expected" is what the
    // pooled texture holds and "found" is what the stream says.
    EXPECT_EQ(log.at(logging::LEVEL_WARNING),
              (std::vector<std::string>{
                  "Mip-map mismatch for texture 'wood': false(expected)!=true(found) ",
                  "Mip-map min mismatch for texture 'wood': 2(expected)!=3(found) ",
                  "Filtering mismatch for texture 'wood': 0(expected)!=1(found) ",
                  "Mode mismatch for texture 'wood': 4(expected)!=2(found) ",
                  "Format mismatch for texture 'wood': BF_RGBA(expected)!=BF_RGB(found) ",
                  "Wrapping mismatch for texture 'wood': 42(expected)!=21(found) ",
                  "Border color mismatch for texture 'wood': [ 0.25, 0.50, 0.75, 1.00](expected)!=[ 0.25, 0.00, "
                  "0.75, 1.00](found) ",
                  "Size mismatch for texture 'wood': 64x32(expected)!=65x32(found) ",
                  "Depth mismatch for texture 'wood': 8(expected)!=9(found) ",
                  "Anisotropy mismatch for texture 'wood':  4.00(expected)!= 2.50(found) ",
                  "Keep host data mismatch for texture 'wood': true(expected)!=false(found) ",
              }));
    expectBlock(*texture, block);

    // The same fields again: silence.
    log.clear();
    // The texture passed in is still the registered one, so this takes the same comparing path as
    // above.
    readTexture(textureRecord(Layout::kVersion2, "wood", block).vec(), core::kFormatVersion1002, texture.get());
    // No line at any level, not merely no warning: a matching re-read neither reports anything nor
    // starts a resolution.
    EXPECT_TRUE(log.lines().empty());
}

// The test above changes green and width, so a comparison that stopped after the second colour
// component or ignored the height would pass it. Here alpha, blue and height each differ alone,
// and each has to be noticed.
TEST_F(TextureStreamTest, AReReadReportsEachLaterComponentChangedAlone) {
    struct Case {
        const char* what;
        // A plain function pointer is enough, because the lambdas in the table capture nothing.
        void (*change)(Block&);
        const char* warning;
    };
    const Case cases[] = {
        {"border alpha", [](Block& b) { b.border[3] = 0.5f; },
         "Border color mismatch for texture 'wood': [ 0.25, 0.50, 0.75, 1.00](expected)!=[ 0.25, 0.50, 0.75, "
         "0.50](found) "},
        {"border blue", [](Block& b) { b.border[2] = 0.5f; },
         "Border color mismatch for texture 'wood': [ 0.25, 0.50, 0.75, 1.00](expected)!=[ 0.25, 0.50, 0.50, "
         "1.00](found) "},
        {"height", [](Block& b) { b.height = 31; }, "Size mismatch for texture 'wood': 64x32(expected)!=64x31(found) "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Makes the first read of each case register a new texture, instead of meeting the one
        // left from the case before.
        reset();
        const Block block;
        ::core::SmartPtr<Texture> texture = readTexture(textureRecord(Layout::kVersion2, "wood", block).vec());
        ASSERT_TRUE(texture);
        Block other;
        c.change(other);
        LogCapture log;
        readTexture(textureRecord(Layout::kVersion2, "wood", other).vec(), core::kFormatVersion1002, texture.get());
        // Exactly one warning: the fields that were not changed must stay silent.
        EXPECT_EQ(log.at(logging::LEVEL_WARNING), std::vector<std::string>{c.warning});
        expectBlock(*texture, block);
    }
}

// No existing object is passed to the reader here, so a new texture is created and takes over the
// name. The old one is not compared with it field by field.
TEST_F(TextureStreamTest, AnotherTextureUnderTheNameIsOverwrittenAtOnceAndNotResolved) {
    ::core::SmartPtr<Texture> old(new Texture("wood"));
    TexturePool::getInstance()->put("wood", old);
    LogCapture log;
    ::core::SmartPtr<Texture> texture = readTexture(textureRecord(Layout::kVersion2, "wood", Block{}).vec());
    ASSERT_TRUE(texture);
    // The old texture is still held here, so the new one cannot have been given its address and
    // the comparison means something.
    EXPECT_NE(texture.get(), old.get());
    EXPECT_EQ(TexturePool::getInstance()->get("wood").get(), texture.get());
    // The overwrite warning stands alone. Had the new texture gone through resolution, "Could not
    // resolve over texture: wood" would be listed as well.
    EXPECT_EQ(log.at(logging::LEVEL_WARNING),
              (std::vector<std::string>{
                  "Another texture exists in the pool under the name 'wood' and will get overwritten."}));
}

// Checks the order of precedence: a mapper decides alone and is then dropped, otherwise the prefix
// is joined on with a slash, and a name that starts with a slash is left as it is.
TEST_F(TextureStreamTest, PoolNamesFollowTheSerializersPrefixAndMapper) {
    struct OnceMapper : core::Serializer::NameMapper {
        explicit OnceMapper(int& calls) : mCalls(calls) {}
        bool map(core::Serializer&, const std::string& name, const ::core::Type& type, std::string& result) override {
            // Counts through a reference, because the serializer owns the mapper and has discarded
            // it by the time the count is checked.
            ++mCalls;
            EXPECT_EQ(&type, &Texture::sType);
            // The new name is returned through the out parameter, and true tells the serializer to
            // use it.
            result = "mapped:" + name;
            return true;
        }
        int& mCalls;
    };
    auto serializer = core::Serializer::withRegisteredFactories();
    EXPECT_EQ(Texture::poolName(*serializer, "wood"), "wood");
    serializer->setNamePrefix("textures");
    EXPECT_EQ(Texture::poolName(*serializer, "wood"), "textures/wood");
    EXPECT_EQ(Texture::poolName(*serializer, "/abs/wood"), "/abs/wood");
    int calls = 0;
    serializer->setNameMapper(std::make_unique<OnceMapper>(calls));
    // The prefix is still set but is not put in front of the mapped name.
    EXPECT_EQ(Texture::poolName(*serializer, "wood"), "mapped:wood");
    // The mapper is removed after this one use, so the next call falls back to the prefix and the
    // count stays at 1.
    EXPECT_EQ(serializer->getNameMapper(), nullptr);
    EXPECT_EQ(Texture::poolName(*serializer, "wood"), "textures/wood");
    EXPECT_EQ(calls, 1);

    // Reading registers under the pool name.
    stream::MemoryStream in(textureRecord(Layout::kVersion2, "wood", Block{}).vec());
    ::core::SmartPtr<Texture> texture(core::readObjectAs<Texture>(*serializer, in));
    // The stored name and the key in the pool can differ: the record says "wood", but the entry is
    // under "textures/wood" and no second one exists under the plain name.
    EXPECT_EQ(TexturePool::getInstance()->get("textures/wood").get(), texture.get());
    EXPECT_FALSE(TexturePool::getInstance()->contains("wood"));
}

TEST_F(TextureStreamTest, AShortStreamThrowsWithTheFieldsLabel) {
    // The record ends inside the border colour: two of its four floats.
    Bytes body;
    body.le32(2).le32(2).le32(2).str("Texture").str("wood");
    // The fields up to the wrapping are complete, followed by two zero floats, 8 of the border
    // colour's 16 bytes. The read therefore fails in the middle of a field, not between two.
    body.add({1}).le32(0).le32(1).le32(2).le32(BF_RGB).le16(21).le32(0).le32(0);
    stream::MemoryStream in(test::objectRecord("Texture", -1, 2, body).vec());
    auto serializer = core::Serializer::withRegisteredFactories();
    try {
        core::readObjectAs<Texture>(*serializer, in);
        FAIL() << "no exception";
    } catch (const stream::IOException& exception) {
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. What follows the @ is left unchecked. The texture name can appear because it was
        // read before the stream ran out.
        EXPECT_EQ(exception.getMessage().rfind("Error deserializing object [wood:Texture@", 0), 0u)
            << exception.getMessage();
        // The label names the field being read when the data ended, which tells a truncated file
        // from a wrong layout more easily.
        EXPECT_NE(exception.getMessage().find("]: Texture::mBorderColor"), std::string::npos) << exception.getMessage();
    }
}

// The pool may be changed only after the last field has been read. If the new texture were
// registered earlier, a broken record would replace a good texture with a half-filled one.
TEST_F(TextureStreamTest, ARecordCutShortLeavesThePooledTextureInPlace) {
    ::core::SmartPtr<Texture> good(new Texture("wood"));
    good->setExtents(8, 8);
    TexturePool::getInstance()->put("wood", good);
    Bytes body;
    body.le32(2).le32(2).le32(2).str("Texture").str("wood");
    body.add({1}).le32(0).le32(1).le32(2).le32(BF_RGB).le16(21).le32(0).le32(0);
    stream::MemoryStream in(test::objectRecord("Texture", -1, 2, body).vec());
    auto serializer = core::Serializer::withRegisteredFactories();
    LogCapture log;
    EXPECT_THROW(core::readObjectAs<Texture>(*serializer, in), stream::IOException);
    EXPECT_EQ(TexturePool::getInstance()->get("wood").get(), good.get());
    // Two references: the one held here and the pool's. The failed read left none behind.
    EXPECT_EQ(good->getRefCount(), 2);
    // Not even the overwrite warning appears, so the read failed before it got as far as the pool.
    EXPECT_TRUE(log.at(logging::LEVEL_WARNING).empty());
}

// The 1.33 factor needs mip-mapping, exactly one surface and a width above 1: 256 * 128 * 4 =
// 131072, times 1.33 is 174325.76, cut to 174325. With two surfaces the sizes are simply added: 2
// * 16 * 16 * 3 = 1536. Without a surface the extents and the format's bytes per pixel give the
// estimate.
TEST(TextureMemoryTest, EstimatesFollowSurfacesAndTheMipChainFactor) {
    struct Case {
        const char* what;
        std::int32_t width;
        std::int32_t height;
        std::int32_t format;
        bool mipMap;
        int surfaces;
        // Saturates at the 32-bit maximum instead of wrapping. INT_MAX squared is already close to
        // 2^62 before the bytes per pixel are counted, so the product cannot be formed in 32 bits.
        std::uint32_t expected;
    } cases[] = {
        {"no surface: extents x bytes per pixel, no factor", 256, 128, BF_RGBA, true, 0, 131072},
        {"one surface, mip-mapped: x 1.33 truncated", 256, 128, BF_RGBA, true, 1, 174325},
        {"one surface, no mip-maps", 256, 128, BF_RGBA, false, 1, 131072},
        {"width 1 gets no factor", 1, 64, BF_RGBA, true, 1, 256},
        {"two surfaces get no factor", 16, 16, BF_RGB, true, 2, 1536},
        {"a compressed surface holds nothing", 256, 256, BF_DXT1, true, 1, 0},
        {"compressed without surface: table bytes", 256, 256, BF_DXT1, true, 0, 262144},
        {"negative extents count as nothing", -256, 128, BF_RGBA, true, 0, 0},
        {"negative height too", 256, -128, BF_RGBA, false, 0, 0},
        {"huge extents saturate", INT_MAX, INT_MAX, BF_RGBA_FP32, false, 0, UINT32_MAX},
        {"huge and mip-mapped still saturate", 1 << 30, 1 << 30, BF_RGBA, true, 0, UINT32_MAX},
        {"unknown format counts nothing", 64, 64, 99, true, 0, 0},
        {"negative format counts nothing", 64, 64, -1, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ::core::SmartPtr<Texture> texture(new Texture("t"));
        // Extents and format come before the loop because createDefaultSurface() reads both. The
        // rows with negative extents or unknown formats therefore ask for no surface.
        texture->setExtents(c.width, c.height);
        texture->setFormat(c.format);
        texture->setMipMap(c.mipMap);
        for (int i = 0; i < c.surfaces; ++i) {
            // Each call adds another surface and does not replace the first, which is how the case
            // with two surfaces comes about.
            texture->createDefaultSurface();
        }
        texture->computeMemorySize();
        EXPECT_EQ(texture->getMemorySize(), c.expected);
    }
}

TEST(TextureSurfaceTest, DefaultSurfaceNeedsExtentsAndAFormat) {
    ::core::SmartPtr<Texture> texture(new Texture("t"));
    try {
        texture->createDefaultSurface();
        FAIL();
    } catch (const TextureException& e) {
        EXPECT_EQ(e.getMessage(), "Texture has not extents defined yet. Surface creation must be given width & height");
    }
    // One zero extent is treated like none at all.
    texture->setExtents(4, 0);
    EXPECT_THROW(texture->createDefaultSurface(), TextureException);
    texture->setExtents(4, 4);
    // The extents are valid by now, so the missing format is what makes the next call throw.
    texture->setFormat(BF_NONE);
    try {
        texture->createDefaultSurface();
        FAIL();
    } catch (const TextureException& e) {
        EXPECT_EQ(e.getMessage(), "Cannot create default surface format (not yet defined)");
    }
    // None of the failed calls left a surface behind, so a caller can correct the settings and try
    // again.
    EXPECT_TRUE(texture->getSurfaces().empty());
    // Extents a bitmap cannot hold throw before anything is allocated.
    texture->setFormat(BF_RGBA);
    // 65536 * 65536 pixels are 2^32, and at 4 bytes each 2^34 bytes, more than a 32-bit size can
    // express.
    texture->setExtents(1 << 16, 1 << 16);
    EXPECT_THROW(texture->createDefaultSurface(), TextureException);
    EXPECT_TRUE(texture->getSurfaces().empty());

    texture->setExtents(4, 4);
    Surface* surface = texture->createDefaultSurface();
    ASSERT_EQ(texture->getFirstSurface(), surface);
    // 4 * 4 pixels at 4 bytes each.
    ASSERT_EQ(texture->getFirstBitMap()->getDataSize(), 64u);
    // Frees the pixels but keeps the bitmap and its recorded size. Code that wants to read pixels
    // must therefore test the data pointer; a size of 64 does not mean that they are still there.
    texture->releaseHostData();
    EXPECT_EQ(texture->getFirstBitMap()->getData(), nullptr);
    EXPECT_EQ(texture->getFirstBitMap()->getDataSize(), 64u);
}

TEST(TextureCloneTest, TexturesDoNotClone) {
    ::core::SmartPtr<Texture> texture(new Texture("t"));
    core::CloningOptions options;
    // Cloning is refused with an exception and not with a null result, so a caller copying an
    // object that holds textures has to share them.
    EXPECT_THROW(texture->clone(options), ::core::Exception);
}

} // namespace
} // namespace norvo::texture
