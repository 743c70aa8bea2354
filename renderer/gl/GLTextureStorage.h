#pragma once
// What a texture's upload asks OpenGL to store, in bytes: the figure the
// process-wide texture budget is charged with before any storage is made.

#include <cstdint>

namespace norvo::texture {
class Texture;
}

namespace norvo::renderer::gl {

// Every image the upload sends (each bitmap, or the extents of the texture
// or its surfaces where there are no pixels; six faces for a cube without
// surfaces; the depth of a volume), at 4 bytes per 8-bit pixel (drivers pad
// RGB), the client size of float, depth and luminance pixels, and the
// blocks of compressed ones; a third more where mip-maps are generated.
// Saturates at UINT64_MAX; 0 for a kind OpenGL has no target for.
std::uint64_t storageBytesOf(const texture::Texture& texture);

} // namespace norvo::renderer::gl
