#pragma once
// The version of an object stream's format: four bytes, most significant
// first, compared lexicographically.

#include <array>
#include <compare>
#include <cstdint>

namespace norvo::core {

struct FormatVersion {
    std::array<std::uint8_t, 4> mBytes{};

    // The four bytes as one number, most significant first: compares as the
    // bytes do, without a call to memcmp for every record's version test.
    constexpr std::uint32_t value() const {
        return (static_cast<std::uint32_t>(mBytes[0]) << 24) | (static_cast<std::uint32_t>(mBytes[1]) << 16) |
               (static_cast<std::uint32_t>(mBytes[2]) << 8) | static_cast<std::uint32_t>(mBytes[3]);
    }
    friend constexpr bool operator==(const FormatVersion& a, const FormatVersion& b) { return a.value() == b.value(); }
    friend constexpr std::strong_ordering operator<=>(const FormatVersion& a, const FormatVersion& b) {
        return a.value() <=> b.value();
    }
};

// Records without SerialUID; bodies in the legacy layouts.
inline constexpr FormatVersion kFormatVersion1000{{1, 0, 0, 0}};
// SerialUID in the record header; the outermost class's SUID not repeated.
inline constexpr FormatVersion kFormatVersion1001{{1, 0, 0, 1}};
// Every body opens with its SUID: what this engine writes.
inline constexpr FormatVersion kFormatVersion1002{{1, 0, 0, 2}};
inline constexpr FormatVersion kCurrentFormatVersion = kFormatVersion1002;

} // namespace norvo::core
