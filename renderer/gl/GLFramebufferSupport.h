#pragma once
// What render buffers and frame buffers need of the renderer: the OpenGL
// renderer singleton, frame-buffer objects with every entry point they call,
// and a way to tell whether the renderer that made an object still owns a
// context (only then may its OpenGL names be touched).

#include "renderer/gl/GLDispatch.h"

#include <cstdint>

namespace norvo::renderer::gl {

class GLExtensions;
class GLRenderer;

// The renderer singleton as the OpenGL renderer; what names the object being
// made in the messages ("RenderTarget", "FrameBuffer"). Throws
// core::IllegalStateException without one.
GLRenderer& requireGLRenderer(const char* what);

// Throws core::UnsupportedOperationException unless frame-buffer objects are
// present and every entry point render and frame buffers call was found
// (the feature itself only needs glBindFramebufferEXT).
void requireFramebufferObjects(const GLExtensions& extensions);

// The renderer an object was made by, remembered by the generation of its
// initialisation: a reinitialised renderer has a new context.
class GLRendererLink {
public:
    explicit GLRendererLink(GLRenderer& renderer);

    GLRenderer& renderer() const { return *mRenderer; }
    // True while the maker is the renderer singleton and has its context.
    bool isAlive() const;

private:
    GLRenderer* mRenderer;
    std::uint64_t mGeneration;
};

// Reads pending OpenGL errors until none is left, so that the next check
// sees only what the following call raises.
void drainGLErrors(const GLDispatch& gl);

} // namespace norvo::renderer::gl
