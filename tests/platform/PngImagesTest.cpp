// The build's PNG backend (libpng on Linux, Windows Imaging Component on
// Windows and under Wine): round trips, conversions, broken files, limits.

#include "os/Files.h"
#include "os/Images.h"
#include "platform/FreshFolder.h"
#include "platform/PngSamples.h"

#include <gtest/gtest.h>

#include <cstring>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace norvo {
namespace {

using os::Image;
using os::ImageLimits;
using os::ImageRows;
using os::Images;

std::vector<std::uint8_t> bytesOf(const std::uint8_t* data, std::size_t size) {
    return std::vector<std::uint8_t>(data, data + size);
}
// Takes the length from the array's type, so the sample arrays can be passed without repeating
// their sizes.
template <std::size_t N>
std::vector<std::uint8_t> bytesOf(const std::uint8_t (&data)[N]) {
    return bytesOf(data, N);
}

// Pixel (x, y) channel c: distinct in every byte, alpha included.
std::uint8_t pattern(std::int32_t x, std::int32_t y, std::int32_t c) {
    // The sum wraps at 256. Pixel (0, 0) gives 5, 72, 139 and 206 for its four channels, so
    // swapped channels, rows or columns change the bytes; (16, 4) channel 3 is 602, stored as 90.
    return static_cast<std::uint8_t>(17 * x + 31 * y + 67 * c + 5);
}

// Gives each test an empty folder of its own. The folder is held in an optional so that it is
// created in SetUp(), where an assertion can stop the test, and removed with its contents by the
// reset in TearDown().
class PngImages : public ::testing::Test {
protected:
    void SetUp() override {
        mFresh.emplace("norvo-png");
        mFolder = mFresh->path();
        // FreshFolder reports a failure but leaves its path empty. Going on from there would turn
        // the tests' file names into relative ones and write into the working directory.
        ASSERT_FALSE(mFolder.empty());
    }
    void TearDown() override { mFresh.reset(); }
    // A name in the test's folder, in UTF-8.
    std::string file(const std::string& name) const { return testing::utf8Of(mFolder / testing::pathOf(name)); }

    // The names in the test's folder.
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(mFolder)) {
            found.push_back(testing::utf8Of(entry.path().filename()));
        }
        // Directory iteration has no defined order, so the names are sorted to be compared with a
        // fixed list.
        std::sort(found.begin(), found.end());
        return found;
    }
    static std::string contents(const std::string& path) {
        std::vector<std::uint8_t> bytes;
        std::string reason;
        // A failed read is recorded but does not stop the test; the text that comes back is then
        // compared like any other.
        EXPECT_TRUE(os::Files::instance().readFile(path, 1u << 20, bytes, reason)) << reason;
        return std::string(bytes.begin(), bytes.end());
    }
    static void put(const std::string& path, const std::string& bytes) {
        // The temporary stream closes at the end of the statement, so the bytes are in the file
        // when the function returns. Binary mode keeps Windows from translating line ends.
        std::ofstream(testing::pathOf(path), std::ios::binary) << bytes;
    }

    Images& mImages = Images::instance();
    std::optional<testing::FreshFolder> mFresh;
    std::filesystem::path mFolder;
};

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
        // The distance between two rows in memory, padding included: 5 pixels of 3 channels with 3
        // bytes of padding make 18.
        const std::int64_t step = std::int64_t{c.width} * c.channels + c.padding;
        // The padding keeps 0xEE, so an encoder that takes it for pixel data produces a picture
        // that differs from the expected one.
        std::vector<std::uint8_t> memory(static_cast<std::size_t>(step * c.height), 0xEE);
        for (std::int32_t y = 0; y < c.height; ++y) {
            const std::int32_t memoryRow = c.bottomUp ? c.height - 1 - y : y;
            for (std::int32_t x = 0; x < c.width; ++x) {
                for (std::int32_t k = 0; k < c.channels; ++k) {
                    memory[static_cast<std::size_t>(memoryRow * step + x * c.channels + k)] = pattern(x, y, k);
                }
            }
        }
        ImageRows rows;
        // mPixels points at the picture's top row, wherever that lies in memory. For the 6x3 RGBA
        // case stored bottom-up the step is 24, so the pointer starts 48 bytes in and the stride
        // of -24 walks back to the start of the buffer.
        rows.mPixels = memory.data() + (c.bottomUp ? (c.height - 1) * step : 0);
        rows.mWidth = c.width;
        rows.mHeight = c.height;
        rows.mStride = c.bottomUp ? -step : step;
        rows.mChannels = c.channels;

        const std::string path = file("round.png");
        std::string error;
        ASSERT_TRUE(mImages.writePng(path, rows, error)) << error;
        Image image;
        ASSERT_TRUE(mImages.readPng(path, image, error)) << error;
        EXPECT_EQ(image.mWidth, c.width);
        EXPECT_EQ(image.mHeight, c.height);
        ASSERT_EQ(image.mChannels, c.channels);
        // Whatever the layout going in, the image read back is packed: top row first, with no
        // padding between rows.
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

TEST_F(PngImages, OtherColourTypesArriveAsRgbOrRgba) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> png;
        std::int32_t width, height, channels;
        std::vector<std::uint8_t> pixels;
    };
    // Grey becomes three equal channels and a palette index becomes its colour. A fourth channel
    // appears when the palette has a transparent entry: the last pixel is then white with alpha 0,
    // keeping its colour. Channels of 16 bits come back as 8.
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
    // Stores the most significant byte first, as PNG does. Just these four bytes change, so a
    // caller that alters data covered by a CRC stores the new CRC with a second call.
    for (int i = 0; i < 4; ++i) {
        png[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
    }
}
std::uint32_t crc32(const std::uint8_t* data, std::size_t size) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) {
            // 0 minus the low bit is all ones when the bit is set and zero otherwise, so the
            // polynomial is applied without a branch. This is the bitwise form of the CRC-32 that
            // PNG chunks use.
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}
// Claims another size for the 4x4 sample while its pixel data stays as it is. In the file, the
// signature takes bytes 0 to 7, the IHDR length 8 to 11, the type 12 to 15, the width 16 to 19 and
// the height 20 to 23. The CRC at 29 covers the 17 bytes from 12 on and is computed last, so that
// the size is refused for itself and not for a CRC error.
std::vector<std::uint8_t> withHeaderExtents(std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> png = bytesOf(testing::kRgb4x4);
    putWord(png, 16, width);
    putWord(png, 20, height);
    putWord(png, 29, crc32(png.data() + 12, 17)); // IHDR's type and data
    return png;
}

TEST_F(PngImages, BrokenBytesFailWithAReasonAndLeaveTheImageAlone) {
    const std::vector<std::uint8_t> good = bytesOf(testing::kRgb4x4);
    {
        Image image;
        std::string error;
        ASSERT_TRUE(mImages.decodePng(good, image, error)) << "the sample itself must decode: " << error;
        ASSERT_EQ(image.mPixels.size(), 48u);
        // Row 2, column 3 of a picture 4 pixels wide is pixel 11, so its red byte is at 33 and the
        // byte checked next is its green one.
        EXPECT_EQ(image.mPixels[3 * (4 * 2 + 3)], 180); // (3, 2): red 60 x
        EXPECT_EQ(image.mPixels[3 * (4 * 2 + 3) + 1], 120);
    }
    auto flipped = [&good](std::size_t at) {
        std::vector<std::uint8_t> png = good;
        png.at(at) ^= 0x01;
        return png;
    };
    auto cut = [&good](std::size_t size) { return std::vector<std::uint8_t>(good.begin(), good.begin() + size); };
    // A chunk (an empty tEXt-like "abCD") ahead of IHDR, and IHDR claiming 14 bytes.
    std::vector<std::uint8_t> beforeHeader = cut(8);
    const std::uint8_t early[] = {0, 0, 0, 0, 'a', 'b', 'C', 'D', 0, 0, 0, 0};
    // The extra chunk goes between the signature and IHDR, which moves IHDR from byte 8 to byte
    // 20.
    beforeHeader.insert(beforeHeader.end(), early, early + sizeof early);
    beforeHeader.insert(beforeHeader.end(), good.begin() + 8, good.end());
    std::vector<std::uint8_t> longHeader = good;
    // Byte 11 is the low byte of IHDR's length, which is 13 in a valid file.
    longHeader.at(11) = 14;
    struct Case {
        const char* name;
        std::vector<std::uint8_t> png;
    };
    // The offsets pick one field each: byte 30 is inside IHDR's CRC, byte 19 is the low byte of
    // the width, and the 13th byte from the end is the last of IDAT's CRC, just ahead of the
    // 12-byte IEND. The two size cases have a matching CRC, so it is the extent that makes them
    // fail.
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
        // The image starts with recognisable values, because a decoder that fails part way must
        // not have touched the caller's size or pixels.
        image.mWidth = 99;
        image.mPixels = {1, 2, 3};
        std::string error;
        EXPECT_FALSE(mImages.decodePng(c.png, image, error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(image.mWidth, 99);
        EXPECT_EQ(image.mPixels, (std::vector<std::uint8_t>{1, 2, 3}));
    }
}

TEST_F(PngImages, DeclaredExtentsBeyondTheLimitsFailBeforeDecoding) {
    struct Case {
        const char* name;
        std::uint32_t width, height;
        ImageLimits limits;
        std::string error;
    };
    // The byte limit counts four bytes a pixel even for an RGB file: 4x4 gives 64, which exceeds
    // 63 although the RGB pixels take 48. A picture of 16384x16384 is just within the side limit
    // but needs 1 GiB by that count, against 256 MiB allowed.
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
        // The file holds pixel data for 4x4 only, so the exact message also shows that the
        // declared size was judged before that data was decoded.
        EXPECT_FALSE(mImages.decodePng(withHeaderExtents(c.width, c.height), image, error, c.limits));
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(image.mPixels.empty());
    }
    // At the limit exactly, the sample decodes.
    Image image;
    std::string error;
    // A side of 4 and 4 * 4 * 4 = 64 bytes meet both limits exactly; the limits are inclusive.
    EXPECT_TRUE(mImages.decodePng(bytesOf(testing::kRgb4x4), image, error, {4, 64})) << error;
}

TEST_F(PngImages, FileErrorsNameThePath) {
    Image image;
    std::string error;
    const std::string missing = file("missing.png");
    EXPECT_FALSE(mImages.readPng(missing, image, error));
    EXPECT_EQ(error, "Unable to read PNG file '" + missing + "': No such file or directory");

    const std::string broken = file("broken.png");
    // 40 bytes are the signature, the whole IHDR and 7 bytes of the next chunk, so the file opens
    // but cannot be decoded.
    std::ofstream(broken, std::ios::binary).write(reinterpret_cast<const char*>(testing::kRgb4x4), 40);
    EXPECT_FALSE(mImages.readPng(broken, image, error));
    // rfind() with position 0 tests whether the message starts with the prefix. The reason after
    // it is not compared word for word; the next check asks that there is one.
    EXPECT_EQ(error.rfind("Unable to read PNG file '" + broken + "': ", 0), 0u) << error;
    EXPECT_GT(error.size(), ("Unable to read PNG file '" + broken + "': ").size()) << "the codec's reason is missing";

    // A file far larger than the pixels the limits allow is not read whole:
    // 2 x 64 bytes + 1 MiB here.
    const std::string padded = file("padded.png");
    {
        std::ofstream out(padded, std::ios::binary);
        out.write(reinterpret_cast<const char*>(testing::kRgb4x4), sizeof testing::kRgb4x4);
        // The cap for limits of 64 bytes is 2 * 64 + 1048576 = 1048704. The zeros alone come to
        // exactly that, so the sample in front of them puts the file over it. The block closes the
        // stream, so the whole file is on disk before it is read.
        out << std::string((1u << 20) + 128, '\0');
    }
    EXPECT_FALSE(mImages.readPng(padded, image, error, {16, 64}));
    EXPECT_EQ(error, "Unable to read PNG file '" + padded + "': larger than 1048704 bytes");

    const std::uint8_t pixel[4] = {1, 2, 3, 4};
    const std::string unwritable = file("no-such-folder/out.png");
    // The parent folder does not exist, and writing must report that instead of creating it.
    EXPECT_FALSE(mImages.writePng(unwritable, {pixel, 1, 1, 4, 4}, error));
    EXPECT_EQ(error, "Unable to write PNG file '" + unwritable + "': No such file or directory");
    EXPECT_FALSE(std::filesystem::exists(unwritable));
}

TEST_F(PngImages, RowsThatCannotBeEncodedAreRefused) {
    const std::uint8_t pixels[64] = {};
    struct Case {
        const char* name;
        ImageRows rows;
        std::string error;
    };
    // The rows are given as pixels, width, height, stride and channels. A stride is compared by
    // its magnitude: two RGBA pixels need 8 bytes, so 7 is too short, and two RGB pixels need 6,
    // so -5 is too short as well.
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
        // Writing refuses the same rows for the same reason, with the path put in front, and does
        // so before a file appears.
        EXPECT_FALSE(mImages.writePng(path, c.rows, error));
        EXPECT_EQ(error, "Unable to write PNG file '" + path + "': " + c.error);
        EXPECT_FALSE(std::filesystem::exists(path));
    }
}

// Writing goes to a new file beside the target, renamed over it once
// complete: a write that fails at any step leaves the old file's bytes and
// no other file.
TEST_F(PngImages, AFailedWriteLeavesTheOldFileAndNothingElse) {
    const std::uint8_t pixels[16 * 16 * 4] = {};
    const ImageRows rows{pixels, 16, 16, 16 * 4, 4};
    const std::string target = file("picture.png");
    const std::string old = "the picture that was here before";
    put(target, old);
    std::string error;

    // The encoder refuses the rows: the file is never touched.
    EXPECT_FALSE(mImages.writePng(target, {nullptr, 16, 16, 64, 4}, error));
    EXPECT_EQ(error, "Unable to write PNG file '" + target + "': no pixels");
    EXPECT_EQ(contents(target), old);
    // Comparing the whole folder listing, not just the target, is what reveals a temporary file
    // left behind. The same check follows every failed write below.
    EXPECT_EQ(names(), (std::vector<std::string>{"picture.png"}));

    // A folder is not replaced.
    const std::string folder = file("folder.png");
    ASSERT_TRUE(os::Files::instance().makeFolder(folder, error)) << error;
    EXPECT_FALSE(mImages.writePng(folder, rows, error));
    EXPECT_EQ(error.rfind("Unable to write PNG file '" + folder + "': ", 0), 0u) << error;
    EXPECT_TRUE(std::filesystem::is_directory(testing::pathOf(folder)));
    EXPECT_EQ(names(), (std::vector<std::string>{"folder.png", "picture.png"}));

#if defined(_WIN32)
    // The rename fails while another program holds the file open without
    // letting it be deleted.
    const std::wstring wide = testing::pathOf(target).wstring();
    // Sharing for reading and writing but not for deletion makes Windows refuse to replace the
    // file while the handle is open.
    const HANDLE held = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    // The result is kept and judged further down, so that the handle is closed before a check
    // could end the test.
    const bool wrote = mImages.writePng(target, rows, error);
    CloseHandle(held);
#else
    // The disk fills up in the middle: writes past 40 bytes fail (the PNG
    // is about 100).
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    // Copying the old limits keeps the hard limit. Lowering the soft one alone can be undone later
    // without special rights.
    rlimit small = before;
    small.rlim_cur = 40;
    // Going past the file size limit raises SIGXFSZ, which ends the process by default. With the
    // signal ignored, the write returns an error that the code under test can report.
    const auto signal = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool wrote = mImages.writePng(target, rows, error);
    // The limit and the signal handler belong to the whole process, so both are put back before
    // the checks, whose own output may go to a file.
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, signal);
    EXPECT_EQ(error, "Unable to write PNG file '" + target + "': File too large");
#endif
    EXPECT_FALSE(wrote);
    EXPECT_EQ(contents(target), old);
    EXPECT_EQ(names(), (std::vector<std::string>{"folder.png", "picture.png"}));

    // Once nothing stands in the way, the same write replaces the file.
    ASSERT_TRUE(mImages.writePng(target, rows, error)) << error;
    Image image;
    ASSERT_TRUE(mImages.readPng(target, image, error)) << error;
    EXPECT_EQ(image.mWidth, 16);
    EXPECT_EQ(names(), (std::vector<std::string>{"folder.png", "picture.png"}));
}

// Names beyond ASCII reach the system intact, also on Windows (where they go
// to the system in UTF-16).
TEST_F(PngImages, NamesBeyondAsciiAreWrittenAndReadAsGiven) {
    const std::uint8_t pixel[3] = {10, 20, 30};
    // The names are spelled as UTF-8 bytes, with characters of two, three and four bytes, so the
    // test does not depend on the compiler's source encoding.
    const char* const names[] = {"\xC3\xA4.png", "\xE5\x9C\xBA\xE9\x9D\xA2.png", "\xF0\x9F\x8E\xA8.png"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const std::string path = file(name);
        std::string error;
        ASSERT_TRUE(mImages.writePng(path, {pixel, 1, 1, 3, 3}, error)) << error;
        // The standard library and the OS layer must both find the file. A name garbled the same
        // way on writing and reading would still survive the round trip but fail here.
        EXPECT_TRUE(std::filesystem::is_regular_file(testing::pathOf(path)));
        EXPECT_TRUE(os::Files::instance().isRegularFile(path));
        Image image;
        ASSERT_TRUE(mImages.readPng(path, image, error)) << error;
        EXPECT_EQ(image.mPixels, (std::vector<std::uint8_t>{10, 20, 30}));
    }
    std::vector<std::string> expected(std::begin(names), std::end(names));
    std::sort(expected.begin(), expected.end());
    // The local array hides the fixture's method of the same name, hence this->. Both lists are
    // sorted the same way before they are compared.
    EXPECT_EQ(this->names(), expected);
}

#if !defined(_WIN32)
// What a replacement keeps of what it replaces: the permissions, a symbolic
// link (the file it names is replaced), and a name that is not a file at
// all (a pipe here), which is written in place and never removed.
TEST_F(PngImages, AReplacementKeepsPermissionsLinksAndDevices) {
    const std::uint8_t pixel[3] = {1, 2, 3};
    const ImageRows rows{pixel, 1, 1, 3, 3};
    std::string error;

    const std::string privateFile = file("private.png");
    put(privateFile, "old");
    // The mode differs from the 0644 that a new file gets under the common umask of 022, so
    // permissions that were not carried over would show.
    ASSERT_EQ(::chmod(privateFile.c_str(), 0640), 0);
    ASSERT_TRUE(mImages.writePng(privateFile, rows, error)) << error;
    struct stat status {};
    ASSERT_EQ(::stat(privateFile.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u);

    const std::string linked = file("linked.png");
    const std::string link = file("link.png");
    put(linked, "old");
    // The link's target is relative and is resolved from the link's own folder.
    ASSERT_EQ(::symlink("linked.png", link.c_str()), 0);
    ASSERT_TRUE(mImages.writePng(link, rows, error)) << error;
    // lstat() describes the link itself, where stat() would follow it and report the file. The
    // link must still be a link, while the new pixels are in the file it names.
    ASSERT_EQ(::lstat(link.c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
    Image image;
    ASSERT_TRUE(mImages.readPng(linked, image, error)) << error;
    EXPECT_EQ(image.mPixels, (std::vector<std::uint8_t>{1, 2, 3}));

    const std::string pipe = file("pipe.png");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // The reading end is opened first and without blocking, so that this open returns with no
    // writer present. With a reader in place the writer's open does not wait either; otherwise
    // this single thread would be stuck in writePng().
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ASSERT_TRUE(mImages.writePng(pipe, rows, error)) << error;
    std::vector<std::uint8_t> piped(4096);
    // The pipe keeps the written bytes after the writer has closed it. A PNG of one pixel fits
    // well within the 4096-byte buffer, which is then cut to what arrived so that no zeros trail
    // the file.
    const ssize_t got = ::read(reader, piped.data(), piped.size());
    ::close(reader);
    ASSERT_GT(got, 8);
    piped.resize(static_cast<std::size_t>(got));
    ASSERT_TRUE(mImages.decodePng(piped, image, error)) << error;
    EXPECT_EQ(image.mPixels, (std::vector<std::uint8_t>{1, 2, 3}));
    ASSERT_EQ(::lstat(pipe.c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    EXPECT_EQ(names(), (std::vector<std::string>{"link.png", "linked.png", "pipe.png", "private.png"}));
}

#endif

// Replacing by rename needs only the folder's permission; a file without
// write permission must still refuse, as it did when it was opened.
TEST_F(PngImages, AReadOnlyFileIsNotReplaced) {
    const std::uint8_t pixel[3] = {1, 2, 3};
    const std::string target = file("kept.png");
    put(target, "old");
#if defined(_WIN32)
    const std::wstring wide = testing::pathOf(target).wstring();
    ASSERT_TRUE(SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_READONLY));
#else
    // Permission bits do not hold back root, so the refusal cannot be provoked there and the test
    // is skipped.
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root may write any file; the permission cannot refuse";
    }
    ASSERT_EQ(::chmod(target.c_str(), 0444), 0);
#endif
    std::string error;
    EXPECT_FALSE(mImages.writePng(target, {pixel, 1, 1, 3, 3}, error));
    EXPECT_EQ(error, "Unable to write PNG file '" + target + "': Permission denied");
    EXPECT_EQ(contents(target), "old");
    EXPECT_EQ(names(), (std::vector<std::string>{"kept.png"}));
#if defined(_WIN32)
    SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL); // so that the folder can be removed
#endif
}

TEST(FilesJoin, PutsOneSeparatorBetweenFolderAndName) {
    const std::string sep(1, os::Files::separator());
    struct Case {
        const char* folder;
        const char* name;
        std::string joined;
    };
    // A folder that already ends in a separator gets no second one, and an empty folder adds
    // nothing. On Windows "C:" alone also stays without one, since "C:a.png" is relative to the
    // drive's current folder while "C:\\a.png" would name its root. Elsewhere a backslash is an
    // ordinary character in a name, so the separator is still added after it.
    const Case cases[] = {
        {"textures", "a.png", "textures" + sep + "a.png"},
        {"textures/", "a.png", "textures/a.png"},
        {"", "a.png", "a.png"},
        {"/", "a.png", "/a.png"},
#if defined(_WIN32)
        {"C:\\textures\\", "a.png", "C:\\textures\\a.png"},
        {"C:", "a.png", "C:a.png"},
        {"C:x", "a.png", "C:x\\a.png"},
#else
        {"back\\", "a.png", "back\\/a.png"},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + " + " + c.name);
        EXPECT_EQ(os::Files::join(c.folder, c.name), c.joined);
    }
}

} // namespace
} // namespace norvo

namespace norvo {
namespace {

// A whole chunk: length, type, data, CRC.
std::vector<std::uint8_t> chunk(const char (&type)[5], const std::string& data) {
    // Sized once and filled in place (GCC 12 at -O2 misreads the bounds of
    // growing inserts here).
    std::vector<std::uint8_t> bytes(12 + data.size(), 0);
    // The length counts the data alone, without the type and the CRC: 13 bytes of text make a
    // 25-byte chunk with the type at 4, the data at 8 and the CRC at 21.
    putWord(bytes, 0, static_cast<std::uint32_t>(data.size()));
    std::memcpy(bytes.data() + 4, type, 4);
    if (!data.empty()) {
        std::memcpy(bytes.data() + 8, data.data(), data.size());
    }
    // The CRC covers the type and the data but not the length, so it starts at byte 4 and runs
    // over four bytes more than the data.
    const std::uint32_t crc = crc32(bytes.data() + 4, data.size() + 4);
    putWord(bytes, bytes.size() - 4, crc);
    return bytes;
}
std::vector<std::uint8_t> withBadCrc(std::vector<std::uint8_t> chunkBytes) {
    // A xor with a non-zero value always changes the byte, so the CRC is sure to be wrong. The
    // chunk is taken by value and the caller's copy stays intact.
    chunkBytes.back() ^= 0x5A;
    return chunkBytes;
}
// png with bytes inserted at `at`.
std::vector<std::uint8_t> inserted(std::vector<std::uint8_t> png, std::size_t at,
                                   const std::vector<std::uint8_t>& bytes) {
    png.insert(png.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin(), bytes.end());
    return png;
}
std::vector<std::uint8_t> withoutEnd(std::vector<std::uint8_t> png) {
    // IEND carries no data and takes 12 bytes. The function drops the last 12 whatever they are,
    // so it must be given a file that ends with IEND.
    png.erase(png.end() - 12, png.end());
    return png;
}
constexpr std::size_t kAfterHeader = 33; // signature and IHDR

TEST(PngChunkCheck, RefusesBrokenCriticalChunksAndRepairsAncillaryDamage) {
    const std::vector<std::uint8_t> good = bytesOf(testing::kRgb4x4);
    const std::size_t iend = good.size() - 12;
    std::vector<std::uint8_t> idatCrc = good;
    // The byte just before IEND is the last of IDAT's CRC, so the image data itself stays
    // unchanged.
    idatCrc.at(iend - 1) ^= 0x80;
    std::vector<std::uint8_t> ihdrData = good;
    ihdrData.at(17) ^= 0x01;
    std::vector<std::uint8_t> iendCrc = good;
    iendCrc.back() ^= 0x01;
    std::vector<std::uint8_t> longLength = good;
    longLength.at(33 + 3) = 0xFF; // IDAT claims more bytes than follow
    // The explicit size of 13 keeps the zero byte between keyword and text, where a plain literal
    // would stop after "Comment".
    const std::vector<std::uint8_t> text = chunk("tEXt", std::string("Comment\0hello", 13));
    struct Case {
        const char* name;
        std::vector<std::uint8_t> png;
        std::string error;
        std::vector<std::uint8_t> repaired; // empty: decoded as they are
    };
    // A wrong CRC in a critical chunk (IHDR, IDAT, IEND) is an error, while a damaged ancillary
    // chunk is left out. A missing IEND is added back if image data is there, but a file that ends
    // after IHDR or inside a length field is refused. Both repairs give back exactly the good
    // file, and bytes after IEND need none.
    const Case cases[] = {
        {"intact", good, "", {}},
        {"an intact ancillary chunk", inserted(good, kAfterHeader, text), "", {}},
        {"not a PNG", {'P', 'N', 'G'}, "not a PNG file", {}},
        {"IHDR data changed", ihdrData, "IHDR: CRC error", {}},
        {"IDAT CRC changed", idatCrc, "IDAT: CRC error", {}},
        {"IEND CRC changed", iendCrc, "IEND: CRC error", {}},
        {"a length past the end", longLength, "chunk at byte 33 runs past the end", {}},
        {"cut inside a chunk", std::vector<std::uint8_t>(good.begin(), good.begin() + 50),
         "chunk at byte 33 runs past the end", {}},
        {"cut inside a chunk's length", std::vector<std::uint8_t>(good.begin(), good.begin() + 36),
         "cut off before IEND", {}},
        {"no image data and no IEND", std::vector<std::uint8_t>(good.begin(), good.begin() + 33),
         "cut off before IEND", {}},
        {"no IEND after the image data", withoutEnd(good), "", good},
        {"an ancillary chunk with a wrong CRC", inserted(good, kAfterHeader, withBadCrc(text)), "", good},
        {"both", withoutEnd(inserted(good, kAfterHeader, withBadCrc(text))), "", good},
        {"bytes after IEND", inserted(good, good.size(), {1, 2, 3}), "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The output starts with a byte in it, so the cases that need no repair also show that the
        // function empties it.
        std::vector<std::uint8_t> repaired = {7};
        EXPECT_EQ(Images::checkPngChunks(c.png, repaired), c.error);
        EXPECT_EQ(repaired, c.repaired);
        EXPECT_EQ(Images::checkPngChunks(c.png), c.error);
    }
}

// The same files give the same answer with libpng and with Windows Imaging
// Component: the chunk check runs before either codec.
TEST(PngDamage, DecodesOrFailsAlikeOnEverySystem) {
    const std::vector<std::uint8_t> rgb = bytesOf(testing::kRgb4x4);
    const std::vector<std::uint8_t> palette = bytesOf(testing::kPaletteAlpha2x2);
    const std::size_t iend = rgb.size() - 12;
    Image expectedRgb;
    std::string error;
    ASSERT_TRUE(Images::instance().decodePng(rgb, expectedRgb, error)) << error;
    Image expectedOpaque;
    ASSERT_TRUE(Images::instance().decodePng(bytesOf(testing::kPalette2x2), expectedOpaque, error)) << error;
    // The palette without transparency is what the damaged tRNS file must decode to: the same four
    // colours, but three channels in place of four.
    ASSERT_EQ(expectedOpaque.mChannels, 3);

    // The palette file's tRNS chunk (transparency, ancillary) with its CRC spoilt.
    std::vector<std::uint8_t> spoiltTrns = palette;
    // Signature and IHDR (33 bytes), PLTE (24), then tRNS with 4 data bytes.
    spoiltTrns.at(57 + 8 + 4) ^= 0x01;
    std::vector<std::uint8_t> spoiltPlte = palette;
    // The byte is the first one of PLTE's data, so the chunk's stored CRC no longer matches. PLTE
    // is critical, and unlike tRNS it cannot be left out.
    spoiltPlte.at(33 + 8) ^= 0x01; // the first palette entry
    std::vector<std::uint8_t> idatCrc = rgb;
    idatCrc.at(iend - 1) ^= 0x80;
    const std::vector<std::uint8_t> text = chunk("tEXt", std::string("Comment\0hello", 13));
    // The image data split over two IDAT chunks, and the file cut after the
    // first: whole chunks, but not the whole image.
    const std::size_t dataSize = iend - 12 - kAfterHeader;
    // The compressed data of the IDAT chunk, without its length, type and CRC. PNG joins the data
    // of consecutive IDAT chunks into one stream, so it can be split at any byte.
    const std::string data(rgb.begin() + kAfterHeader + 8, rgb.begin() + kAfterHeader + 8 + dataSize);
    std::vector<std::uint8_t> split(rgb.begin(), rgb.begin() + kAfterHeader);
    const std::vector<std::uint8_t> firstHalf = chunk("IDAT", data.substr(0, dataSize / 2));
    const std::vector<std::uint8_t> secondHalf = chunk("IDAT", data.substr(dataSize / 2));
    split.insert(split.end(), firstHalf.begin(), firstHalf.end());
    // The copy is taken before the second half is added. It holds whole chunks with correct CRCs,
    // so the chunk check lets it through as a file lacking IEND, and it is the codec that must
    // notice the missing pixels.
    std::vector<std::uint8_t> halfData = split;
    split.insert(split.end(), secondHalf.begin(), secondHalf.end());
    split.insert(split.end(), rgb.end() - 12, rgb.end());
    struct Case {
        const char* name;
        std::vector<std::uint8_t> png;
        const Image* decoded; // null: refused
        std::string error;    // the refusal's reason; empty: the codec's, worded by each system
    };
    const Case cases[] = {
        {"no IEND", withoutEnd(rgb), &expectedRgb, ""},
        {"a text chunk with a wrong CRC", inserted(rgb, kAfterHeader, withBadCrc(text)), &expectedRgb, ""},
        {"a text chunk with a wrong CRC and no IEND", withoutEnd(inserted(rgb, kAfterHeader, withBadCrc(text))),
         &expectedRgb, ""},
        {"tRNS with a wrong CRC is left out", spoiltTrns, &expectedOpaque, ""},
        {"PLTE with a wrong CRC", spoiltPlte, nullptr, "PLTE: CRC error"},
        {"IDAT with a wrong CRC", idatCrc, nullptr, "IDAT: CRC error"},
        {"no image data", std::vector<std::uint8_t>(rgb.begin(), rgb.begin() + 33), nullptr, "cut off before IEND"},
        {"cut inside IDAT", std::vector<std::uint8_t>(rgb.begin(), rgb.begin() + 50), nullptr,
         "chunk at byte 33 runs past the end"},
        {"image data in two IDAT chunks", split, &expectedRgb, ""},
        {"the first of two IDAT chunks, then no IEND", halfData, nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image image;
        // The reason is shared by all cases. A text left from an earlier one would satisfy the
        // last check even if the codec gave none.
        error.clear();
        const bool decoded = Images::instance().decodePng(c.png, image, error);
        // The outcome is asserted first, because the image is worth comparing only if the file was
        // decoded as expected.
        ASSERT_EQ(decoded, c.decoded != nullptr) << error;
        if (c.decoded != nullptr) {
            EXPECT_EQ(image.mWidth, c.decoded->mWidth);
            EXPECT_EQ(image.mHeight, c.decoded->mHeight);
            EXPECT_EQ(image.mChannels, c.decoded->mChannels);
            EXPECT_EQ(image.mPixels, c.decoded->mPixels);
        } else if (!c.error.empty()) {
            EXPECT_EQ(error, c.error);
        } else {
            EXPECT_NE(error, "") << "the codec gave no reason";
        }
    }
}

} // namespace
} // namespace norvo

namespace norvo {
namespace {

TEST(PngHeaderCheck, NeedsTheSignatureAndAWholeIhdrWithinTheLimits) {
    const std::vector<std::uint8_t> good = bytesOf(testing::kRgb4x4);
    std::vector<std::uint8_t> renamed = good;
    // Byte 12 is the first letter of the chunk type, which turns IHDR into another name while the
    // length before it stays valid.
    renamed.at(12) = 'X';
    struct Case {
        const char* name;
        std::vector<std::uint8_t> png;
        std::string error;
    };
    // The height ends at byte 23, so 23 bytes are one too few to read it. The case beyond the
    // limits is one pixel too wide for a side of 4.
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
        // The intact 4x4 sample meets these limits exactly, with a side of 4 and 64 bytes at four
        // bytes a pixel, and must pass with an empty text.
        EXPECT_EQ(Images::checkPngHeader(c.png, {4, 64}), c.error);
    }
}

} // namespace
} // namespace norvo
