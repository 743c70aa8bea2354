#include "os/win32/Win32GLU.h"

#include <windows.h>

#include <GL/glu.h>

namespace norvo::os {

GLU& GLU::instance() {
    static GLU* const sGLU = new win32::Win32GLU();
    return *sGLU;
}

namespace win32 {

// DynamicGLU calls the builders through plain types; GLU's are 32-bit ones.
static_assert(sizeof(GLint) == 4 && sizeof(GLenum) == 4 && sizeof(GLsizei) == 4);

const char* Win32GLU::libraryName() const {
    return "glu32.dll";
}

void* Win32GLU::openLibrary() {
    return reinterpret_cast<void*>(LoadLibraryA(libraryName()));
}

void* Win32GLU::findSymbol(void* library, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

} // namespace win32
} // namespace norvo::os
