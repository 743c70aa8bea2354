#pragma once
// OpenGL errors after queries are reported, never thrown.

#include "renderer/gl/GLDispatch.h"

namespace logging {
class Logger;
}

namespace norvo::renderer::gl {

// Takes the pending OpenGL error; a real one is logged at warning level as
// "OpenGL error: <what> (<code>)". Returns the code (GL_NO_ERROR for none).
GLenum checkGLError(const GLDispatch& gl, const char* what);
GLenum checkGLError(const GLDispatch& gl, const char* what, logging::Logger& log);

} // namespace norvo::renderer::gl
