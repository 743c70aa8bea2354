#pragma once
// How each BF_* pixel format and each texture kind reaches OpenGL: one table
// row per format value, walked whole by the tests.

#include "renderer/gl/GLHeaders.h"

#include <cstdint>
#include <span>

namespace norvo::renderer::gl {

// Which upload call a texture format takes.
enum class GLUploadPath {
    Uncompressed, // 8-bit: glTexImage1D/2D, or the GLU mip-map builders
    Compressed,   // glCompressedTexImage1D/2D
    Float,        // glTexImage2D of GL_FLOAT data, 2D only
    Depth,        // glTexImage2D of GL_UNSIGNED_INT depth, 2D only
    DepthStencil, // glTexImage2D of packed 24/8 depth and stencil, 2D only
    Luminance,    // glTexImage3D, 3D only
    Unsupported,
};

struct GLTextureFormat {
    std::int32_t mFormat;
    // The format translation: the pixel-data format, and the internal format
    // of compressed uploads; 0 for formats OpenGL does not take.
    GLenum mTranslation;
    // The internal format of 8-bit uploads when this is the bitmap's format.
    std::int32_t mComponents;
    GLUploadPath mPath;
    // Float, depth, depth+stencil and luminance uploads: internal format,
    // pixel-data format and type of the call.
    GLenum mInternalFormat;
    GLenum mDataFormat;
    GLenum mType;
    // Bytes OpenGL reads per pixel from client memory (0: block-compressed).
    std::uint32_t mClientBytesPerPixel;
    // Compressed formats: bytes per 4 x 4 block.
    std::uint32_t mBlockBytes;
};

// Every BF_* value from 0 to the last, in value order (row i is value i).
std::span<const GLTextureFormat> glTextureFormats();
// The row of a value; values outside the table get an all-unsupported row.
const GLTextureFormat& glTextureFormat(std::int32_t format);

// The format translation (0 for "any other").
GLenum glFormatOf(std::int32_t format);
// The component count (0 outside the table).
std::int32_t componentCountOf(std::int32_t format);

// Texture kinds 1 to 4; 0 for any other kind.
GLenum targetOfMode(std::int32_t mode);
// The binding query of a target; 0 for target 0.
GLenum bindingOfTarget(GLenum target);
// Cube faces 1 to 6 (+X, -X, +Y, -Y, +Z, -Z); 0 for any other face.
GLenum cubeFaceTarget(std::int32_t face);
// Two wrapping bits: 2 clamp to edge, 3 clamp to border, 0 or 1 repeat.
GLenum wrapModeOf(std::int32_t bits);

// GL_UNPACK_ALIGNMENT for rows of that many bytes: 1 odd, 2 even but not a
// multiple of 4, 4 otherwise.
GLint unpackAlignmentOf(std::int64_t rowBytes);

} // namespace norvo::renderer::gl
