#include "os/Images.h"

#include "os/Files.h"

#include <array>
#include <iterator>
#include <utility>
#include <cstring>

namespace norvo::os {

namespace {

// A PNG compresses its pixels, so a file much larger than the pixels it may
// decode to is not worth reading into memory.
std::uint64_t maxFileSize(const ImageLimits& limits) {
    // A pixel limit of 10 MiB gives a cap of 21 MiB; the added 1 MiB leaves room for headers and
    // metadata when the limit is small.
    return limits.mMaxBytes * 2 + (1u << 20);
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

std::string Images::checkPngChunks(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& repaired) {
    repaired.clear();
    if (bytes.size() < sizeof kSignature || std::memcmp(bytes.data(), kSignature, sizeof kSignature) != 0) {
        return "not a PNG file";
    }
    // Byte ranges of damaged ancillary chunks, left out of the repaired copy.
    std::vector<std::pair<std::size_t, std::size_t>> dropped;
    bool imageData = false;
    bool ended = false;
    std::size_t at = sizeof kSignature;
    while (!ended) {
        if (at == bytes.size()) {
            // The last chunk is whole but IEND never came: the image data
            // is there to decode, so the end marker is supplied.
            if (!imageData) {
                return "cut off before IEND";
            }
            break;
        }
        // Length, type, data, CRC; the length counts the data only.
        if (bytes.size() - at < 12) {
            return "cut off before IEND";
        }
        const std::uint64_t length = bigEndian(bytes.data() + at);
        if (length > bytes.size() - at - 12) {
            return "chunk at byte " + std::to_string(at) + " runs past the end";
        }
        const std::uint8_t* type = bytes.data() + at + 4;
        const std::size_t crcAt = at + 8 + static_cast<std::size_t>(length);
        const std::size_t next = crcAt + 4;
        if (crc32(type, static_cast<std::size_t>(length) + 4) != bigEndian(bytes.data() + crcAt)) {
            // A lower-case first letter marks a chunk the image does not
            // need; a damaged one is dropped, as a damaged critical chunk
            // (header, palette, data, end) cannot be.
            if ((type[0] & 0x20) == 0) {
                return std::string(reinterpret_cast<const char*>(type), 4) + ": CRC error";
            }
            dropped.emplace_back(at, next);
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            imageData = true;
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            ended = true;
        }
        at = next;
    }
    if (ended && dropped.empty()) {
        return {};
    }
    std::size_t from = 0;
    for (const auto& [begin, end] : dropped) {
        repaired.insert(repaired.end(), bytes.begin() + static_cast<std::ptrdiff_t>(from),
                        bytes.begin() + static_cast<std::ptrdiff_t>(begin));
        from = end;
    }
    repaired.insert(repaired.end(), bytes.begin() + static_cast<std::ptrdiff_t>(from),
                    bytes.begin() + static_cast<std::ptrdiff_t>(at));
    if (!ended) {
        static constexpr std::uint8_t kEnd[] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
        repaired.insert(repaired.end(), std::begin(kEnd), std::end(kEnd));
    }
    return {};
}

std::string Images::checkPngChunks(std::span<const std::uint8_t> bytes) {
    std::vector<std::uint8_t> repaired;
    return checkPngChunks(bytes, repaired);
}

std::string Images::checkPng(std::span<const std::uint8_t>& bytes, std::vector<std::uint8_t>& repaired,
                             const ImageLimits& limits) {
    std::string reason = checkPngHeader(bytes, limits);
    if (reason.empty()) {
        reason = checkPngChunks(bytes, repaired);
    }
    if (reason.empty() && !repaired.empty()) {
        bytes = repaired;
    }
    return reason;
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
    if (!Files::instance().readFile(path, maxFileSize(limits), bytes, reason) ||
        !decodePng(bytes, image, reason, limits)) {
        error = "Unable to read PNG file '" + path + "': " + reason;
        return false;
    }
    return true;
}

bool Images::writePng(const std::string& path, const ImageRows& rows, std::string& error) {
    std::vector<std::uint8_t> png;
    std::string reason;
    // Encoded whole before the file is touched; the file is replaced only
    // by a complete image.
    if (!encodePng(rows, png, reason) || !Files::instance().replaceFile(path, png, reason)) {
        error = "Unable to write PNG file '" + path + "': " + reason;
        return false;
    }
    return true;
}

} // namespace norvo::os
