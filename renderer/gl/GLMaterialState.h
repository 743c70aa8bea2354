#pragma once
// The OpenGL mirror of the front material, the current colour and the colour
// mask. The material shader parameters (ambient, diffuse, specular, emission)
// refer to this state's current values while it lives.

#include "renderer/State.h"
#include "renderer/gl/GLDispatch.h"

namespace norvo::renderer::gl {

class GLRenderer;

class GLMaterialState : public MaterialState {
public:
    // OpenGL refuses a shininess outside this range; it is clamped before
    // it is sent, and current holds what was sent.
    static constexpr float kMaxShininess = 128.0f;

    explicit GLMaterialState(GLRenderer& renderer);
    // Points the material parameters back at their defaults.
    ~GLMaterialState() override;

    void apply() override;
    void readBack() override;

private:
    void applyLighting();
    void resetMaterial();
    // Points the parameter of that meaning at the value and counts a change.
    void publish(std::int32_t meaning, const float* value);
    void publishAll();

    const GLDispatch& mGL;
};

} // namespace norvo::renderer::gl
