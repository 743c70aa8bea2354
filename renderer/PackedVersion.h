#pragma once
// Version texts packed into 32 bits: up to four dotted numbers, the first in
// the most significant byte, so packed versions compare as plain unsigned values.

#include <cstdint>

namespace norvo::renderer {

using PackedVersion = std::uint32_t;

PackedVersion parseVersion(const char* text);

constexpr PackedVersion packVersion(std::uint8_t major, std::uint8_t minor, std::uint8_t release = 0,
                                    std::uint8_t build = 0) {
    return (PackedVersion{major} << 24) | (PackedVersion{minor} << 16) | (PackedVersion{release} << 8) | build;
}

constexpr std::uint8_t versionMajor(PackedVersion version) { return static_cast<std::uint8_t>(version >> 24); }
constexpr std::uint8_t versionMinor(PackedVersion version) { return static_cast<std::uint8_t>(version >> 16); }
constexpr std::uint8_t versionRelease(PackedVersion version) { return static_cast<std::uint8_t>(version >> 8); }
constexpr std::uint8_t versionBuild(PackedVersion version) { return static_cast<std::uint8_t>(version); }

} // namespace norvo::renderer
