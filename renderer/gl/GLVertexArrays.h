#pragma once
// Hands a vertex buffer's arrays to OpenGL before drawing. Drawing calls
// setUpVertexArrays only when the buffer to draw differs from the one set up
// last (by object or version), and the texture-coordinate arrays before the
// ranges of every pass.

#include <cstdint>

namespace norvo::renderer::gl {

class GLVertexAttribute;

class GLRenderer;
class GLVertexBuffer;

// Position, normal and colour arrays and the index buffer of buffer;
// previous is the buffer set up last time (null for none). Without a
// buffer, every array of the fixed-function pipeline is disabled. An
// attribute whose host bytes are gone counts as absent, and a buffer
// without an INDEX attribute leaves no index buffer bound.
void setUpVertexArrays(GLRenderer& renderer, const GLVertexBuffer* buffer, const GLVertexBuffer* previous);

// For texture units 0 to min(units, 4) - 1: the texture coordinates of the
// UV set of the unit's current stage when that stage has a texture,
// otherwise the unit's coordinate array disabled.
void setUpTextureCoordinateArrays(GLRenderer& renderer, const GLVertexBuffer& buffer);

// What the texture-coordinate arrays were last set up from, so that a draw
// that would set up the same again can leave them.
struct CoordinateArrays {
    static constexpr int kUnits = 4;
    const GLVertexAttribute* mUnits[kUnits] = {};
    std::int32_t mCount = 0;
    const GLVertexBuffer* mBuffer = nullptr;
    std::uint32_t mVersion = 0;
    // False until a set-up was recorded, and again whenever the arrays may
    // have been changed behind drawing's back.
    bool mKnown = false;
};

// As setUpTextureCoordinateArrays, but without any call when the arrays
// recorded in last are what this buffer and the current stages would set up:
// every unit disabled, or every enabled one drawn from a buffer object of
// the same buffer and version (host memory may have moved, so those are
// always set up again). Records what it set up.
void setUpTextureCoordinateArraysIfChanged(GLRenderer& renderer, const GLVertexBuffer& buffer,
                                           CoordinateArrays& last);

} // namespace norvo::renderer::gl
