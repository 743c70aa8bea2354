// The pixel-format table walked whole (and the values around it), bitmaps
// and surfaces built from it.

#include "TextureTestSupport.h"
#include "object/MemoryStream.h"
#include "object/Serializer.h"
#include "texture/BitMap.h"
#include "texture/PixelFormat.h"
#include "texture/Surface.h"
#include "texture/TextureException.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

namespace norvo::texture {
namespace {

// Checks the pixel-format lookups against a table typed out by hand, then the bitmaps and surfaces
// whose storage follows from them. The first test walks the table and builds a 16 x 16 bitmap per
// row; the later ones go through extents, compressed data, release, cube faces, streaming, the
// exception type and the live byte count. That count is shared by the whole process, so its test
// measures differences and relies on bitmaps being destroyed at the end of their scope.
struct FormatRow {
    std::int32_t format;
    const char* name;
    std::int32_t bytesPerPixel;
    // Bytes a 16 x 16 bitmap allocates; its row size is 16 x bytesPerPixel.
    std::uint32_t bitmapBytes;
};

// Written out by hand from the format list, one line per value from -1 to
// one past the last format.
constexpr FormatRow kExpected[] = {
    {-1, "UNKNOWN", 0, 0},
    {0, "BF_NONE", 0, 0},
    {1, "BF_RGB", 3, 768},
    {2, "BF_RGBA", 4, 1024},
    {3, "BF_DXT1", 4, 0},
    {4, "UNKNOWN", 0, 0},
    {5, "BF_DXT3", 4, 0},
    {6, "BF_DXT4", 0, 0},
    {7, "BF_DXT5", 4, 0},
    {8, "BF_RGB_FP16", 6, 1536},
    {9, "BF_RGBA_FP16", 8, 2048},
    {10, "BF_RGB_FP32", 12, 3072},
    {11, "BF_RGBA_FP32", 16, 4096},
    {12, "BF_DEPTH16", 2, 512},
    {13, "BF_DEPTH24", 3, 768},
    {14, "BF_DEPTH24_STENCIL8", 4, 1024},
    {15, "BF_LUMINANCE", 0, 0},
    {16, "BF_BGR", 3, 768},
    {17, "BF_ABGR", 4, 1024},
    {18, "BF_BGRA", 4, 1024},
    {19, "BF_PVRTC_RGB_2BPP", 4, 1024},
    {20, "BF_PVRTC_RGB_4BPP", 4, 1024},
    {21, "BF_PVRTC_RGBA_2BPP", 4, 1024},
    {22, "BF_PVRTC_RGBA_4BPP", 4, 1024},
    {23, "UNKNOWN", 0, 0},
};

TEST(PixelFormatTest, EveryValueFromMinusOneToOnePastTheEndHasItsNameSizeAndStorage) {
    // The table covers 0..22 and nothing else.
    ASSERT_EQ(pixelFormats().size(), 23u);
    for (const FormatRow& row : kExpected) {
        SCOPED_TRACE(row.format);
        EXPECT_STREQ(formatName(row.format), row.name);
        EXPECT_EQ(bytesPerPixel(row.format), row.bytesPerPixel);
        // An entry exists for 4 as well, although its name is "UNKNOWN": a non-null entry means
        // the value lies in 0..22, not that the format is usable.
        EXPECT_EQ(pixelFormatInfo(row.format) != nullptr, row.format >= 0 && row.format <= 22);

        BitMap bitmap(row.format, 16, 16);
        // For BF_RGB that is 16 x 16 x 3 = 768. The DXT rows expect 0 in spite of their 4 bytes
        // per pixel, so the size can't be had by multiplying alone.
        EXPECT_EQ(bitmap.getDataSize(), row.bitmapBytes);
        EXPECT_EQ(bitmap.getData() != nullptr, row.bitmapBytes > 0);
        EXPECT_EQ(bitmap.rowSize(), 16 * row.bytesPerPixel);
        // Storage starts zeroed.
        for (std::uint32_t i = 0; i < bitmap.getDataSize(); ++i) {
            // ASSERT ends the test at the first non-zero byte instead of reporting up to 4096 of
            // them.
            ASSERT_EQ(bitmap.getData()[i], 0) << "byte " << i;
        }
    }
}

TEST(BitMapTest, CompressedFormatsAllocateNothingButKeepTheirRowSize) {
    for (std::int32_t format : {BF_DXT1, BF_DXT5}) {
        BitMap bitmap(format, 256, 256);
        EXPECT_EQ(bitmap.getDataSize(), 0u);
        EXPECT_EQ(bitmap.getData(), nullptr);
        // 256 x 4 bytes per pixel, though no such row is stored.
        EXPECT_EQ(bitmap.rowSize(), 1024);
    }
    const std::uint8_t block[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    BitMap dxt(BF_DXT1, 4, 4);
    // The size comes from the caller: 8 bytes, not the 4 x 4 x 4 = 64 that the bytes per pixel
    // would give.
    dxt.setData(block, sizeof block);
    ASSERT_EQ(dxt.getDataSize(), 8u);
    EXPECT_EQ(std::memcmp(dxt.getData(), block, 8), 0);
}

TEST(BitMapTest, HostileExtentsGiveNoStorageOrAnExceptionNeverAWrappedSize) {
    // Non-positive extents: nothing, and a row size that never goes negative.
    for (auto [w, h] : {std::pair{0, 16}, {16, 0}, {-16, 16}, {16, -16}, {INT_MIN, INT_MIN}}) {
        BitMap bitmap(BF_RGBA, w, h);
        EXPECT_EQ(bitmap.getDataSize(), 0u);
        EXPECT_EQ(bitmap.getData(), nullptr);
        // The row size looks at the width alone: 16 x -16 still gives 64, while -16 x 16 gives 0.
        EXPECT_EQ(bitmap.rowSize(), w > 0 ? 4LL * w : 0);
    }
    // 65536 x 65536 x 4 is 2^34: in 32 bits it would wrap to 0 and in
    // int32 arithmetic overflow. It must throw, before allocating.
    EXPECT_THROW(BitMap(BF_RGBA, 65536, 65536), TextureException);
    // The product is beyond even 64 bits, so the size check has to hold for a saturated value too.
    EXPECT_THROW(BitMap(BF_RGBA_FP32, INT_MAX, INT_MAX), TextureException);
    // The limit is the 32-bit size: 2^32 - 1 fits, 2^32 does not.
    EXPECT_EQ(BitMap::dataSizeFor(BF_RGBA, 32768, 32767), 4294836224u);
    // 3 x 21845 is 65535, and 65537 x 65535 is exactly 2^32 - 1, the largest size accepted.
    EXPECT_EQ(BitMap::dataSizeFor(BF_RGB, 65537, 21845), 4294967295u);
    EXPECT_THROW(BitMap::dataSizeFor(BF_RGBA, 32768, 32768), TextureException);
    // A wide row does not overflow the row size.
    BitMap wide(BF_RGBA_FP32, INT_MAX, 0);
    // Height 0 keeps this bitmap from needing storage, so the widest possible row can be tested
    // without memory for it.
    EXPECT_EQ(wide.rowSize(), 16LL * INT_MAX);
    EXPECT_EQ(storageSize(BF_RGBA_FP32, INT_MAX, 2), 32ULL * INT_MAX);
    // 16 x (2^31 - 1)^2 does not fit 64 bits: it saturates.
    EXPECT_EQ(storageSize(BF_RGBA_FP32, INT_MAX, INT_MAX), UINT64_MAX);
}

TEST(BitMapTest, ReleasingDataKeepsFormatExtentsAndSize) {
    BitMap bitmap(BF_RGB, 16, 16);
    bitmap.releaseData();
    EXPECT_EQ(bitmap.getData(), nullptr);
    // The size outlives the pixels, so a non-zero size is no proof of data: test the pointer
    // before reading.
    EXPECT_EQ(bitmap.getDataSize(), 768u);
    EXPECT_EQ(bitmap.getFormat(), BF_RGB);
    EXPECT_EQ(bitmap.getWidth(), 16);
}

TEST(SurfaceTest, ExtentsDecideTheLevelZeroBitmapAndTheTotal) {
    // The format stands between width and height here, whereas BitMap takes it first.
    Surface surface(16, BF_RGBA_FP32, 16);
    ASSERT_EQ(surface.getBitMapCount(), 1u);
    EXPECT_EQ(surface.getFirstBitMap()->getDataSize(), 4096u);
    EXPECT_EQ(surface.getFace(), 0);
    // The surface is handed a raw pointer that the test never deletes. The new level adds 8 x 8 x
    // 16 = 1024 bytes to the total.
    surface.addBitMap(new BitMap(BF_RGBA_FP32, 8, 8));
    EXPECT_EQ(surface.getTotalSize(), 4096u + 1024u);

    for (auto [w, h] : {std::pair{0, 16}, {16, 0}, {-1, 16}}) {
        Surface empty(w, BF_RGB, h);
        EXPECT_EQ(empty.getBitMapCount(), 0u);
        // Asking a surface without bitmaps for its first one gives null, not an error.
        EXPECT_EQ(empty.getFirstBitMap(), nullptr);
        EXPECT_EQ(empty.getTotalSize(), 0u);
    }
}

TEST(SurfaceTest, FacesOutsideTheCubeAreRefused) {
    Surface surface(4, BF_RGB, 4);
    surface.setFace(6);
    EXPECT_EQ(surface.getFace(), 6);
    EXPECT_THROW(surface.setFace(7), TextureException);
    EXPECT_THROW(surface.setFace(-1), TextureException);
    // A refused face leaves the earlier value in place.
    EXPECT_EQ(surface.getFace(), 6);
}

TEST(BitMapTest, OnlyTheObjectPartReachesTheStream) {
    ::core::SmartPtr<BitMap> bitmap(new BitMap(BF_RGB, 16, 16));
    ::core::SmartPtr<Surface> surface(new Surface(16, BF_RGB, 16));
    // Both casts are needed: the braced list must have one element type for the loop to deduce it.
    for (const core::Object* object : {static_cast<const core::Object*>(bitmap.get()),
                                       static_cast<const core::Object*>(surface.get())}) {
        stream::MemoryStream out;
        core::Serializer serializer;
        object->serialize(out, serializer);
        const std::string name = object->getType().getName();
        // A little-endian 2, the name's length and the name. Just the length's low byte is filled
        // in, so this holds for type names shorter than 256 characters. Extents or pixels in the
        // stream would make the output longer and fail the comparison.
        std::vector<std::uint8_t> expected = {2, 0, 0, 0, static_cast<std::uint8_t>(name.size()), 0, 0, 0};
        expected.insert(expected.end(), name.begin(), name.end());
        EXPECT_EQ(test::bytesOf(out), expected) << name;
    }
}

TEST(TextureExceptionTest, HasItsFullTypeNameAndCopiesTheMessage) {
    const TextureException exception("bad %s %d", "format", 4);
    EXPECT_STREQ(exception.getType().getName(), "norvo::texture::TextureException");
    EXPECT_TRUE(exception.getType().isA(::core::Exception::sType));
    ::core::Exception* copy = nullptr;
    // clone() hands back a new object through the reference, and the caller deletes it.
    exception.clone(copy);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getMessage(), "bad format 4");
    // Comparing addresses shows that the copy kept its derived type although it is held through a
    // base pointer.
    EXPECT_EQ(&copy->getType(), &TextureException::sType);
    delete copy;
    EXPECT_THROW(exception.raise(), TextureException);
}

TEST(BitMapTest, LiveBytesFollowEveryBitmapThatGainsOrLosesPixels) {
    // Relative to what the process holds already: other bitmaps may live.
    const std::uint64_t before = BitMap::liveBytes();
    {
        BitMap rgba(BF_RGBA, 4, 4);
        EXPECT_EQ(BitMap::liveBytes(), before + 64u);
        BitMap compressed(BF_DXT1, 4, 4);
        EXPECT_EQ(BitMap::liveBytes(), before + 64u);
        // No source bytes are given, yet the 8 bytes count as live: 64 + 8 = 72.
        compressed.setData(nullptr, 8);
        EXPECT_EQ(BitMap::liveBytes(), before + 72u);
        // Replacing pixels takes the old size off before adding the new one: 72 - 64 + 10 = 18.
        rgba.setData(nullptr, 10);
        EXPECT_EQ(BitMap::liveBytes(), before + 18u);
        rgba.releaseData();
        // The second release must not subtract again: 18 - 10 = 8, once.
        rgba.releaseData();
        EXPECT_EQ(BitMap::liveBytes(), before + 8u);
        EXPECT_EQ(rgba.getDataSize(), 10u);
        // The size still reads 10 after the release. Subtracting it here would push the count
        // below the 8 bytes that the other bitmap holds.
        rgba.setData(nullptr, 0);
        EXPECT_EQ(BitMap::liveBytes(), before + 8u);
    }
    // Leaving the scope destroyed both bitmaps, which gave back the last 8 bytes.
    EXPECT_EQ(BitMap::liveBytes(), before);
}

} // namespace
} // namespace norvo::texture
