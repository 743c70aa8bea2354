/*
 * Estimates a texture's storage by summing the bytes of its images, using the upload path of its
 * format to choose between pixel and block sizes. Extents are clamped at zero and the arithmetic
 * stops at the largest 64-bit value, so extreme sizes cannot wrap round to a small figure.
 */
#include "renderer/gl/GLTextureStorage.h"

#include "renderer/gl/GLTextureFormats.h"
#include "texture/BitMap.h"
#include "texture/Surface.h"
#include "texture/Texture.h"

#include <algorithm>
#include <limits>

namespace norvo::renderer::gl {

namespace {

constexpr std::uint64_t kSaturated = std::numeric_limits<std::uint64_t>::max();

std::uint64_t positive(std::int32_t value) {
    // A plain cast would turn -1 into a huge unsigned number.
    return value > 0 ? static_cast<std::uint64_t>(value) : 0u;
}

std::uint64_t times(std::uint64_t a, std::uint64_t b) {
    // Dividing the limit tests for overflow without causing it; the zero check keeps the division
    // valid.
    return b != 0 && a > kSaturated / b ? kSaturated : a * b;
}

std::uint64_t plus(std::uint64_t a, std::uint64_t b) {
    return a > kSaturated - b ? kSaturated : a + b;
}

} // namespace

std::uint64_t storageBytesOf(const texture::Texture& texture) {
    const GLenum target = targetOfMode(texture.getMode());
    if (target == 0) {
        return 0;
    }
    const GLTextureFormat& format = glTextureFormat(texture.getFormat());
    const std::uint64_t layers = target == GL_TEXTURE_3D ? std::max<std::uint64_t>(positive(texture.getDepth()), 1) : 1;
    const auto imageBytes = [&](std::int32_t width, std::int32_t height) {
        const std::uint64_t rows = target == GL_TEXTURE_1D ? 1 : positive(height);
        if (format.mPath == GLUploadPath::Compressed) {
            // Partial blocks count as whole ones: a 5 by 5 image takes 2 by 2 blocks, or 32 bytes
            // at 8 bytes a block.
            const std::uint64_t blocks = times((positive(width) + 3) / 4, target == GL_TEXTURE_1D ? 1 : (rows + 3) / 4);
            return times(blocks, format.mBlockBytes);
        }
        const std::uint64_t pixel = format.mPath == GLUploadPath::Uncompressed
                                        ? 4u
                                        : std::max<std::uint64_t>(format.mClientBytesPerPixel, 1);
        return times(times(times(positive(width), rows), layers), pixel);
    };
    // Generated mip-maps add a third.
    const auto withMipMaps = [](std::uint64_t bytes) { return plus(bytes, bytes / 3); };

    const auto& surfaces = texture.getSurfaces();
    if (surfaces.empty()) {
        const std::uint64_t one = imageBytes(texture.getWidth(), texture.getHeight());
        return target == GL_TEXTURE_CUBE_MAP ? times(one, 6) : one;
    }
    std::uint64_t total = 0;
    for (const auto& surface : surfaces) {
        const auto& bitmaps = surface->getBitMaps();
        // Two or more bitmaps are summed as given, with no added third: 4x4, 2x2 and 1x1 at 4
        // bytes a pixel make 64 + 16 + 4 = 84.
        if (bitmaps.size() >= 2) {
            for (const auto& bitmap : bitmaps) {
                total = plus(total, imageBytes(bitmap->getWidth(), bitmap->getHeight()));
            }
            continue;
        }
        const texture::BitMap* bitmap = surface->getFirstBitMap();
        const std::uint64_t bytes = bitmap != nullptr ? imageBytes(bitmap->getWidth(), bitmap->getHeight())
                                                      : imageBytes(surface->getWidth(), surface->getHeight());
        // The third is added only when there are pixels to generate from: a 256x256 image at 4
        // bytes goes from 262144 to 349525.
        total = plus(total, texture.getMipMap() && bitmap != nullptr ? withMipMaps(bytes) : bytes);
    }
    return total;
}

} // namespace norvo::renderer::gl
