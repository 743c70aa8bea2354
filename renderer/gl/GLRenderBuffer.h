#pragma once
// An OpenGL render-buffer object of a BF_* format, with its storage
// allocated at construction.

#include "renderer/RenderBuffer.h"
#include "renderer/gl/GLDispatch.h"
#include "renderer/gl/GLFramebufferSupport.h"

#include <cstdint>

namespace norvo::renderer::gl {

class GLExtensions;

class GLRenderBuffer : public RenderBuffer {
public:
    static const ::core::Type sType;
    const ::core::Type& getType() const override { return sType; }

    // Throws core::IllegalStateException without an OpenGL renderer,
    // core::UnsupportedOperationException without frame-buffer objects and
    // RenderException when OpenGL makes no buffer of that format and size;
    // no OpenGL object is left behind then.
    GLRenderBuffer(std::int32_t format, std::uint32_t width, std::uint32_t height);
    ~GLRenderBuffer() override;

    GLuint getRenderBufferObject() const { return mRenderBufferObject; }
    GLenum getInternalFormat() const { return mInternalFormat; }

    // The OpenGL internal format of a BF_* format; 0 (and the error logged)
    // for a format a render buffer cannot have.
    static GLenum internalFormatOf(std::int32_t format);

private:
    void deleteObject();

    const GLExtensions* mExtensions = nullptr;
    GLuint mRenderBufferObject = 0;
    GLenum mInternalFormat;
    GLRendererLink mRenderer;
};

} // namespace norvo::renderer::gl
