/*
 * Lets the engine call OpenGL 1.1 through a table of function pointers rather than through linked
 * symbols. One macro list holds the return type, name and parameters of each function, and whoever
 * expands it supplies the macro X that turns a row into code. Here a row becomes a null member of
 * the table; in the loader the same row becomes a look-up, a cast to the same type and a null
 * check. The table must be loaded, and the result of the load checked, before the first call
 * through it.
 */
#pragma once
// The OpenGL 1.1 entry points the engine calls, taken from the system
// library when the renderer is constructed. Everything newer comes only
// through the extension table. The list is the single place that names them:
// it declares the table and drives the loading.

#include "renderer/gl/GLHeaders.h"

namespace norvo::os {
// A forward declaration is enough because load takes the driver by reference. Users of the table
// are thus spared the driver's header; the source file that defines load includes it, since it
// calls a member of the driver.
class GLDriver;
}

namespace norvo::renderer::gl {

// X(return type, name without the gl prefix, parameter list)
#define NORVO_GL_CORE_FUNCTIONS(X)                                                                        \
    X(GLenum, GetError, (void))                                                                           \
    X(const GLubyte*, GetString, (GLenum name))                                                           \
    X(void, GetBooleanv, (GLenum pname, GLboolean * params))                                              \
    X(void, GetIntegerv, (GLenum pname, GLint * params))                                                  \
    X(void, GetFloatv, (GLenum pname, GLfloat * params))                                                  \
    X(void, GetDoublev, (GLenum pname, GLdouble * params))                                                \
    X(void, GetPointerv, (GLenum pname, void** params))                                                   \
    X(void, Enable, (GLenum cap))                                                                         \
    X(void, Disable, (GLenum cap))                                                                        \
    X(GLboolean, IsEnabled, (GLenum cap))                                                                 \
    X(void, Hint, (GLenum target, GLenum mode))                                                           \
    X(void, Flush, (void))                                                                                \
    X(void, Finish, (void))                                                                               \
    X(void, Clear, (GLbitfield mask))                                                                     \
    X(void, ClearColor, (GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha))                    \
    X(void, ClearDepth, (GLclampd depth))                                                                 \
    X(void, ClearStencil, (GLint s))                                                                      \
    X(void, Viewport, (GLint x, GLint y, GLsizei width, GLsizei height))                                  \
    X(void, Scissor, (GLint x, GLint y, GLsizei width, GLsizei height))                                   \
    X(void, DepthRange, (GLclampd zNear, GLclampd zFar))                                                  \
    X(void, DrawBuffer, (GLenum mode))                                                                    \
    X(void, ReadBuffer, (GLenum mode))                                                                    \
    X(void, ReadPixels, (GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type,     \
                         void* pixels))                                                                   \
    X(void, PixelStorei, (GLenum pname, GLint param))                                                     \
    X(void, MatrixMode, (GLenum mode))                                                                    \
    X(void, LoadIdentity, (void))                                                                         \
    X(void, LoadMatrixf, (const GLfloat* m))                                                              \
    X(void, MultMatrixf, (const GLfloat* m))                                                              \
    X(void, PushMatrix, (void))                                                                           \
    X(void, PopMatrix, (void))                                                                            \
    X(void, Rotatef, (GLfloat angle, GLfloat x, GLfloat y, GLfloat z))                                    \
    X(void, Translatef, (GLfloat x, GLfloat y, GLfloat z))                                                \
    X(void, Scalef, (GLfloat x, GLfloat y, GLfloat z))                                                    \
    X(void, Ortho, (GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble zNear,         \
                    GLdouble zFar))                                                                       \
    X(void, PushAttrib, (GLbitfield mask))                                                                \
    X(void, PopAttrib, (void))                                                                            \
    X(void, Begin, (GLenum mode))                                                                         \
    X(void, End, (void))                                                                                  \
    X(void, Vertex3f, (GLfloat x, GLfloat y, GLfloat z))                                                  \
    X(void, Vertex3fv, (const GLfloat* v))                                                                \
    X(void, Normal3f, (GLfloat nx, GLfloat ny, GLfloat nz))                                               \
    X(void, Color4f, (GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha))                           \
    X(void, Color4fv, (const GLfloat* v))                                                                 \
    X(void, TexCoord2f, (GLfloat s, GLfloat t))                                                           \
    X(void, VertexPointer, (GLint size, GLenum type, GLsizei stride, const void* pointer))                \
    X(void, NormalPointer, (GLenum type, GLsizei stride, const void* pointer))                            \
    X(void, ColorPointer, (GLint size, GLenum type, GLsizei stride, const void* pointer))                 \
    X(void, TexCoordPointer, (GLint size, GLenum type, GLsizei stride, const void* pointer))              \
    X(void, EnableClientState, (GLenum array))                                                            \
    X(void, DisableClientState, (GLenum array))                                                           \
    X(void, DrawArrays, (GLenum mode, GLint first, GLsizei count))                                        \
    X(void, DrawElements, (GLenum mode, GLsizei count, GLenum type, const void* indices))                 \
    X(void, GenTextures, (GLsizei n, GLuint * textures))                                                  \
    X(void, DeleteTextures, (GLsizei n, const GLuint* textures))                                          \
    X(void, BindTexture, (GLenum target, GLuint texture))                                                 \
    X(GLboolean, IsTexture, (GLuint texture))                                                             \
    X(void, TexImage1D, (GLenum target, GLint level, GLint internalFormat, GLsizei width, GLint border,   \
                         GLenum format, GLenum type, const void* pixels))                                 \
    X(void, TexImage2D, (GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height, \
                         GLint border, GLenum format, GLenum type, const void* pixels))                   \
    X(void, TexSubImage2D, (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width,      \
                            GLsizei height, GLenum format, GLenum type, const void* pixels))              \
    X(void, CopyTexImage2D, (GLenum target, GLint level, GLenum internalFormat, GLint x, GLint y,         \
                             GLsizei width, GLsizei height, GLint border))                                \
    X(void, CopyTexSubImage2D, (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint x,        \
                                GLint y, GLsizei width, GLsizei height))                                  \
    X(void, GetTexImage, (GLenum target, GLint level, GLenum format, GLenum type, void* pixels))          \
    X(void, GetTexLevelParameteriv, (GLenum target, GLint level, GLenum pname, GLint * params))           \
    X(void, TexParameteri, (GLenum target, GLenum pname, GLint param))                                    \
    X(void, TexParameterf, (GLenum target, GLenum pname, GLfloat param))                                  \
    X(void, TexParameterfv, (GLenum target, GLenum pname, const GLfloat* params))                         \
    X(void, GetTexParameteriv, (GLenum target, GLenum pname, GLint * params))                             \
    X(void, TexEnvi, (GLenum target, GLenum pname, GLint param))                                          \
    X(void, TexEnvf, (GLenum target, GLenum pname, GLfloat param))                                        \
    X(void, TexEnvfv, (GLenum target, GLenum pname, const GLfloat* params))                               \
    X(void, GetTexEnviv, (GLenum target, GLenum pname, GLint * params))                                   \
    X(void, GetTexEnvfv, (GLenum target, GLenum pname, GLfloat * params))                                 \
    X(void, TexGeni, (GLenum coord, GLenum pname, GLint param))                                           \
    X(void, TexGenfv, (GLenum coord, GLenum pname, const GLfloat* params))                                \
    X(void, GetTexGeniv, (GLenum coord, GLenum pname, GLint * params))                                    \
    X(void, BlendFunc, (GLenum sfactor, GLenum dfactor))                                                  \
    X(void, AlphaFunc, (GLenum func, GLclampf ref))                                                       \
    X(void, DepthFunc, (GLenum func))                                                                     \
    X(void, DepthMask, (GLboolean flag))                                                                  \
    X(void, ColorMask, (GLboolean red, GLboolean green, GLboolean blue, GLboolean alpha))                 \
    X(void, StencilFunc, (GLenum func, GLint ref, GLuint mask))                                           \
    X(void, StencilOp, (GLenum fail, GLenum zfail, GLenum zpass))                                         \
    X(void, StencilMask, (GLuint mask))                                                                   \
    X(void, CullFace, (GLenum mode))                                                                      \
    X(void, FrontFace, (GLenum mode))                                                                     \
    X(void, PolygonMode, (GLenum face, GLenum mode))                                                      \
    X(void, PolygonOffset, (GLfloat factor, GLfloat units))                                               \
    X(void, ShadeModel, (GLenum mode))                                                                    \
    X(void, LineWidth, (GLfloat width))                                                                   \
    X(void, PointSize, (GLfloat size))                                                                    \
    X(void, Materialf, (GLenum face, GLenum pname, GLfloat param))                                        \
    X(void, Materialfv, (GLenum face, GLenum pname, const GLfloat* params))                               \
    X(void, GetMaterialfv, (GLenum face, GLenum pname, GLfloat * params))                                 \
    X(void, ColorMaterial, (GLenum face, GLenum mode))                                                    \
    X(void, Lightf, (GLenum light, GLenum pname, GLfloat param))                                          \
    X(void, Lightfv, (GLenum light, GLenum pname, const GLfloat* params))                                 \
    X(void, GetLightfv, (GLenum light, GLenum pname, GLfloat * params))                                   \
    X(void, LightModeli, (GLenum pname, GLint param))                                                     \
    X(void, LightModelfv, (GLenum pname, const GLfloat* params))                                          \
    X(void, Fogi, (GLenum pname, GLint param))                                                            \
    X(void, Fogf, (GLenum pname, GLfloat param))                                                          \
    X(void, Fogfv, (GLenum pname, const GLfloat* params))                                                 \
    X(void, ClipPlane, (GLenum plane, const GLdouble* equation))

// Members carry the GL name without its prefix, so glBindTexture is reached as the member
// BindTexture. The table owns nothing: it holds plain addresses, which can be copied with it and
// stay valid only while the library they came from is loaded. A call acts on whatever context is
// current on the calling thread, as with any GL function. Since load reports a missing entry as a
// failure of the whole table, a function newer than 1.1 does not belong in the list: a library
// without it would make the load fail, where an extension group merely keeps a null member.
struct GLDispatch {
// The row for GetError becomes "GLenum(GLAPIENTRY* GetError)(void) = nullptr;". The parameter list
// of a row is wrapped in its own parentheses, which keeps its commas from splitting it into
// several macro arguments and lets it serve directly as the parameter part of the pointer type.
// GLAPIENTRY has to stay in the declaration: it carries the calling convention of the GL library,
// which on 32-bit Windows differs from the compiler's default, and a call with the wrong
// convention would corrupt the stack.
#define NORVO_GL_DECLARE_ENTRY(ret, name, params) ret(GLAPIENTRY* name) params = nullptr;
    // Members come out in list order and all start null, so a call made before load goes through a
    // null pointer. To add a 1.1 function, add one row to the list; the member and its look-up
    // both follow from it, and no other line needs to change.
    NORVO_GL_CORE_FUNCTIONS(NORVO_GL_DECLARE_ENTRY)
#undef NORVO_GL_DECLARE_ENTRY

    // Fills every entry from the driver's system library. Returns the name of
    // the first entry point the library lacks (the table is then unusable),
    // or null when all were found.
    const char* load(os::GLDriver& driver);
};

} // namespace norvo::renderer::gl
