/*
 * Turns the entry lists into code that resolves OpenGL functions by name through the driver. For
 * each group a loadEntries overload is generated that sends every row through lookUpEntry and
 * stores the result, null included. Loading reports no error, so a caller learns of a missing
 * function from allFound, where the group has one, or by testing the member. The same lists also
 * yield the plain names.
 */
#include "renderer/gl/GLEntryPoints.h"

#include <string>

namespace norvo::renderer::gl {

// With CoreThenArb, BindBuffer is tried as glBindBuffer and, if that is null, as glBindBufferARB.
// With Exact a failed first look-up is final. The result is null when no tried name is known.
void* lookUpEntry(os::GLDriver& driver, const char* coreName, EntryLookup rule) {
    void* entry = driver.procAddress(coreName);
    if (entry == nullptr && rule == EntryLookup::CoreThenArb) {
        // The temporary string lives until the end of this full expression, so its characters stay
        // valid during the call.
        entry = driver.procAddress((std::string(coreName) + "ARB").c_str());
    }
    return entry;
}

// Relies on the enclosing function naming its parameters driver and entries. Storing is
// unconditional, so loading again replaces an old pointer even with null.
#define NORVO_GL_LOAD_EXTENSION_ENTRY(type, name, rule) \
    entries.name = reinterpret_cast<type>(lookUpEntry(driver, "gl" #name, EntryLookup::rule));
#define NORVO_GL_CHECK_EXTENSION_ENTRY(type, name, rule) found = found && entries.name != nullptr;

// LIST is passed as the name of a list macro, which is then expanded with the row macro above;
// Group selects the overload.
#define NORVO_GL_DEFINE_LOADER(Group, LIST)                                 \
    void loadEntries(os::GLDriver& driver, Group& entries) {                \
        LIST(NORVO_GL_LOAD_EXTENSION_ENTRY)                                 \
    }
#define NORVO_GL_DEFINE_ALL_FOUND(Group, LIST)                              \
    bool allFound(const Group& entries) {                                   \
        bool found = true;                                                  \
        LIST(NORVO_GL_CHECK_EXTENSION_ENTRY)                                \
        return found;                                                       \
    }

// A new group needs a line here, a declaration in the header and a line in extensionEntryNames.
NORVO_GL_DEFINE_LOADER(BufferObjectEntries, NORVO_GL_BUFFER_OBJECT_ENTRIES)
NORVO_GL_DEFINE_LOADER(VertexProgramEntries, NORVO_GL_VERTEX_PROGRAM_ENTRIES)
NORVO_GL_DEFINE_LOADER(MultitextureEntries, NORVO_GL_MULTITEXTURE_ENTRIES)
NORVO_GL_DEFINE_LOADER(CompressedTextureEntries, NORVO_GL_COMPRESSED_TEXTURE_ENTRIES)
NORVO_GL_DEFINE_LOADER(ShaderObjectEntries, NORVO_GL_SHADER_OBJECT_ENTRIES)
NORVO_GL_DEFINE_LOADER(FramebufferObjectEntries, NORVO_GL_FRAMEBUFFER_OBJECT_ENTRIES)
NORVO_GL_DEFINE_LOADER(VertexBlendEntries, NORVO_GL_VERTEX_BLEND_ENTRIES)
NORVO_GL_DEFINE_LOADER(QueryEntries, NORVO_GL_QUERY_ENTRIES)
NORVO_GL_DEFINE_LOADER(SingleEntries, NORVO_GL_SINGLE_ENTRIES)

NORVO_GL_DEFINE_ALL_FOUND(BufferObjectEntries, NORVO_GL_BUFFER_OBJECT_ENTRIES)
NORVO_GL_DEFINE_ALL_FOUND(QueryEntries, NORVO_GL_QUERY_ENTRIES)

std::vector<std::string> extensionEntryNames() {
    std::vector<std::string> names;
// Only the first name tried is recorded: ActiveTexture gives glActiveTexture, without its ARB
// fallback.
#define NORVO_GL_NAME_EXTENSION_ENTRY(type, name, rule) names.emplace_back("gl" #name);
    NORVO_GL_BUFFER_OBJECT_ENTRIES(NORVO_GL_NAME_EXTENSION_ENTRY)
    NORVO_GL_VERTEX_PROGRAM_ENTRIES(NORVO_GL_NAME_EXTENSION_ENTRY)
    NORVO_GL_MULTITEXTURE_ENTRIES(NORVO_GL_NAME_EXTENSION_ENTRY)
    NORVO_GL_COMPRESSED_TEXTURE_ENTRIES(NORVO_GL_NAME_EXTENSION_ENTRY)
    NORVO_GL_SHADER_OBJECT_ENTRIES(NORVO_GL_NAME_EXTENSION_ENTRY)
    NORVO_GL_FRAMEBUFFER_OBJECT_ENTRIES(NORVO_GL_NAME_EXTENSION_ENTRY)
    NORVO_GL_VERTEX_BLEND_ENTRIES(NORVO_GL_NAME_EXTENSION_ENTRY)
    NORVO_GL_QUERY_ENTRIES(NORVO_GL_NAME_EXTENSION_ENTRY)
    NORVO_GL_SINGLE_ENTRIES(NORVO_GL_NAME_EXTENSION_ENTRY)
#undef NORVO_GL_NAME_EXTENSION_ENTRY
    return names;
}

} // namespace norvo::renderer::gl
