#pragma once
#include "core/Exception.h"

namespace norvo::renderer {

// Reports the base class's type ("Exception"): it has no type of its own.
class RenderException : public ::core::Exception {
public:
    explicit RenderException(const char* format, ...) NORVO_PRINTF(2, 3);
    RenderException(const RenderException&) = default;
    [[noreturn]] void raise() const override { throw RenderException(*this); }
    void clone(::core::Exception*& target) const override;

protected:
    explicit RenderException(Message message) : Exception(std::move(message)) {}
};

// Named by the shader manager's handlers; nothing throws it yet.
class ShaderException : public RenderException {
public:
    explicit ShaderException(const char* format, ...) NORVO_PRINTF(2, 3);
    ShaderException(const ShaderException&) = default;
    [[noreturn]] void raise() const override { throw ShaderException(*this); }
    void clone(::core::Exception*& target) const override;

protected:
    explicit ShaderException(Message message) : RenderException(std::move(message)) {}
};

} // namespace norvo::renderer
