#pragma once
// Pixels read back from what the renderer drew: RGBA, 8 bits a channel,
// rows tightly packed and the top row first, as image files store them.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace norvo::renderer {

struct PixelImage {
    std::uint32_t mWidth = 0;
    std::uint32_t mHeight = 0;
    std::vector<std::uint8_t> mPixels;

    std::size_t rowBytes() const { return static_cast<std::size_t>(mWidth) * 4; }
    // The four bytes of pixel (x, y), y counted from the top; the caller
    // keeps x and y inside the image.
    const std::uint8_t* at(std::uint32_t x, std::uint32_t y) const {
        return mPixels.data() + y * rowBytes() + static_cast<std::size_t>(x) * 4;
    }
    // Red, green, blue and alpha in one number, red in the top byte
    // (0xRRGGBBAA): easy to compare and print.
    std::uint32_t rgba(std::uint32_t x, std::uint32_t y) const {
        const std::uint8_t* p = at(x, y);
        return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
    }
};

} // namespace norvo::renderer
