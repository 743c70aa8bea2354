/*
 * Implements the renderer's two exception classes: printf-style construction and polymorphic
 * copying.
 */
#include "renderer/RenderException.h"

namespace norvo::renderer {

// Delegates with an empty message first, because the text can be formatted only once the variable
// arguments are open in the body.
RenderException::RenderException(const char* format, ...) : RenderException(Message{}) {
    std::va_list args;
    va_start(args, format);
    setMessage(::core::vformat(format, args));
    va_end(args);
}

// A null target receives a new object of this class, which the caller then owns; an existing
// target keeps its own class and is only copied into.
void RenderException::clone(::core::Exception*& target) const {
    if (target == nullptr) {
        target = new RenderException(Message{getMessage()});
    }
    copyInto(*target);
}

ShaderException::ShaderException(const char* format, ...) : ShaderException(Message{}) {
    std::va_list args;
    va_start(args, format);
    setMessage(::core::vformat(format, args));
    va_end(args);
}

// Overridden so that a fresh copy is a ShaderException and its raise throws that class.
void ShaderException::clone(::core::Exception*& target) const {
    if (target == nullptr) {
        target = new ShaderException(Message{getMessage()});
    }
    copyInto(*target);
}

} // namespace norvo::renderer
