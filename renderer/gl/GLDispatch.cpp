/*
 * Resolves each core entry by its full name and reports the first one that is missing.
 */
#include "renderer/gl/GLDispatch.h"

#include "os/GLDriver.h"

namespace norvo::renderer::gl {

const char* GLDispatch::load(os::GLDriver& driver) {
    const char* missing = nullptr;
// Loading goes on after a failure, so later entries are still filled; the name returned is a
// string literal and needs no freeing.
#define NORVO_GL_LOAD_ENTRY(ret, name, params)                                              \
    name = reinterpret_cast<ret(GLAPIENTRY*) params>(driver.coreProcAddress("gl" #name)); \
    if (name == nullptr && missing == nullptr) {                                            \
        missing = "gl" #name;                                                               \
    }
    NORVO_GL_CORE_FUNCTIONS(NORVO_GL_LOAD_ENTRY)
#undef NORVO_GL_LOAD_ENTRY
    return missing;
}

} // namespace norvo::renderer::gl
