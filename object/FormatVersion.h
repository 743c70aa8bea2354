#pragma once
// The version of an object stream's format: four bytes, most significant
// first, compared lexicographically.

#include <array>
#include <compare>
#include <cstdint>

namespace norvo::core {

struct FormatVersion {
    std::array<std::uint8_t, 4> mBytes{};

    friend constexpr auto operator<=>(const FormatVersion&, const FormatVersion&) = default;
};

// Records without SerialUID; bodies in the legacy layouts.
inline constexpr FormatVersion kFormatVersion1000{{1, 0, 0, 0}};
// SerialUID in the record header; the outermost class's SUID not repeated.
inline constexpr FormatVersion kFormatVersion1001{{1, 0, 0, 1}};
// Every body opens with its SUID: what this engine writes.
inline constexpr FormatVersion kFormatVersion1002{{1, 0, 0, 2}};
inline constexpr FormatVersion kCurrentFormatVersion = kFormatVersion1002;

} // namespace norvo::core
