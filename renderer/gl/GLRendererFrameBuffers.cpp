/*
 * Creates render buffers and frame buffers, filling in a width or height of 0 from the current
 * context, and sets the viewport for a window or an offscreen target.
 */
#include "renderer/gl/GLRenderer.h"

#include "renderer/RenderContext.h"
#include "renderer/gl/GLRenderBuffer.h"

namespace norvo::renderer::gl {

namespace {

// 0 takes the current context's extent.
std::uint32_t orContext(std::uint32_t value, const RenderContext* context, std::uint32_t Viewport::*extent) {
    // With no current context a 0 stays 0. Width and height are resolved separately, so 256 by 0
    // in an 800 by 600 context gives 256 by 600.
    if (value != 0 || context == nullptr) {
        return value;
    }
    return context->getSettings().mViewport.*extent;
}

} // namespace

::core::SmartPtr<RenderBuffer> GLRenderer::createRenderBuffer(std::int32_t format, std::uint32_t width,
                                                              std::uint32_t height) {
    return ::core::SmartPtr<RenderBuffer>(new GLRenderBuffer(format, orContext(width, mCurrentContext, &Viewport::mWidth),
                                                             orContext(height, mCurrentContext, &Viewport::mHeight)));
}

::core::SmartPtr<FrameBuffer> GLRenderer::createFrameBuffer(std::uint32_t width, std::uint32_t height) {
    return ::core::SmartPtr<FrameBuffer>(new GLFrameBuffer(orContext(width, mCurrentContext, &Viewport::mWidth),
                                                           orContext(height, mCurrentContext, &Viewport::mHeight)));
}

void GLRenderer::setFrameBufferViewport(const Viewport& viewport, bool offscreen) {
    mTargetViewport = viewport;
    if (!offscreen) {
        setViewport(viewport);
        return;
    }
    // An offscreen target takes the rectangle as it is, without the row flip or the rotation of
    // setViewport.
    mViewport = viewport;
    mGL.Viewport(viewport.mX, viewport.mY, static_cast<GLsizei>(viewport.mWidth),
                 static_cast<GLsizei>(viewport.mHeight));
}

} // namespace norvo::renderer::gl
