/*
 * Gives DynamicGLU the Linux library name, dlopen and dlsym, and checks at compile time that its
 * plain types fit GLU's.
 */
#include "os/linux/LinuxGLU.h"

#include <GL/glu.h>
#include <dlfcn.h>

#include <type_traits>

namespace norvo::os {

GLU& GLU::instance() {
    static GLU* const sGLU = new linux_backend::LinuxGLU();
    return *sGLU;
}

namespace linux_backend {

// DynamicGLU calls the builders through plain types; they must be GLU's.
static_assert(std::is_same_v<decltype(&::gluBuild2DMipmaps),
                             GLint (*)(GLenum, GLint, GLsizei, GLsizei, GLenum, GLenum, const void*)>);
// Passing int-sized values for these types is only valid while each is four bytes wide.
static_assert(sizeof(GLint) == 4 && sizeof(GLenum) == 4 && sizeof(GLsizei) == 4);

const char* LinuxGLU::libraryName() const {
    return "libGLU.so.1";
}

void* LinuxGLU::openLibrary() {
    // RTLD_LOCAL keeps GLU's symbols out of global lookup; they are reached through this handle.
    return dlopen(libraryName(), RTLD_NOW | RTLD_LOCAL);
}

void* LinuxGLU::findSymbol(void* library, const char* name) {
    return dlsym(library, name);
}

} // namespace linux_backend
} // namespace norvo::os
