/*
 * Holds the device-independent part of a render target: its size, its effective viewport, which
 * starts out equal to the size, and checked access to the attachment slots.
 */
#include "renderer/FrameBuffer.h"

namespace norvo::renderer {

NORVO_DEFINE_TYPE(FrameBuffer, "FrameBuffer", &core::Object::sType)

namespace {

Viewport viewportOf(std::uint32_t width, std::uint32_t height) {
    // A height of 0 gives aspect 0 instead of a division by zero; 800 by 600 gives about 1.333.
    const float aspect = height != 0 ? static_cast<float>(width) / static_cast<float>(height) : 0.0f;
    return Viewport{0, 0, width, height, aspect, false};
}

} // namespace

FrameBuffer::FrameBuffer(std::uint32_t width, std::uint32_t height)
    : mSize(viewportOf(width, height)), mEffectiveViewport(viewportOf(width, height)) {}

FrameBuffer::~FrameBuffer() = default;

RenderBuffer* FrameBuffer::getAttachment(std::int32_t index) const {
    return isValidIndex(index) ? mAttachments[static_cast<std::size_t>(index)].get() : nullptr;
}

} // namespace norvo::renderer
