#include "renderer/VertexBuffer.h"

namespace norvo::renderer {

VertexBuffer::~VertexBuffer() = default;

} // namespace norvo::renderer
