/*
 * Supplies the type record and the out-of-line destructor of the render buffer base.
 */
#include "renderer/RenderBuffer.h"

namespace norvo::renderer {

NORVO_DEFINE_TYPE(RenderBuffer, "RenderBuffer", &core::Object::sType)

RenderBuffer::~RenderBuffer() = default;

} // namespace norvo::renderer
