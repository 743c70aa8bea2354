#pragma once
// The sixteen vertex attribute slots of mesh data and their mask bits.

#include <cstdint>

namespace norvo::geometry {

enum AttributeMapping : std::int32_t {
    POSITION = 0,
    BLEND_WEIGHT = 1,
    NORMAL = 2,
    COLOR = 3,
    SECONDARY_COLOR = 4,
    BLEND_INDEX = 5,
    INDEX = 6,
    TANGENT = 7,
    TEXCOORD0 = 8,
    TEXCOORD1 = 9,
    TEXCOORD2 = 10,
    TEXCOORD3 = 11,
    TEXCOORD4 = 12,
    TEXCOORD5 = 13,
    TEXCOORD6 = 14,
    TEXCOORD7 = 15,
};

inline constexpr std::int32_t kAttributeCount = 16;

// POSITION and INDEX: the attributes whose host copies are kept unless a
// stream says otherwise (picking and skinning read them).
inline constexpr std::uint32_t kDefaultKeepHostMask = 0x41;

constexpr bool isValidMapping(std::int32_t mapping) {
    return mapping >= 0 && mapping < kAttributeCount;
}

// The mask bit of a slot; 0 for a value that names no slot, so that a
// mapping from a stream never shifts by 32 or more.
constexpr std::uint32_t attributeMask(std::int32_t mapping) {
    return isValidMapping(mapping) ? (1u << mapping) : 0u;
}

} // namespace norvo::geometry
