#pragma once
// The built-in "<error.shader>": draws what lost its shader in additive red
// wire-frame, unlit, whatever the object's material says.

#include "shading/Shader.h"

namespace norvo::renderer {

class ErrorShader : public Shader {
public:
    ErrorShader();
    ~ErrorShader() override;

    core::Object* clone(core::CloningOptions& options) const override;

    void activate() override {}
    void deactivate() override {}
    void prepareDraw() override {}
    void parametersChanged() override {}
};

} // namespace norvo::renderer
