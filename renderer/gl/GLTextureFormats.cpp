/*
 * Translates the engine's numbers for pixel formats, texture kinds, cube faces and wrapping into
 * OpenGL constants, mostly by indexing constant tables. Format lookups go through
 * glTextureFormat(), which checks the range and falls back to an unsupported row, so callers need
 * no check of their own. Kinds and faces outside their tables give 0, which callers treat as "no
 * target".
 */
#include "renderer/gl/GLTextureFormats.h"

#include "texture/PixelFormat.h"

#include <array>

namespace norvo::renderer::gl {

namespace {

using P = GLUploadPath;
using namespace norvo::texture;

// The row number is the format value, so a new format must go in at its own value; the gap at 4 is
// filled with an unsupported row for that reason.
constexpr GLTextureFormat kFormats[] = {
    // format, translation, components, path, internal, data format, type, client bytes, block bytes
    {BF_NONE, 0, 0, P::Unsupported, 0, 0, 0, 0, 0},
    {BF_RGB, GL_RGB, 3, P::Uncompressed, 0, GL_RGB, GL_UNSIGNED_BYTE, 3, 0},
    {BF_RGBA, GL_RGBA, 4, P::Uncompressed, 0, GL_RGBA, GL_UNSIGNED_BYTE, 4, 0},
    {BF_DXT1, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 4, P::Compressed, 0, 0, 0, 0, 8},
    {4, 0, 0, P::Unsupported, 0, 0, 0, 0, 0},
    {BF_DXT3, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 4, P::Compressed, 0, 0, 0, 0, 16},
    {BF_DXT4, 0, 0, P::Unsupported, 0, 0, 0, 0, 0},
    {BF_DXT5, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 4, P::Compressed, 0, 0, 0, 0, 16},
    // Half floats are sent as they are stored, two bytes a component.
    {BF_RGB_FP16, GL_RGB, 3, P::Float, GL_RGB16F_ARB, GL_RGB, GL_HALF_FLOAT_ARB, 6, 0},
    {BF_RGBA_FP16, GL_RGBA, 4, P::Float, GL_RGBA16F_ARB, GL_RGBA, GL_HALF_FLOAT_ARB, 8, 0},
    {BF_RGB_FP32, GL_RGB, 3, P::Float, GL_RGB32F_ARB, GL_RGB, GL_FLOAT, 12, 0},
    {BF_RGBA_FP32, GL_RGBA, 4, P::Float, GL_RGBA32F_ARB, GL_RGBA, GL_FLOAT, 16, 0},
    {BF_DEPTH16, GL_DEPTH_COMPONENT, 1, P::Depth, GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, 2, 0},
    // Stored packed in 3 bytes (least significant first), which no OpenGL
    // type is: the upload widens them to GL_UNSIGNED_INT.
    {BF_DEPTH24, GL_DEPTH_COMPONENT, 1, P::Depth, GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, 4, 0},
    {BF_DEPTH24_STENCIL8, GL_DEPTH24_STENCIL8_EXT, 2, P::DepthStencil, GL_DEPTH24_STENCIL8_EXT, GL_DEPTH_STENCIL_EXT,
     GL_UNSIGNED_INT_24_8_EXT, 4, 0},
    {BF_LUMINANCE, GL_LUMINANCE, 0, P::Luminance, GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE, 1, 0},
    {BF_BGR, GL_BGR, 3, P::Uncompressed, 0, GL_BGR, GL_UNSIGNED_BYTE, 3, 0},
    {BF_ABGR, GL_ABGR_EXT, 4, P::Uncompressed, 0, GL_ABGR_EXT, GL_UNSIGNED_BYTE, 4, 0},
    {BF_BGRA, GL_BGRA, 4, P::Uncompressed, 0, GL_BGRA, GL_UNSIGNED_BYTE, 4, 0},
    {BF_PVRTC_RGB_2BPP, 0, 3, P::Unsupported, 0, 0, 0, 0, 0},
    {BF_PVRTC_RGB_4BPP, 0, 3, P::Unsupported, 0, 0, 0, 0, 0},
    {BF_PVRTC_RGBA_2BPP, 0, 4, P::Unsupported, 0, 0, 0, 0, 0},
    {BF_PVRTC_RGBA_4BPP, 0, 4, P::Unsupported, 0, 0, 0, 0, 0},
};

constexpr bool rowsInValueOrder() {
    for (std::size_t i = 0; i < std::size(kFormats); ++i) {
        if (kFormats[i].mFormat != static_cast<std::int32_t>(i)) {
            return false;
        }
    }
    return true;
}
static_assert(rowsInValueOrder());
// The order check only sees rows that exist, so rows missing at the end would pass it. This one
// ties the row count to the last format value.
static_assert(std::size(kFormats) == BF_PVRTC_RGBA_4BPP + 1);

constexpr GLTextureFormat kOutsideTable = {-1, 0, 0, P::Unsupported, 0, 0, 0, 0, 0};

// Indexed by texture kind, with slot 0 standing for "no target".
constexpr std::array<GLenum, 5> kTargets = {0, GL_TEXTURE_1D, GL_TEXTURE_2D, GL_TEXTURE_CUBE_MAP, GL_TEXTURE_3D};

// The order must match the face numbers: cubeFaceTarget() takes entry face - 1, so face 3 gives
// entry 2, positive Y.
constexpr std::array<GLenum, 6> kCubeFaces = {
    GL_TEXTURE_CUBE_MAP_POSITIVE_X, GL_TEXTURE_CUBE_MAP_NEGATIVE_X, GL_TEXTURE_CUBE_MAP_POSITIVE_Y,
    GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, GL_TEXTURE_CUBE_MAP_POSITIVE_Z, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z,
};

constexpr std::array<GLenum, 4> kWrapModes = {GL_REPEAT, GL_REPEAT, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_BORDER};

} // namespace

std::span<const GLTextureFormat> glTextureFormats() {
    return kFormats;
}

const GLTextureFormat& glTextureFormat(std::int32_t format) {
    // The sign is tested first, since the cast would turn a negative value into a huge index. Both
    // results refer to constants that live as long as the program, so callers may keep the
    // reference.
    if (format < 0 || static_cast<std::size_t>(format) >= std::size(kFormats)) {
        return kOutsideTable;
    }
    return kFormats[format];
}

GLenum glFormatOf(std::int32_t format) {
    return glTextureFormat(format).mTranslation;
}

std::int32_t componentCountOf(std::int32_t format) {
    return glTextureFormat(format).mComponents;
}

GLenum targetOfMode(std::int32_t mode) {
    return mode >= 0 && static_cast<std::size_t>(mode) < kTargets.size() ? kTargets[mode] : 0;
}

GLenum bindingOfTarget(GLenum target) {
    switch (target) {
    case GL_TEXTURE_1D:
        return GL_TEXTURE_BINDING_1D;
    case GL_TEXTURE_2D:
        return GL_TEXTURE_BINDING_2D;
    case GL_TEXTURE_CUBE_MAP:
        return GL_TEXTURE_BINDING_CUBE_MAP;
    case GL_TEXTURE_3D:
        return GL_TEXTURE_BINDING_3D;
    default:
        return 0;
    }
}

GLenum cubeFaceTarget(std::int32_t face) {
    return face >= 1 && face <= 6 ? kCubeFaces[face - 1] : 0;
}

GLenum wrapModeOf(std::int32_t bits) {
    // The mask keeps the index within 0 to 3 whatever other bits are set: 6 & 3 = 2, clamp to
    // edge.
    return kWrapModes[bits & 3];
}

// Picks an alignment that divides the row, so OpenGL assumes no padding: 15 bytes give 1, 18 give
// 2, 20 give 4. An empty row gives 4. Alignment 8 is not needed, because a row divisible by 8 has
// no padding at 4 either.
GLint unpackAlignmentOf(std::int64_t rowBytes) {
    if (rowBytes % 2 != 0) {
        return 1;
    }
    return rowBytes % 4 != 0 ? 2 : 4;
}

} // namespace norvo::renderer::gl
