/*
 * Answers questions about a pixel format from one constant table whose row number is the format's
 * value. The lookups go through pixelFormatInfo, which checks the range, and turn a null row into
 * a neutral answer: 0 bytes, "UNKNOWN" or not compressed. imageSize builds on bytesPerPixel, and
 * storageSize on isCompressed and imageSize, so a value outside the table ends as size 0 without a
 * check of its own.
 */
#include "texture/PixelFormat.h"

#include <array>

namespace norvo::texture {

namespace {

// The row count is written out and must grow with the rows. One row too many does not compile, and
// a missing one leaves a zeroed last row whose mFormat 0 fails the order check below.
constexpr std::array<PixelFormatInfo, 23> kFormats{{
    {BF_NONE, "BF_NONE", 0, false},
    {BF_RGB, "BF_RGB", 3, false},
    {BF_RGBA, "BF_RGBA", 4, false},
    {BF_DXT1, "BF_DXT1", 4, true},
    {4, "UNKNOWN", 0, false},
    {BF_DXT3, "BF_DXT3", 4, true},
    {BF_DXT4, "BF_DXT4", 0, true},
    {BF_DXT5, "BF_DXT5", 4, true},
    {BF_RGB_FP16, "BF_RGB_FP16", 6, false},
    {BF_RGBA_FP16, "BF_RGBA_FP16", 8, false},
    {BF_RGB_FP32, "BF_RGB_FP32", 12, false},
    {BF_RGBA_FP32, "BF_RGBA_FP32", 16, false},
    {BF_DEPTH16, "BF_DEPTH16", 2, false},
    {BF_DEPTH24, "BF_DEPTH24", 3, false},
    {BF_DEPTH24_STENCIL8, "BF_DEPTH24_STENCIL8", 4, false},
    {BF_LUMINANCE, "BF_LUMINANCE", 0, false},
    {BF_BGR, "BF_BGR", 3, false},
    {BF_ABGR, "BF_ABGR", 4, false},
    {BF_BGRA, "BF_BGRA", 4, false},
    {BF_PVRTC_RGB_2BPP, "BF_PVRTC_RGB_2BPP", 4, false},
    {BF_PVRTC_RGB_4BPP, "BF_PVRTC_RGB_4BPP", 4, false},
    {BF_PVRTC_RGBA_2BPP, "BF_PVRTC_RGBA_2BPP", 4, false},
    {BF_PVRTC_RGBA_4BPP, "BF_PVRTC_RGBA_4BPP", 4, false},
}};

// Row i must describe value i: the lookups index the table by value.
constexpr bool rowsInValueOrder() {
    for (std::size_t i = 0; i < kFormats.size(); ++i) {
        if (kFormats[i].mFormat != static_cast<std::int32_t>(i)) {
            return false;
        }
    }
    return true;
}
static_assert(rowsInValueOrder());

} // namespace

std::span<const PixelFormatInfo> pixelFormats() {
    return kFormats;
}

const PixelFormatInfo* pixelFormatInfo(std::int32_t format) {
    if (format < 0 || static_cast<std::size_t>(format) >= kFormats.size()) {
        return nullptr;
    }
    return &kFormats[static_cast<std::size_t>(format)];
}

std::int32_t bytesPerPixel(std::int32_t format) {
    const PixelFormatInfo* info = pixelFormatInfo(format);
    return info != nullptr ? info->mBytesPerPixel : 0;
}

const char* formatName(std::int32_t format) {
    const PixelFormatInfo* info = pixelFormatInfo(format);
    return info != nullptr ? info->mName : "UNKNOWN";
}

bool isCompressed(std::int32_t format) {
    const PixelFormatInfo* info = pixelFormatInfo(format);
    return info != nullptr && info->mCompressed;
}

std::uint64_t imageSize(std::int32_t format, std::int32_t width, std::int32_t height) {
    if (width <= 0 || height <= 0) {
        return 0;
    }
    // The extents' product fits (< 2^62); times 16 bytes it may not: saturate.
    const std::uint64_t pixels = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    const auto bpp = static_cast<std::uint64_t>(bytesPerPixel(format));
    // Dividing keeps the test itself from overflowing, and the test for 0 keeps the division
    // valid. The largest extents give (2^31 - 1)^2 pixels, which still fit at 4 bytes each but not
    // at 6 or more.
    if (bpp != 0 && pixels > UINT64_MAX / bpp) {
        return UINT64_MAX;
    }
    return pixels * bpp;
}

std::uint64_t storageSize(std::int32_t format, std::int32_t width, std::int32_t height) {
    // A 4x4 BF_DXT1 image counts 16 x 4 = 64 bytes in imageSize but 0 here.
    return isCompressed(format) ? 0 : imageSize(format, width, height);
}

} // namespace norvo::texture
