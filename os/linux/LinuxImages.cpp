/*
 * Decodes PNG bytes to 8-bit RGB or RGBA pixels and encodes such rows back to PNG, both in memory
 * through libpng's png_image. Each direction runs its shared check first, and a non-empty error
 * text from it ends the call. The result is built in a local and moved out as the last step, so a
 * failed call leaves the caller's image or PNG buffer as it was.
 */
#include "os/linux/LinuxImages.h"

#include <png.h>

#include <cstdint>
#include <limits>

namespace norvo::os {

Images& Images::instance() {
    // Created on first use and never deleted, so it stays usable while other statics are
    // destroyed.
    static Images* const sImages = new linux_backend::LinuxImages();
    return *sImages;
}

namespace linux_backend {

namespace {

// Frees what libpng holds for the image on every way out.
class PngImage {
public:
    PngImage() {
        // libpng rejects a png_image whose version is not set before the first call; the other
        // fields must start at zero.
        mImage.version = PNG_IMAGE_VERSION;
    }
    ~PngImage() { png_image_free(&mImage); }
    PngImage(const PngImage&) = delete;
    PngImage& operator=(const PngImage&) = delete;

    png_image* get() { return &mImage; }
    png_image& operator*() { return mImage; }
    png_image* operator->() { return &mImage; }
    const char* message() const { return mImage.message[0] != '\0' ? mImage.message : "libpng failed"; }

private:
    png_image mImage{};
};

} // namespace

bool LinuxImages::decodePng(std::span<const std::uint8_t> bytes, Image& image, std::string& error,
                            const ImageLimits& limits) {
    if (bytes.empty()) {
        error = "no data";
        return false;
    }
    // libpng alone would refuse a damaged ancillary chunk or a missing
    // IEND differently from other codecs.
    std::vector<std::uint8_t> repaired;
    error = checkPng(bytes, repaired, limits);
    if (!error.empty()) {
        return false;
    }
    PngImage png;
    if (png_image_begin_read_from_memory(png.get(), bytes.data(), bytes.size()) == 0) {
        error = png.message();
        return false;
    }
    const bool alpha = (png->format & PNG_FORMAT_FLAG_ALPHA) != 0;
    const std::int32_t channels = alpha ? 4 : 3;
    // The header has given the size by now, so the limits apply before any pixel memory is
    // allocated.
    error = limits.check(png->width, png->height);
    if (!error.empty()) {
        return false;
    }
    // Set between begin and finish, this is the layout finish_read converts to; it must match
    // mChannels, or the buffer size would be wrong.
    png->format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;

    Image decoded;
    decoded.mWidth = static_cast<std::int32_t>(png->width);
    decoded.mHeight = static_cast<std::int32_t>(png->height);
    decoded.mChannels = channels;
    // finish_read takes the stride as a png_int_32, so a longer row would not survive the cast
    // below.
    if (decoded.rowSize() > static_cast<std::size_t>(std::numeric_limits<png_int_32>::max())) {
        error = "rows too long";
        return false;
    }
    decoded.mPixels.resize(decoded.rowSize() * static_cast<std::size_t>(decoded.mHeight));
    if (png_image_finish_read(png.get(), nullptr, decoded.mPixels.data(), static_cast<png_int_32>(decoded.rowSize()),
                              nullptr) == 0) {
        error = png.message();
        return false;
    }
    image = std::move(decoded);
    return true;
}

bool LinuxImages::encodePng(const ImageRows& rows, std::vector<std::uint8_t>& png, std::string& error) {
    error = checkRows(rows);
    if (!error.empty()) {
        return false;
    }
    // libpng walks a negative stride from the lowest address upwards.
    std::vector<std::uint8_t> packed;
    const std::uint8_t* buffer = rows.mPixels;
    std::int64_t stride = rows.mStride;
    if (stride > std::numeric_limits<png_int_32>::max() || stride < -std::numeric_limits<png_int_32>::max()) {
        packed = packRows(rows);
        buffer = packed.data();
        stride = static_cast<std::int64_t>(rows.mWidth) * rows.mChannels;
    } else if (stride < 0) {
        // Moves from the top row to the last one, which lies lowest in memory: 3 rows with stride
        // -8 start 16 bytes before mPixels.
        buffer += static_cast<std::int64_t>(rows.mHeight - 1) * stride;
    }

    PngImage image;
    image->width = static_cast<png_uint_32>(rows.mWidth);
    image->height = static_cast<png_uint_32>(rows.mHeight);
    image->format = rows.mChannels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    // An upper bound for the encoded size; the write call replaces it with the bytes really used,
    // and the resize trims to that.
    png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(*image);
    std::vector<std::uint8_t> encoded(size);
    if (png_image_write_to_memory(image.get(), encoded.data(), &size, 0, buffer, static_cast<png_int_32>(stride),
                                  nullptr) == 0) {
        error = image.message();
        return false;
    }
    encoded.resize(size);
    png = std::move(encoded);
    return true;
}

} // namespace linux_backend
} // namespace norvo::os
