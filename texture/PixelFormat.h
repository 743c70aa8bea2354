#pragma once
// The engine's pixel formats. One table, indexed by value, answers every
// question about a format: its name, its bytes per pixel and whether a
// bitmap allocates storage for it. Add a format by adding a row.

#include <cstdint>
#include <span>

namespace norvo::texture {

enum BitmapFormat : std::int32_t {
    BF_NONE = 0,
    BF_RGB = 1,
    BF_RGBA = 2,
    BF_DXT1 = 3,
    // 4 has no name.
    BF_DXT3 = 5,
    BF_DXT4 = 6,
    BF_DXT5 = 7,
    BF_RGB_FP16 = 8,
    BF_RGBA_FP16 = 9,
    BF_RGB_FP32 = 10,
    BF_RGBA_FP32 = 11,
    BF_DEPTH16 = 12,
    BF_DEPTH24 = 13,
    BF_DEPTH24_STENCIL8 = 14,
    BF_LUMINANCE = 15,
    BF_BGR = 16,
    BF_ABGR = 17,
    BF_BGRA = 18,
    BF_PVRTC_RGB_2BPP = 19,
    BF_PVRTC_RGB_4BPP = 20,
    BF_PVRTC_RGBA_2BPP = 21,
    BF_PVRTC_RGBA_4BPP = 22,
};

struct PixelFormatInfo {
    std::int32_t mFormat;
    // "UNKNOWN" for the unnamed value.
    const char* mName;
    std::int32_t mBytesPerPixel;
    // DXT pixels are compressed: a bitmap allocates nothing for them and
    // whoever loads them supplies the bytes.
    bool mCompressed;
};

// Every value from 0 to the last format, in value order (row i is value i).
std::span<const PixelFormatInfo> pixelFormats();
// The row of a format; null for a value outside the table.
const PixelFormatInfo* pixelFormatInfo(std::int32_t format);

// 0 for any value outside the table.
std::int32_t bytesPerPixel(std::int32_t format);
// The enumerator's text, or "UNKNOWN" for value 4 and any value outside the table.
const char* formatName(std::int32_t format);
// True for the DXT formats.
bool isCompressed(std::int32_t format);
// Bytes per pixel x width x height in 64 bits (saturating, never
// overflowing); 0 for a non-positive width or height.
std::uint64_t imageSize(std::int32_t format, std::int32_t width, std::int32_t height);
// Bytes a bitmap of that format allocates for width x height pixels: 0 for
// the formats without storable pixels (compressed ones too) and for a
// non-positive width or height.
std::uint64_t storageSize(std::int32_t format, std::int32_t width, std::int32_t height);

} // namespace norvo::texture
