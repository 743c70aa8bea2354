#pragma once
// The built-in "<default.shader>": one pass with every default, lit by as
// many lights per repeat as the lighting manager holds.

#include "shading/Shader.h"

namespace norvo::renderer {

class DefaultShader : public Shader {
public:
    DefaultShader();
    ~DefaultShader() override;

    core::Object* clone(core::CloningOptions& options) const override;

    void activate() override {}
    void deactivate() override {}
    void prepareDraw() override {}
    void parametersChanged() override {}
};

} // namespace norvo::renderer
