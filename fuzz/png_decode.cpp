// Decodes arbitrary bytes as a PNG with the build's codec, checks the chunk
// walk on the same bytes, and sends every image that decodes through an
// encode and a second decode, which must give the same pixels. Any crash,
// sanitizer report, inconsistent image or failed round trip is a finding,
// and so is a peak of live heap above the decoder's limit plus 4 MiB.

#include "os/Images.h"
#include "FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

namespace {

// Small enough that a run tries many inputs rather than a few huge images.
constexpr norvo::os::ImageLimits kLimits{2048, 8u << 20};

[[noreturn]] void finding(const char* what, const std::string& detail = {}) {
    std::fprintf(stderr, "png_decode: %s %s\n", what, detail.c_str());
    std::abort();
}

void checkImage(const norvo::os::Image& image) {
    if (image.mChannels != 3 && image.mChannels != 4) {
        finding("channel count", std::to_string(image.mChannels));
    }
    if (image.mWidth <= 0 || image.mHeight <= 0 || static_cast<std::uint32_t>(image.mWidth) > kLimits.mMaxSide ||
        static_cast<std::uint32_t>(image.mHeight) > kLimits.mMaxSide) {
        finding("extents beyond the limits", std::to_string(image.mWidth) + "x" + std::to_string(image.mHeight));
    }
    if (image.mPixels.size() != image.rowSize() * static_cast<std::size_t>(image.mHeight)) {
        finding("pixel count", std::to_string(image.mPixels.size()));
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    norvo::fuzz::initializeFuzzing();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace os = norvo::os;
    const std::span<const std::uint8_t> bytes(data, size);
    (void)os::Images::checkPngChunks(bytes);

    os::Images& images = os::Images::instance();
    os::Image image;
    std::string error;
    norvo::fuzz::startHeapPeak();
    const bool decoded = images.decodePng(bytes, image, error, kLimits);
    const std::size_t peak = norvo::fuzz::stopHeapPeak();
    if (peak > kLimits.mMaxBytes + (4u << 20)) {
        finding("peak heap", std::to_string(peak));
    }
    if (!decoded) {
        if (error.empty()) {
            finding("failure without a reason");
        }
        return 0;
    }
    checkImage(image);

    const os::ImageRows rows{image.mPixels.data(), image.mWidth, image.mHeight,
                             static_cast<std::int64_t>(image.rowSize()), image.mChannels};
    std::vector<std::uint8_t> png;
    if (!images.encodePng(rows, png, error)) {
        finding("encoding a decoded image failed:", error);
    }
    os::Image again;
    if (!images.decodePng(png, again, error, kLimits)) {
        finding("decoding an encoded image failed:", error);
    }
    if (again.mWidth != image.mWidth || again.mHeight != image.mHeight || again.mChannels != image.mChannels ||
        again.mPixels != image.mPixels) {
        finding("round trip changed the image");
    }
    return 0;
}
