#pragma once
// Hands a vertex buffer's arrays to OpenGL before drawing. Drawing calls
// setUpVertexArrays only when the buffer to draw differs from the one set up
// last (by object or version), and the texture-coordinate arrays before the
// ranges of every pass.

namespace norvo::renderer::gl {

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

} // namespace norvo::renderer::gl
