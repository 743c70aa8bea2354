#include "shading/Lookup3.h"

namespace norvo::renderer {

namespace {

constexpr std::uint32_t rot(std::uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }

void mix(std::uint32_t& a, std::uint32_t& b, std::uint32_t& c) {
    a -= c; a ^= rot(c, 4);  c += b;
    b -= a; b ^= rot(a, 6);  a += c;
    c -= b; c ^= rot(b, 8);  b += a;
    a -= c; a ^= rot(c, 16); c += b;
    b -= a; b ^= rot(a, 19); a += c;
    c -= b; c ^= rot(b, 4);  b += a;
}

void finalMix(std::uint32_t& a, std::uint32_t& b, std::uint32_t& c) {
    c ^= b; c -= rot(b, 14);
    a ^= c; a -= rot(c, 11);
    b ^= a; b -= rot(a, 25);
    c ^= b; c -= rot(b, 16);
    a ^= c; a -= rot(c, 4);
    b ^= a; b -= rot(a, 14);
    c ^= b; c -= rot(b, 24);
}

// The little-endian word at offset in a block of length bytes, built the same
// way on any host; bytes beyond the block count as zero, which is what the
// published tail switch adds for them.
std::uint32_t littleWord(const std::uint8_t* block, std::size_t length, std::size_t offset) {
    std::uint32_t word = 0;
    for (std::size_t i = 0; i < 4 && offset + i < length; ++i) {
        word |= static_cast<std::uint32_t>(block[offset + i]) << (8 * i);
    }
    return word;
}

} // namespace

void hashlittle2(const void* key, std::size_t length, std::uint32_t* pc, std::uint32_t* pb) {
    // The length enters the seed truncated to 32 bits, as published.
    std::uint32_t a = 0xdeadbeefU + static_cast<std::uint32_t>(length) + *pc;
    std::uint32_t b = a;
    std::uint32_t c = a + *pb;

    const auto* k = static_cast<const std::uint8_t*>(key);
    while (length > 12) {
        a += littleWord(k, 12, 0);
        b += littleWord(k, 12, 4);
        c += littleWord(k, 12, 8);
        mix(a, b, c);
        length -= 12;
        k += 12;
    }
    // The last block, 0 to 12 bytes: a zero-length tail skips the final mix.
    if (length == 0) {
        *pc = c;
        *pb = b;
        return;
    }
    a += littleWord(k, length, 0);
    b += littleWord(k, length, 4);
    c += littleWord(k, length, 8);
    finalMix(a, b, c);
    *pc = c;
    *pb = b;
}

} // namespace norvo::renderer
