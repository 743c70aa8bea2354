#pragma once
// Bob Jenkins' lookup3 hashlittle2 (public domain, May 2006): two 32-bit
// hashes of a byte string in one run.

#include <cstddef>
#include <cstdint>

namespace norvo::renderer {

// pc and pb hold the primary and secondary seeds on entry and the primary
// and secondary hashes on return. Reads exactly length bytes of key, one at
// a time: the published word-at-a-time variant may read past the end of the
// key, and the byte path gives the same result on every byte order.
void hashlittle2(const void* key, std::size_t length, std::uint32_t* pc, std::uint32_t* pb);

} // namespace norvo::renderer
