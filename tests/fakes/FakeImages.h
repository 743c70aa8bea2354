#pragma once
// Images without a codec: files are scripted by path (an image to serve or
// the reason it fails), bytes decode to one scripted answer, and every file
// written is kept with its pixels packed top row first.

#include "os/Images.h"

#include <map>
#include <string>
#include <vector>

namespace norvo::fakes {

class FakeImages : public os::Images {
public:
    // A solid image, handy for scripting files.
    static os::Image solid(std::int32_t width, std::int32_t height, std::vector<std::uint8_t> pixel);

    // mDecoded, or false with mDecodeError when that is set; the limits
    // apply as a real decoder applies them.
    bool decodePng(std::span<const std::uint8_t> bytes, os::Image& image, std::string& error,
                   const os::ImageLimits& limits = {}) override;
    // The packed rows as the "PNG bytes", or false with mEncodeError.
    bool encodePng(const os::ImageRows& rows, std::vector<std::uint8_t>& png, std::string& error) override;

    // mFiles[path], or mFailures[path] as the reason, else "No such file";
    // errors read like the real ones. Every path asked for is in mReads.
    bool readPng(const std::string& path, os::Image& image, std::string& error,
                 const os::ImageLimits& limits = {}) override;
    // Keeps the rows in mWritten[path] unless mWriteError is set.
    bool writePng(const std::string& path, const os::ImageRows& rows, std::string& error) override;

    os::Image mDecoded;
    std::string mDecodeError;
    std::string mEncodeError;
    std::map<std::string, os::Image> mFiles;
    std::map<std::string, std::string> mFailures;
    std::vector<std::string> mReads;
    std::string mWriteError;
    std::map<std::string, os::Image> mWritten;
};

} // namespace norvo::fakes
