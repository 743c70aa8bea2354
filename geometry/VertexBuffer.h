#pragma once
// The renderer's vertex buffer made from mesh data: the counted handle that
// mesh data keeps to it. The renderer's implementation adds the attributes
// it draws from.

#include "object/Object.h"

namespace norvo::renderer {

class VertexBuffer : public core::Object {
public:
    VertexBuffer() = default;
    VertexBuffer(const VertexBuffer&) = delete;
    VertexBuffer& operator=(const VertexBuffer&) = delete;
    ~VertexBuffer() override;
};

} // namespace norvo::renderer
