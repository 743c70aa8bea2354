#pragma once
// PNG images: decoding bytes or a file into 8-bit RGB or RGBA rows, and
// writing rows to a PNG file. Each backend hands the format to the system's
// codec (Windows Imaging Component, libpng); tests substitute
// tests/fakes/FakeImages.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace norvo::os {

// A decoded image: mHeight rows of mWidth pixels, the top row first, rows
// tightly packed (mWidth x mChannels bytes), red first.
struct Image {
    std::int32_t mWidth = 0;
    std::int32_t mHeight = 0;
    // 3 (RGB) or 4 (RGBA, not premultiplied).
    std::int32_t mChannels = 0;
    std::vector<std::uint8_t> mPixels;

    std::size_t rowSize() const { return static_cast<std::size_t>(mWidth) * static_cast<std::size_t>(mChannels); }
};

// What a decoder may allocate for one image: a file declaring more fails on
// its header, before the codec or this layer takes pixel memory. Pixels
// count 4 bytes each whatever the file holds. The defaults allow a
// 16384-pixel side and 256 MiB (8192 x 8192).
struct ImageLimits {
    std::uint32_t mMaxSide = 16384;
    std::uint64_t mMaxBytes = 256ull << 20;

    // The reason a width x height image is refused, or empty when it fits.
    std::string check(std::uint64_t width, std::uint64_t height) const;
};

// Rows to encode: mHeight rows of mWidth pixels of mChannels (3 RGB, 4 RGBA)
// bytes each. mPixels points at the top row; the next row down starts
// mStride bytes further (negative for bottom-up memory such as a frame
// buffer read back from OpenGL).
struct ImageRows {
    const std::uint8_t* mPixels = nullptr;
    std::int32_t mWidth = 0;
    std::int32_t mHeight = 0;
    std::int64_t mStride = 0;
    std::int32_t mChannels = 4;
};

class Images {
public:
    virtual ~Images() = default;

    // Decodes PNG bytes. RGBA when the file has any transparency (an alpha
    // channel or a transparent colour), RGB otherwise; palette, grey and
    // 16-bit files are converted. False with the codec's reason in error.
    virtual bool decodePng(std::span<const std::uint8_t> bytes, Image& image, std::string& error,
                           const ImageLimits& limits = {}) = 0;
    // Encodes rows as a PNG file's bytes. False with the reason in error.
    virtual bool encodePng(const ImageRows& rows, std::vector<std::uint8_t>& png, std::string& error) = 0;

    // Reads and decodes a file; errors name the path:
    // "Unable to read PNG file '<path>': <reason>". A file larger than
    // twice the limits' bytes plus 1 MiB is refused before it is read whole.
    virtual bool readPng(const std::string& path, Image& image, std::string& error, const ImageLimits& limits = {});
    // Encodes and writes a file, replacing it; errors name the path:
    // "Unable to write PNG file '<path>': <reason>".
    virtual bool writePng(const std::string& path, const ImageRows& rows, std::string& error);

    // The build's backend.
    static Images& instance();

    // The reason rows cannot be encoded (null pixels, a non-positive
    // extent, channels other than 3 or 4, a stride shorter than a row), or
    // empty. Backends check it before they touch the pixels.
    static std::string checkRows(const ImageRows& rows);
    // The reason the bytes do not start like a PNG (signature, then a
    // 13-byte IHDR) or declare extents beyond the limits; empty otherwise.
    // Backends check it before the codec runs, since some codecs allocate
    // the whole image as they open it.
    static std::string checkPngHeader(std::span<const std::uint8_t> bytes, const ImageLimits& limits);
    // The reason a PNG's chunk sequence cannot be decoded, or empty. A
    // chunk running past the end, a file cut off inside a chunk or before
    // any image data, and a critical chunk (IHDR, PLTE, IDAT, IEND) whose
    // CRC does not match are refused. Two kinds of damage are repaired
    // instead, so that every codec sees the same well-formed file: an
    // ancillary chunk with a wrong CRC is left out, and a file that ends
    // after whole chunks without IEND gets one. repaired is then the file
    // to decode; it stays empty when the bytes are fine as they are.
    static std::string checkPngChunks(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& repaired);
    static std::string checkPngChunks(std::span<const std::uint8_t> bytes);
    // What every backend runs before its codec: checkPngHeader, then
    // checkPngChunks; on success bytes is pointed at the repaired copy when
    // there is one.
    static std::string checkPng(std::span<const std::uint8_t>& bytes, std::vector<std::uint8_t>& repaired,
                                const ImageLimits& limits);
    // The rows copied top row first with no padding between rows.
    static std::vector<std::uint8_t> packRows(const ImageRows& rows);
};

} // namespace norvo::os
