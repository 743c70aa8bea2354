#pragma once
// PNG decoding and encoding through Windows Imaging Component: its PNG
// decoder and encoder and its format converter, created through COM, so
// the executable imports nothing beyond ole32.

#include "os/Images.h"

namespace norvo::os::win32 {

class Win32Images final : public Images {
public:
    bool decodePng(std::span<const std::uint8_t> bytes, Image& image, std::string& error,
                   const ImageLimits& limits = {}) override;
    bool encodePng(const ImageRows& rows, std::vector<std::uint8_t>& png, std::string& error) override;
};

} // namespace norvo::os::win32
