#pragma once
// PNG decoding and encoding through libpng's simplified interface, which
// owns the format's details (chunks, CRCs, interlacing, palettes, 16-bit
// and grey conversion, gamma to sRGB).

#include "os/Images.h"

namespace norvo::os::linux_backend {

class LinuxImages final : public Images {
public:
    bool decodePng(std::span<const std::uint8_t> bytes, Image& image, std::string& error,
                   const ImageLimits& limits = {}) override;
    bool encodePng(const ImageRows& rows, std::vector<std::uint8_t>& png, std::string& error) override;
};

} // namespace norvo::os::linux_backend
