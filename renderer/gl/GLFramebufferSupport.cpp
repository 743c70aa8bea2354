/*
 * Guards the creation and later use of render buffers and frame buffers. Creation is gated by two
 * checks that throw, one for the renderer singleton and one for the driver's entry points.
 * Afterwards a GLRendererLink answers with a plain bool whether the remembered renderer still has
 * its context. Nothing is cached except the pointer and generation inside a link, so each check
 * reads the current state.
 */
#include "renderer/gl/GLFramebufferSupport.h"

#include "core/Exception.h"
#include "core/Logger.h"
#include "renderer/gl/GLExtensions.h"
#include "renderer/gl/GLFeature.h"
#include "renderer/gl/GLRenderer.h"

namespace norvo::renderer::gl {

GLRenderer& requireGLRenderer(const char* what) {
    Renderer* renderer = Renderer::peekInstance();
    if (renderer == nullptr) {
        throw ::core::IllegalStateException("No renderer created yet. Unable to create %s", what);
    }
    // This test is what makes the static_cast below valid: a renderer of another kind must not get
    // past it.
    if (!renderer->getType().isA(GLRenderer::sType)) {
        throw ::core::IllegalStateException("Renderer is not a valid GLRenderer instance. Unable to create %s", what);
    }
    return static_cast<GLRenderer&>(*renderer);
}

void requireFramebufferObjects(const GLExtensions& extensions) {
    if (!extensions.isSupported(kFeatureFramebufferObject)) {
        throw ::core::UnsupportedOperationException("GLRenderer does not support framebuffers");
    }
    const FramebufferObjectEntries& e = extensions.entries().mFramebufferObjects;
    struct Needed {
        const char* name;
        bool found;
    };
    // Pairs each entry point with whether it was found, so that the log can name the missing one
    // while the exception stays the same as for a missing feature. If only
    // glFramebufferTexture1DEXT is null, eight entries pass, the ninth is logged and the call
    // throws.
    const Needed needed[] = {
        {"glGenRenderbuffersEXT", e.GenRenderbuffersEXT != nullptr},
        {"glBindRenderbufferEXT", e.BindRenderbufferEXT != nullptr},
        {"glRenderbufferStorageEXT", e.RenderbufferStorageEXT != nullptr},
        {"glDeleteRenderbuffersEXT", e.DeleteRenderbuffersEXT != nullptr},
        {"glGenFramebuffersEXT", e.GenFramebuffersEXT != nullptr},
        {"glBindFramebufferEXT", e.BindFramebufferEXT != nullptr},
        {"glDeleteFramebuffersEXT", e.DeleteFramebuffersEXT != nullptr},
        {"glCheckFramebufferStatusEXT", e.CheckFramebufferStatusEXT != nullptr},
        {"glFramebufferTexture1DEXT", e.FramebufferTexture1DEXT != nullptr},
        {"glFramebufferTexture2DEXT", e.FramebufferTexture2DEXT != nullptr},
        {"glFramebufferRenderbufferEXT", e.FramebufferRenderbufferEXT != nullptr},
    };
    for (const Needed& entry : needed) {
        if (!entry.found) {
            logging::engineLog().error("The driver lacks %s", entry.name);
            throw ::core::UnsupportedOperationException("GLRenderer does not support framebuffers");
        }
    }
}

GLRendererLink::GLRendererLink(GLRenderer& renderer) : mRenderer(&renderer), mGeneration(renderer.getGeneration()) {}

bool GLRendererLink::isAlive() const {
    const Renderer* current = Renderer::peekInstance();
    // The order matters: mRenderer is a raw pointer that does not keep its renderer alive, so it
    // is followed only once a singleton with the remembered generation exists. With no singleton,
    // or another generation, the answer is false without reading through it.
    return current != nullptr && current->getGeneration() == mGeneration && mRenderer->getMainRenderContext() != nullptr;
}

void drainGLErrors(const GLDispatch& gl) {
    // A lost context answers an error for ever: stop after a bounded number.
    for (int i = 0; i < 32 && gl.GetError() != GL_NO_ERROR; ++i) {
    }
}

} // namespace norvo::renderer::gl
