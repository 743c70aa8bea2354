/*
 * Moves PNG files between disk and memory and checks their bytes, extents and row layout. readPng
 * collects the file up to a size cap and hands it to decodePng; writePng has encodePng build the
 * whole file in memory before the target is opened. The checks decode no pixels and answer with an
 * empty string for success or a reason for refusal. The two file calls add the path to whatever
 * reason comes up from below.
 */
#include "os/Images.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace norvo::os {

namespace {

// Ignores the result of fclose, which is enough for reading; writePng closes by hand because it
// needs that result. unique_ptr skips the deleter for null, so a failed fopen is never closed.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Call it right after the failing function, before another library call can change errno.
std::string systemReason() {
    return std::strerror(errno);
}

// A PNG compresses its pixels, so a file much larger than the pixels it may
// decode to is not worth reading into memory.
std::uint64_t maxFileSize(const ImageLimits& limits) {
    // A pixel limit of 10 MiB gives a cap of 21 MiB; the added 1 MiB leaves room for headers and
    // metadata when the limit is small.
    return limits.mMaxBytes * 2 + (1u << 20);
}

// Appends to bytes, so the caller passes an empty vector. On failure it may hold the part read so
// far.
bool readFile(const std::string& path, std::uint64_t maxSize, std::vector<std::uint8_t>& bytes,
              std::string& reason) {
    File file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        reason = systemReason();
        return false;
    }
    // Read in pieces rather than trusting a size from seeking: the file may
    // be a pipe or grow while it is read.
    std::uint8_t piece[64 * 1024];
    for (;;) {
        const std::size_t got = std::fread(piece, 1, sizeof piece, file.get());
        if (got > 0) {
            // Tested before the append, so the buffer never grows past the cap; a file of exactly
            // maxSize bytes still passes.
            if (bytes.size() + got > maxSize) {
                reason = "larger than " + std::to_string(maxSize) + " bytes";
                return false;
            }
            bytes.insert(bytes.end(), piece, piece + got);
        }
        // A short read means either the end or an error, and ferror tells them apart. A file of
        // exactly 64 KiB takes a second read, which returns 0 and ends the loop.
        if (got < sizeof piece) {
            if (std::ferror(file.get()) != 0) {
                reason = systemReason();
                return false;
            }
            return true;
        }
    }
}

// The CRC-32 of PNG chunks (ISO 3309, reflected 0xEDB88320).
constexpr std::array<std::uint32_t, 256> makeCrcTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int bit = 0; bit < 8; ++bit) {
            // Each pass shifts out one bit and folds in the polynomial if that bit was set. For n
            // = 128, seven shifts give 1 and the eighth gives 0xEDB88320.
            c = (c & 1u) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        }
        table[n] = c;
    }
    return table;
}
constexpr std::array<std::uint32_t, 256> kCrcTable = makeCrcTable();

std::uint32_t crc32(const std::uint8_t* data, std::size_t size) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc = kCrcTable[(crc ^ data[i]) & 0xFFu] ^ (crc >> 8);
    }
    return ~crc;
}

// Needs four readable bytes at the pointer. Each is widened before its shift, because a promoted
// int could overflow at 24 bits.
std::uint32_t bigEndian(const std::uint8_t* at) {
    return (std::uint32_t{at[0]} << 24) | (std::uint32_t{at[1]} << 16) | (std::uint32_t{at[2]} << 8) |
           std::uint32_t{at[3]};
}

constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

} // namespace

std::string ImageLimits::check(std::uint64_t width, std::uint64_t height) const {
    if (width == 0 || height == 0) {
        return "empty image (" + std::to_string(width) + "x" + std::to_string(height) + ")";
    }
    if (width > mMaxSide || height > mMaxSide) {
        return "image of " + std::to_string(width) + "x" + std::to_string(height) + " exceeds the limit of " +
               std::to_string(mMaxSide) + " pixels a side";
    }
    // Both sides are at most 2^32 - 1 here, so the product fits 64 bits.
    const std::uint64_t pixels = width * height;
    // Budgets four bytes a pixel, dividing the limit since pixels * 4 could overflow. A limit of
    // 4000000 bytes admits 1000x1000 but not 1001x1000.
    if (pixels > mMaxBytes / 4) {
        return "image of " + std::to_string(width) + "x" + std::to_string(height) + " exceeds the limit of " +
               std::to_string(mMaxBytes) + " bytes";
    }
    return {};
}

std::string Images::checkPngHeader(std::span<const std::uint8_t> bytes, const ImageLimits& limits) {
    // The signature, then IHDR's length (13), type, width and height.
    static constexpr std::uint8_t kHeader[] = {0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    if (bytes.size() < sizeof kSignature || std::memcmp(bytes.data(), kSignature, sizeof kSignature) != 0) {
        return "not a PNG file";
    }
    // Without a whole IHDR first no codec may see the bytes: the extents
    // could not be checked.
    if (bytes.size() < sizeof kSignature + sizeof kHeader + 8 ||
        std::memcmp(bytes.data() + sizeof kSignature, kHeader, sizeof kHeader) != 0) {
        return "no IHDR chunk at the start";
    }
    // Width occupies bytes 16 to 19 and height 20 to 23, which is why at least 24 bytes are
    // required above.
    const std::uint8_t* extents = bytes.data() + sizeof kSignature + sizeof kHeader;
    return limits.check(bigEndian(extents), bigEndian(extents + 4));
}

// Walks the chunks in file order and stops at the first IEND, so bytes after it are not examined.
// Chunk order and contents are not judged, only lengths and CRCs.
std::string Images::checkPngChunks(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < sizeof kSignature || std::memcmp(bytes.data(), kSignature, sizeof kSignature) != 0) {
        return "not a PNG file";
    }
    std::size_t at = sizeof kSignature;
    for (;;) {
        // Length, type, data, CRC; the length counts the data only.
        if (bytes.size() - at < 12) {
            return "cut off before IEND";
        }
        const std::uint64_t length = bigEndian(bytes.data() + at);
        // Compares with what is left instead of adding to the offset. With 20 bytes left, 12 are
        // framing, so a length of up to 8 fits.
        if (length > bytes.size() - at - 12) {
            return "chunk at byte " + std::to_string(at) + " runs past the end";
        }
        const std::uint8_t* type = bytes.data() + at + 4;
        const std::size_t crcAt = at + 8 + static_cast<std::size_t>(length);
        // The CRC covers type and data but not the length field, hence the start at type and the
        // extra 4.
        if (crc32(type, static_cast<std::size_t>(length) + 4) != bigEndian(bytes.data() + crcAt)) {
            return std::string(reinterpret_cast<const char*>(type), 4) + ": CRC error";
        }
        if (std::memcmp(type, "IEND", 4) == 0) {
            return {};
        }
        // The length test keeps this at or below bytes.size(), so the unsigned subtraction at the
        // top of the loop cannot wrap.
        at = crcAt + 4;
    }
}

std::string Images::checkRows(const ImageRows& rows) {
    if (rows.mPixels == nullptr) {
        return "no pixels";
    }
    if (rows.mWidth <= 0 || rows.mHeight <= 0) {
        return "empty image (" + std::to_string(rows.mWidth) + "x" + std::to_string(rows.mHeight) + ")";
    }
    if (rows.mChannels != 3 && rows.mChannels != 4) {
        return "unsupported channel count " + std::to_string(rows.mChannels);
    }
    const std::int64_t rowSize = static_cast<std::int64_t>(rows.mWidth) * rows.mChannels;
    // A negative stride walks upwards through memory, so only its magnitude counts. Five RGB
    // pixels need 15 bytes: strides 16 and -16 pass, 12 does not.
    const std::int64_t step = rows.mStride < 0 ? -rows.mStride : rows.mStride;
    if (step < rowSize) {
        return "row stride " + std::to_string(rows.mStride) + " is shorter than a row of " +
               std::to_string(rowSize) + " bytes";
    }
    return {};
}

// Does no checking, so rows must already satisfy checkRows. A 5x2 RGB image with stride 16 packs
// into 30 bytes, its second row moving from offset 16 to 15.
std::vector<std::uint8_t> Images::packRows(const ImageRows& rows) {
    const std::size_t rowSize = static_cast<std::size_t>(rows.mWidth) * static_cast<std::size_t>(rows.mChannels);
    std::vector<std::uint8_t> packed(rowSize * static_cast<std::size_t>(rows.mHeight));
    const std::uint8_t* row = rows.mPixels;
    for (std::int32_t y = 0; y < rows.mHeight; ++y) {
        std::memcpy(packed.data() + rowSize * static_cast<std::size_t>(y), row, rowSize);
        row += rows.mStride;
    }
    return packed;
}

bool Images::readPng(const std::string& path, Image& image, std::string& error, const ImageLimits& limits) {
    std::vector<std::uint8_t> bytes;
    std::string reason;
    if (!readFile(path, maxFileSize(limits), bytes, reason) || !decodePng(bytes, image, reason, limits)) {
        error = "Unable to read PNG file '" + path + "': " + reason;
        return false;
    }
    return true;
}

bool Images::writePng(const std::string& path, const ImageRows& rows, std::string& error) {
    std::vector<std::uint8_t> png;
    std::string reason;
    // Encoding comes first because opening with "wb" truncates: if it fails, an existing file
    // keeps its contents.
    if (!encodePng(rows, png, reason)) {
        error = "Unable to write PNG file '" + path + "': " + reason;
        return false;
    }
    File file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        error = "Unable to write PNG file '" + path + "': " + systemReason();
        return false;
    }
    const bool wrote = std::fwrite(png.data(), 1, png.size(), file.get()) == png.size();
    // Saved before fclose, which may overwrite errno.
    if (!wrote) {
        reason = systemReason();
    }
    // Closing flushes buffered data and can fail even after a full fwrite. release() gives up
    // ownership, so FileCloser does not close the file again.
    const bool closed = std::fclose(file.release()) == 0;
    if (wrote && !closed) {
        reason = systemReason();
    }
    // The removal comes after the close, since some systems refuse to delete an open file.
    if (!wrote || !closed) {
        // A cut-off file would read as a broken image later.
        std::remove(path.c_str());
        error = "Unable to write PNG file '" + path + "': " + reason;
        return false;
    }
    return true;
}

} // namespace norvo::os
