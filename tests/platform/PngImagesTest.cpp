// The build's PNG backend (libpng on Linux, Windows Imaging Component on
// Windows and under Wine): round trips, conversions, broken files, limits.

#include "os/Images.h"
#include "platform/PngSamples.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace norvo {
namespace {

using os::Image;
using os::ImageLimits;
using os::ImageRows;
using os::Images;

// Returns an owned copy, so a test can damage its bytes without touching the constant sample. The
// size is taken on trust: data must point at least that many bytes.
std::vector<std::uint8_t> bytesOf(const std::uint8_t* data, std::size_t size) {
    return std::vector<std::uint8_t>(data, data + size);
}
// N is deduced from the array, so a whole sample is passed without stating its length, and
// forwarded to the pointer overload.
template <std::size_t N>
std::vector<std::uint8_t> bytesOf(const std::uint8_t (&data)[N]) {
    return bytesOf(data, N);
}

// Pixel (x, y) channel c: distinct in every byte, alpha included.
std::uint8_t pattern(std::int32_t x, std::int32_t y, std::int32_t c) {
    // The cast wraps the sum modulo 256: pixel (1, 2), channel 3 gives 17 + 62 + 201 + 5 = 285,
    // stored as 29. Neighbouring channels differ by 67, so a red and blue swap shows up in a
    // comparison.
    return static_cast<std::uint8_t>(17 * x + 31 * y + 67 * c + 5);
}

// Gives each test its own folder under the system's temporary directory, made before the body runs
// and removed after it, so a file left by one test cannot satisfy another.
class PngImages : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string testName = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // The random number keeps two runs of the same test, side by side or after a crash, out of
        // each other's files.
        mFolder = std::filesystem::temp_directory_path() /
                  ("norvo_png_" + testName + "_" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(mFolder);
    }
    void TearDown() override {
        std::error_code ignored;
        // This overload reports failure through the error code instead of throwing, so a file that
        // cannot be deleted does not fail a test that passed.
        std::filesystem::remove_all(mFolder, ignored);
    }
    std::string file(const std::string& name) const { return (mFolder / name).string(); }

    Images& mImages = Images::instance();
    std::filesystem::path mFolder;
};

// Lays the same pattern out in memory in different ways, writes it, and expects the reader to
// return one form whatever the source: top row first, without padding.
TEST_F(PngImages, RowsSurviveAWriteAndReadInEveryLayout) {
    struct Case {
        const char* name;
        std::int32_t width, height, channels;
        std::int64_t padding; // bytes after each row in memory
        bool bottomUp;        // rows stored bottom row first, negative stride
    };
    const Case cases[] = {
        {"rgba 1x1", 1, 1, 4, 0, false},     {"rgb 1x1", 1, 1, 3, 0, false},
        {"rgba 17x5", 17, 5, 4, 0, false},   {"rgb odd width 3x2", 3, 2, 3, 0, false},
        {"rgb padded rows", 5, 4, 3, 3, false}, {"rgba bottom-up", 6, 3, 4, 0, true},
        {"rgb bottom-up padded", 7, 9, 3, 5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Distance in bytes from one row to the next, widened to 64 bits before multiplying. For
        // "rgb padded rows" it is 5 * 3 + 3 = 18, so four rows take 72 bytes.
        const std::int64_t step = std::int64_t{c.width} * c.channels + c.padding;
        // Padding keeps the 0xEE filler because the loops below write pixel bytes alone; a writer
        // that ignored the stride would carry filler into the image and fail the comparison.
        std::vector<std::uint8_t> memory(static_cast<std::size_t>(step * c.height), 0xEE);
        for (std::int32_t y = 0; y < c.height; ++y) {
            // With bottom-up storage, picture row 0 lands in the last memory row: for height 3,
            // rows 0, 1, 2 go to 2, 1, 0.
            const std::int32_t memoryRow = c.bottomUp ? c.height - 1 - y : y;
            for (std::int32_t x = 0; x < c.width; ++x) {
                for (std::int32_t k = 0; k < c.channels; ++k) {
                    memory[static_cast<std::size_t>(memoryRow * step + x * c.channels + k)] = pattern(x, y, k);
                }
            }
        }
        ImageRows rows;
        // mPixels addresses the top picture row, not the lowest address. For "rgba bottom-up" the
        // step is 24, so it points 48 bytes in and the stride of -24 walks back through bytes 24
        // and 0.
        rows.mPixels = memory.data() + (c.bottomUp ? (c.height - 1) * step : 0);
        rows.mWidth = c.width;
        rows.mHeight = c.height;
        rows.mStride = c.bottomUp ? -step : step;
        rows.mChannels = c.channels;

        // Every case reuses this path, so a write must also replace the file left by the case
        // before it.
        const std::string path = file("round.png");
        std::string error;
        ASSERT_TRUE(mImages.writePng(path, rows, error)) << error;
        Image image;
        ASSERT_TRUE(mImages.readPng(path, image, error)) << error;
        EXPECT_EQ(image.mWidth, c.width);
        EXPECT_EQ(image.mHeight, c.height);
        // Fatal on a mismatch, since comparing the bytes below says little once the channel counts
        // differ.
        ASSERT_EQ(image.mChannels, c.channels);
        // Built in picture order with no gaps, so the 72 padded bytes of "rgb padded rows" must
        // come back as 5 * 4 * 3 = 60.
        std::vector<std::uint8_t> expected;
        for (std::int32_t y = 0; y < c.height; ++y) {
            for (std::int32_t x = 0; x < c.width; ++x) {
                for (std::int32_t k = 0; k < c.channels; ++k) {
                    expected.push_back(pattern(x, y, k));
                }
            }
        }
        EXPECT_EQ(image.mPixels, expected);
    }
}

// Decoding settles on 8-bit samples in three or four channels. Grey is repeated into red, green
// and blue, palette indexes are replaced by their colours, and 16-bit channels are reduced to 8.
TEST_F(PngImages, OtherColourTypesArriveAsRgbOrRgba) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> png;
        std::int32_t width, height, channels;
        std::vector<std::uint8_t> pixels;
    };
    // The two palette cases differ in their channel count: a transparent entry brings a fourth
    // channel, with alpha 255 for the opaque pixels. The transparent pixel keeps its colour, 255,
    // 255, 255 with alpha 0, so colour must not be multiplied by alpha.
    const Case cases[] = {
        {"grey", bytesOf(testing::kGrey2x2), 2, 2, 3, {0, 0, 0, 255, 255, 255, 128, 128, 128, 64, 64, 64}},
        {"palette", bytesOf(testing::kPalette2x2), 2, 2, 3, {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255}},
        {"palette with a transparent entry",
         bytesOf(testing::kPaletteAlpha2x2),
         2,
         2,
         4,
         {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 0}},
        {"16 bits a channel", bytesOf(testing::kRgb16Bit2x1), 2, 1, 3, {10, 20, 30, 200, 100, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image image;
        std::string error;
        ASSERT_TRUE(mImages.decodePng(c.png, image, error)) << error;
        EXPECT_EQ(image.mWidth, c.width);
        EXPECT_EQ(image.mHeight, c.height);
        EXPECT_EQ(image.mChannels, c.channels);
        EXPECT_EQ(image.mPixels, c.pixels);
    }
}

// Sets the big-endian word at `at` and the CRC of the chunk starting at
// `chunk` (its length field), so only what the case means is wrong.
void putWord(std::vector<std::uint8_t>& png, std::size_t at, std::uint32_t value) {
    // The shifts run 24, 16, 8, 0, putting the most significant byte first: 0x80000000 is stored
    // as 80 00 00 00. No checksum is touched here, and the four bytes from `at` must lie inside
    // the vector, as the indexing is unchecked.
    for (int i = 0; i < 4; ++i) {
        png[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
    }
}
// The CRC-32 that PNG chunks carry, worked out bit by bit: the register starts with all bits set
// and is inverted at the end. Zero bytes of input give 0.
std::uint32_t crc32(const std::uint8_t* data, std::size_t size) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) {
            // 0 - 1 wraps to all ones and 0 - 0 stays zero, so the mask applies the polynomial
            // exactly when the bit shifted out is 1, without a branch.
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}
// Returns the sample with other dimensions in its header and a matching checksum, so a decoder has
// to object to the dimensions themselves. The pixel data still belongs to the 4x4 image.
std::vector<std::uint8_t> withHeaderExtents(std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> png = bytesOf(testing::kRgb4x4);
    putWord(png, 16, width);
    putWord(png, 20, height);
    // Must follow both extents, because the checksum covers them. The type starts at byte 12 and
    // takes 4 bytes, the data takes 13, so 17 bytes end at 28 and the CRC sits at 29.
    putWord(png, 29, crc32(png.data() + 12, 17)); // IHDR's type and data
    return png;
}

TEST_F(PngImages, BrokenBytesFailWithAReasonAndLeaveTheImageAlone) {
    const std::vector<std::uint8_t> good = bytesOf(testing::kRgb4x4);
    {
        Image image;
        std::string error;
        ASSERT_TRUE(mImages.decodePng(good, image, error)) << "the sample itself must decode: " << error;
        // 4 * 4 pixels of 3 bytes. This is fatal on failure, which keeps the indexes below inside
        // the vector.
        ASSERT_EQ(image.mPixels.size(), 48u);
        // Row 2 starts at pixel 8 and column 3 makes it pixel 11, so red is byte 33 and green byte
        // 34.
        EXPECT_EQ(image.mPixels[3 * (4 * 2 + 3)], 180); // (3, 2): red 60 x
        EXPECT_EQ(image.mPixels[3 * (4 * 2 + 3) + 1], 120);
    }
    // Each call starts from a fresh copy of the intact sample and changes its lowest bit at one
    // offset; at() throws if the offset lies outside.
    auto flipped = [&good](std::size_t at) {
        std::vector<std::uint8_t> png = good;
        png.at(at) ^= 0x01;
        return png;
    };
    // Keeps the first size bytes. The size must not exceed the sample's, since the iterator
    // arithmetic is unchecked.
    auto cut = [&good](std::size_t size) { return std::vector<std::uint8_t>(good.begin(), good.begin() + size); };
    // A chunk (an empty tEXt-like "abCD") ahead of IHDR, and IHDR claiming 14 bytes.
    std::vector<std::uint8_t> beforeHeader = cut(8);
    const std::uint8_t early[] = {0, 0, 0, 0, 'a', 'b', 'C', 'D', 0, 0, 0, 0};
    // The twelve bytes, a length, a type and a CRC of four each, go in after the 8-byte signature,
    // which moves IHDR from byte 8 to byte 20.
    beforeHeader.insert(beforeHeader.end(), early, early + sizeof early);
    beforeHeader.insert(beforeHeader.end(), good.begin() + 8, good.end());
    std::vector<std::uint8_t> longHeader = good;
    // Byte 11 is the low byte of the big-endian length at 8 to 11, which is 13 in a valid IHDR.
    longHeader.at(11) = 14;
    struct Case {
        const char* name;
        std::vector<std::uint8_t> png;
    };
    // The offsets follow the sample's layout. Byte 30 lies in the IHDR CRC at 29 to 32, and byte
    // 19 is the low byte of the width, turning 4 into 5. The last 12 bytes are IEND, so size - 13
    // is the final byte of the IDAT CRC. Byte 50 falls inside the IDAT chunk, which starts at 33.
    const Case cases[] = {
        {"no bytes", {}},
        {"not a PNG", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"signature only", cut(8)},
        {"cut inside IHDR", cut(20)},
        {"cut inside IDAT", cut(50)},
        {"IHDR CRC wrong", flipped(30)},
        {"IHDR data changed under its CRC", flipped(19)},
        {"IDAT CRC wrong", flipped(good.size() - 13)},
        {"zero width", withHeaderExtents(0, 4)},
        {"width beyond the PNG maximum", withHeaderExtents(0x80000000u, 4)},
        {"a chunk before IHDR", beforeHeader},
        {"IHDR of the wrong length", longHeader},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image image;
        // Marker values that no case would produce: if a decoder stored anything before it found
        // the fault, the checks after the call would see them changed.
        image.mWidth = 99;
        image.mPixels = {1, 2, 3};
        std::string error;
        EXPECT_FALSE(mImages.decodePng(c.png, image, error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(image.mWidth, 99);
        EXPECT_EQ(image.mPixels, (std::vector<std::uint8_t>{1, 2, 3}));
    }
}

// The extents come from the header alone, so the exact messages below show that the limits are
// checked before the pixel data, which does not match these sizes, is blamed.
TEST_F(PngImages, DeclaredExtentsBeyondTheLimitsFailBeforeDecoding) {
    struct Case {
        const char* name;
        std::uint32_t width, height;
        ImageLimits limits;
        std::string error;
    };
    // Limits are given as pixels a side, then bytes. The side is checked first: 100000x100000
    // breaks both defaults, yet the message names the side. The 4x4 sample decodes to 48 bytes but
    // is refused at 63 and accepted at 64, which fits a budget of four bytes a pixel whatever the
    // channel count.
    const Case cases[] = {
        {"a side beyond the default", 100000, 100000, {},
         "image of 100000x100000 exceeds the limit of 16384 pixels a side"},
        {"bytes beyond the default", 16384, 16384, {},
         "image of 16384x16384 exceeds the limit of 268435456 bytes"},
        {"a side beyond a small limit", 4, 4, {3, 1000}, "image of 4x4 exceeds the limit of 3 pixels a side"},
        {"bytes beyond a small limit", 4, 4, {16, 63}, "image of 4x4 exceeds the limit of 63 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image image;
        std::string error;
        EXPECT_FALSE(mImages.decodePng(withHeaderExtents(c.width, c.height), image, error, c.limits));
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(image.mPixels.empty());
    }
    // At the limit exactly, the sample decodes.
    Image image;
    std::string error;
    EXPECT_TRUE(mImages.decodePng(bytesOf(testing::kRgb4x4), image, error, {4, 64})) << error;
}

TEST_F(PngImages, FileErrorsNameThePath) {
    Image image;
    std::string error;
    const std::string missing = file("missing.png");
    EXPECT_FALSE(mImages.readPng(missing, image, error));
    EXPECT_EQ(error, "Unable to read PNG file '" + missing + "': No such file or directory");

    const std::string broken = file("broken.png");
    // Forty bytes stop within the IDAT chunk. The temporary stream closes at the end of the
    // statement, so the data is on disk before it is read back.
    std::ofstream(broken, std::ios::binary).write(reinterpret_cast<const char*>(testing::kRgb4x4), 40);
    EXPECT_FALSE(mImages.readPng(broken, image, error));
    // rfind with position 0 tests for a prefix. The rest is the codec's own wording, which depends
    // on the backend, so the next check asks just that some text follows.
    EXPECT_EQ(error.rfind("Unable to read PNG file '" + broken + "': ", 0), 0u) << error;
    EXPECT_GT(error.size(), ("Unable to read PNG file '" + broken + "': ").size()) << "the codec's reason is missing";

    // A file far larger than the pixels the limits allow is not read whole:
    // 2 x 64 bytes + 1 MiB here.
    const std::string padded = file("padded.png");
    {
        std::ofstream out(padded, std::ios::binary);
        out.write(reinterpret_cast<const char*>(testing::kRgb4x4), sizeof testing::kRgb4x4);
        // The zeros alone equal the allowance, 128 + 1048576 = 1048704 bytes, so the sample in
        // front of them pushes the file over it.
        out << std::string((1u << 20) + 128, '\0');
    }
    EXPECT_FALSE(mImages.readPng(padded, image, error, {16, 64}));
    EXPECT_EQ(error, "Unable to read PNG file '" + padded + "': larger than 1048704 bytes");

    const std::uint8_t pixel[4] = {1, 2, 3, 4};
    const std::string unwritable = file("no-such-folder/out.png");
    EXPECT_FALSE(mImages.writePng(unwritable, {pixel, 1, 1, 4, 4}, error));
    EXPECT_EQ(error, "Unable to write PNG file '" + unwritable + "': No such file or directory");
    EXPECT_FALSE(std::filesystem::exists(unwritable));
}

// Bad row descriptions must be refused the same way in memory and on disk, with the path added to
// the message in the second case.
TEST_F(PngImages, RowsThatCannotBeEncodedAreRefused) {
    const std::uint8_t pixels[64] = {};
    struct Case {
        const char* name;
        ImageRows rows;
        std::string error;
    };
    // ImageRows is filled in the order pixels, width, height, stride, channels. Each case breaks
    // one rule: the two-channel rows have a correct stride of 2 * 2 = 4. A negative stride is
    // judged by its size, so -5 is too short for 2 * 3 = 6 bytes.
    const Case cases[] = {
        {"no pixels", {nullptr, 2, 2, 8, 4}, "no pixels"},
        {"no width", {pixels, 0, 2, 8, 4}, "empty image (0x2)"},
        {"negative height", {pixels, 2, -1, 8, 4}, "empty image (2x-1)"},
        {"two channels", {pixels, 2, 2, 4, 2}, "unsupported channel count 2"},
        {"stride shorter than a row", {pixels, 2, 2, 7, 4}, "row stride 7 is shorter than a row of 8 bytes"},
        {"negative stride shorter than a row", {pixels, 2, 2, -5, 3}, "row stride -5 is shorter than a row of 6 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> png;
        std::string error;
        EXPECT_FALSE(mImages.encodePng(c.rows, png, error));
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(png.empty());
        const std::string path = file("refused.png");
        EXPECT_FALSE(mImages.writePng(path, c.rows, error));
        EXPECT_EQ(error, "Unable to write PNG file '" + path + "': " + c.error);
        // A refusal must leave no empty or partial file behind.
        EXPECT_FALSE(std::filesystem::exists(path));
    }
}

} // namespace
} // namespace norvo

namespace norvo {
namespace {

// checkPngChunks walks the chunks and returns the first problem as text, or an empty string for an
// intact file.
TEST(PngChunkCheck, FindsTheFirstBrokenChunk) {
    const std::vector<std::uint8_t> good = bytesOf(testing::kRgb4x4);
    // An IEND chunk has no data, so it takes 12 bytes: length, type and CRC.
    const std::size_t iend = good.size() - 12;
    std::vector<std::uint8_t> idatCrc = good;
    idatCrc.at(iend - 1) ^= 0x80;
    std::vector<std::uint8_t> ihdrData = good;
    ihdrData.at(17) ^= 0x01;
    std::vector<std::uint8_t> longLength = good;
    // IDAT starts at 33, after 8 bytes of signature and 4 + 4 + 13 + 4 of IHDR; adding 3 reaches
    // the low byte of its length.
    longLength.at(33 + 3) = 0xFF; // IDAT claims more bytes than follow
    struct Case {
        const char* name;
        std::vector<std::uint8_t> png;
        std::string error;
    };
    // The two shortened files get different messages: without IEND the data ends cleanly between
    // chunks, while byte 50 lies inside the chunk begun at 33.
    const Case cases[] = {
        {"intact", good, ""},
        {"not a PNG", {'P', 'N', 'G'}, "not a PNG file"},
        {"IHDR data changed", ihdrData, "IHDR: CRC error"},
        {"IDAT CRC changed", idatCrc, "IDAT: CRC error"},
        {"a length past the end", longLength, "chunk at byte 33 runs past the end"},
        {"no IEND", std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(iend)),
         "cut off before IEND"},
        {"cut inside a chunk", std::vector<std::uint8_t>(good.begin(), good.begin() + 50),
         "chunk at byte 33 runs past the end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Images::checkPngChunks(c.png), c.error);
    }
}

} // namespace
} // namespace norvo

namespace norvo {
namespace {

TEST(PngHeaderCheck, NeedsTheSignatureAndAWholeIhdrWithinTheLimits) {
    const std::vector<std::uint8_t> good = bytesOf(testing::kRgb4x4);
    std::vector<std::uint8_t> renamed = good;
    // Byte 12 is the first letter of the chunk type, so IHDR becomes XHDR.
    renamed.at(12) = 'X';
    struct Case {
        const char* name;
        std::vector<std::uint8_t> png;
        std::string error;
    };
    // The height occupies bytes 20 to 23, so a file of 23 bytes is one short of having it. In the
    // last case 5x4 also exceeds 64 bytes at four a pixel, but the side is reported first.
    const Case cases[] = {
        {"intact", good, ""},
        {"no bytes", {}, "not a PNG file"},
        {"another signature", {'G', 'I', 'F', '8', '9', 'a', 0, 0}, "not a PNG file"},
        {"signature only", std::vector<std::uint8_t>(good.begin(), good.begin() + 8), "no IHDR chunk at the start"},
        {"IHDR cut before its height",
         std::vector<std::uint8_t>(good.begin(), good.begin() + 23), "no IHDR chunk at the start"},
        {"another first chunk", renamed, "no IHDR chunk at the start"},
        {"beyond the limits", withHeaderExtents(5, 4), "image of 5x4 exceeds the limit of 4 pixels a side"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Images::checkPngHeader(c.png, {4, 64}), c.error);
    }
}

} // namespace
} // namespace norvo
