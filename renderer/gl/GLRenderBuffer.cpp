/*
 * Creates an OpenGL render-buffer object with storage for one format and size, and deletes it
 * again. The constructor translates the format, checks for frame-buffer object support, makes the
 * name and allocates the storage, with an OpenGL error turned into an exception. The failure path
 * and the destructor share deleteObject, which resets the name to 0 so that a second call does
 * nothing.
 */
#include "renderer/gl/GLRenderBuffer.h"

#include "core/Logger.h"
#include "renderer/RenderException.h"
#include "renderer/gl/GLExtensions.h"
#include "renderer/gl/GLRenderer.h"
#include "texture/PixelFormat.h"

#include <algorithm>
#include <iterator>

namespace norvo::renderer::gl {

NORVO_DEFINE_TYPE(GLRenderBuffer, "GLRenderBuffer", &RenderBuffer::sType)

namespace {

struct InternalFormat {
    std::int32_t format;
    GLenum internal;
};

// Searched from the front by internalFormatOf; a format without a row here cannot become a render
// buffer.
constexpr InternalFormat kInternalFormats[] = {
    {texture::BF_RGB, GL_RGB},
    {texture::BF_RGBA, GL_RGBA},
    {texture::BF_RGB_FP16, GL_RGB16F_ARB},
    {texture::BF_RGBA_FP16, GL_RGBA16F_ARB},
    {texture::BF_RGB_FP32, GL_RGBA32F_ARB},
    {texture::BF_RGBA_FP32, GL_RGBA32F_ARB},
    {texture::BF_DEPTH16, GL_DEPTH_COMPONENT16},
    {texture::BF_DEPTH24, GL_DEPTH_COMPONENT24},
    {texture::BF_DEPTH24_STENCIL8, GL_DEPTH24_STENCIL8_EXT},
};

} // namespace

GLenum GLRenderBuffer::internalFormatOf(std::int32_t format) {
    const auto* row = std::find_if(std::begin(kInternalFormats), std::end(kInternalFormats),
                                   [format](const InternalFormat& entry) { return entry.format == format; });
    if (row != std::end(kInternalFormats)) {
        return row->internal;
    }
    logging::engineLog().error("Invalid RenderBuffer format: %s (%d)", texture::formatName(format), format);
    return 0;
}

// An unsupported format is not stopped in the initialisers: its internal format is 0, which OpenGL
// rejects when the storage is requested, and that error leads to the exception.
GLRenderBuffer::GLRenderBuffer(std::int32_t format, std::uint32_t width, std::uint32_t height)
    : RenderBuffer(format, width, height),
      mInternalFormat(internalFormatOf(format)),
      mRenderer(requireGLRenderer("RenderTarget")) {
    GLRenderer& renderer = mRenderer.renderer();
    mExtensions = &renderer.getExtensions();
    requireFramebufferObjects(*mExtensions);

    const FramebufferObjectEntries& fbo = mExtensions->entries().mFramebufferObjects;
    const GLDispatch& gl = renderer.gl();
    const auto fail = [&] {
        return RenderException("Unable to create requested render target (format=%X,width=%d,height=%d)",
                               static_cast<unsigned>(format), static_cast<int>(width), static_cast<int>(height));
    };
    fbo.GenRenderbuffersEXT(1, &mRenderBufferObject);
    if (mRenderBufferObject == 0) {
        throw fail();
    }
    try {
        // OpenGL keeps errors until they are read, so one left by an earlier call would be blamed
        // on the allocation below.
        drainGLErrors(gl);
        fbo.BindRenderbufferEXT(GL_RENDERBUFFER_EXT, mRenderBufferObject);
        fbo.RenderbufferStorageEXT(GL_RENDERBUFFER_EXT, mInternalFormat, static_cast<GLsizei>(width),
                                   static_cast<GLsizei>(height));
        // An unknown internal format or an oversized buffer: OpenGL raises an
        // error and the object has no storage to render into.
        const GLenum error = gl.GetError();
        // Unbound before the error is examined, so neither outcome leaves this buffer bound.
        fbo.BindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
        if (error != GL_NO_ERROR) {
            logging::engineLog().error("OpenGL error: %s (%X)", "glRenderbufferStorageEXT", error);
            throw fail();
        }
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the name has to
        // be deleted here.
        fbo.BindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
        deleteObject();
        throw;
    }
}

GLRenderBuffer::~GLRenderBuffer() {
    deleteObject();
}

void GLRenderBuffer::deleteObject() {
    if (mRenderBufferObject == 0) {
        return;
    }
    // The name belongs to the context of the renderer that made it: once
    // that renderer is gone the name went with its context.
    if (mRenderer.isAlive()) {
        mExtensions->entries().mFramebufferObjects.DeleteRenderbuffersEXT(1, &mRenderBufferObject);
    }
    mRenderBufferObject = 0;
}

} // namespace norvo::renderer::gl
