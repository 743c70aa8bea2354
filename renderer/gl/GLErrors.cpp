/*
 * Reports at most one error code per call; the overload without a logger passes the engine's log
 * on to the one with it.
 */
#include "renderer/gl/GLErrors.h"

#include "core/Logger.h"

namespace norvo::renderer::gl {

GLenum checkGLError(const GLDispatch& gl, const char* what) {
    return checkGLError(gl, what, logging::engineLog());
}

GLenum checkGLError(const GLDispatch& gl, const char* what, logging::Logger& log) {
    const GLenum code = gl.GetError();
    if (code != GL_NO_ERROR) {
        log.warning("OpenGL error: %s (%X)", what, code);
    }
    return code;
}

} // namespace norvo::renderer::gl
