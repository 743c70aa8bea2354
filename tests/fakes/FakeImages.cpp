/*
 * Serves and stores images from memory in place of a PNG codec and a disk. Reads and decodes pass
 * the size limits before an image is copied out, and writes and encodes pass checkRows before
 * packRows runs. A scripted error makes a call fail, and a failed call leaves the output image or
 * bytes untouched.
 */
#include "fakes/FakeImages.h"

#include <utility>

namespace norvo::fakes {

namespace {

bool withinLimits(const os::Image& image, const os::ImageLimits& limits, std::string& error) {
    // An empty text means the size is acceptable, so error is cleared on success.
    error = limits.check(static_cast<std::uint64_t>(image.mWidth), static_cast<std::uint64_t>(image.mHeight));
    return error.empty();
}

} // namespace

os::Image FakeImages::solid(std::int32_t width, std::int32_t height, std::vector<std::uint8_t> pixel) {
    os::Image image;
    image.mWidth = width;
    image.mHeight = height;
    image.mChannels = static_cast<std::int32_t>(pixel.size());
    // Repeats the pixel once per position: a 2 by 2 image of a 3-byte pixel holds 12 bytes.
    for (std::int32_t i = 0; i < width * height; ++i) {
        image.mPixels.insert(image.mPixels.end(), pixel.begin(), pixel.end());
    }
    return image;
}

bool FakeImages::decodePng(std::span<const std::uint8_t> /*bytes*/, os::Image& image, std::string& error,
                           const os::ImageLimits& limits) {
    if (!mDecodeError.empty()) {
        error = mDecodeError;
        return false;
    }
    if (!withinLimits(mDecoded, limits, error)) {
        return false;
    }
    image = mDecoded;
    return true;
}

bool FakeImages::encodePng(const os::ImageRows& rows, std::vector<std::uint8_t>& png, std::string& error) {
    error = checkRows(rows);
    // Bad rows are reported ahead of the scripted error.
    if (error.empty() && !mEncodeError.empty()) {
        error = mEncodeError;
    }
    if (!error.empty()) {
        return false;
    }
    png = packRows(rows);
    return true;
}

bool FakeImages::readPng(const std::string& path, os::Image& image, std::string& error,
                         const os::ImageLimits& limits) {
    mReads.push_back(path);
    std::string reason = "No such file or directory";
    // A scripted failure wins over a file under the same path; a path in neither map keeps the
    // default reason.
    if (const auto failure = mFailures.find(path); failure != mFailures.end()) {
        reason = failure->second;
    } else if (const auto file = mFiles.find(path); file != mFiles.end()) {
        // For an image over the limits this replaces reason with the limit text, which the common
        // error below then reports.
        if (withinLimits(file->second, limits, reason)) {
            image = file->second;
            return true;
        }
    }
    error = "Unable to read PNG file '" + path + "': " + reason;
    return false;
}

bool FakeImages::writePng(const std::string& path, const os::ImageRows& rows, std::string& error) {
    std::string reason = checkRows(rows);
    if (reason.empty() && !mWriteError.empty()) {
        reason = mWriteError;
    }
    if (!reason.empty()) {
        error = "Unable to write PNG file '" + path + "': " + reason;
        return false;
    }
    os::Image written;
    written.mWidth = rows.mWidth;
    written.mHeight = rows.mHeight;
    written.mChannels = rows.mChannels;
    written.mPixels = packRows(rows);
    mWritten[path] = std::move(written);
    return true;
}

} // namespace norvo::fakes
