#pragma once
// The built-in "<reflection.mask.shader>": a lit pass over texture-property
// stages 0 and 1, and, where the renderer has cube maps, a second pass that
// adds the reflection of stages 4 and 6 where the first pass drew.

#include "shading/Shader.h"

namespace norvo::renderer {

class ReflectionMaskShader : public Shader {
public:
    ReflectionMaskShader();
    ~ReflectionMaskShader() override;

    core::Object* clone(core::CloningOptions& options) const override;
    void copyTo(core::Object& copy, core::CloningOptions& options) const override;

    // 0 (nothing changed) when the object has no texture property of its
    // own (no context, or the slot is empty or holds the shared default);
    // else 255.
    std::uint16_t applyStates(const scene::PropertySet* renderContext, ShaderPass& pass) override;

    void activate() override {}
    void deactivate() override {}
    void prepareDraw() override {}
    void parametersChanged() override {}

    ShaderPass* getFirstPass() const { return mFirstPass; }
    // Null on a renderer without cube-map textures.
    ShaderPass* getSecondPass() const { return mSecondPass; }

private:
    ShaderPass* mFirstPass = nullptr;
    ShaderPass* mSecondPass = nullptr;
};

} // namespace norvo::renderer
