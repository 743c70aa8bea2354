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

    // True only when apply would send nothing and change nothing (see
    // GLStates.h). A shininess outside the range that OpenGL takes is never
    // settled: apply compares its clamped value.
    bool isSettled() const {
        const MaterialRecord& r = mRequested;
        const MaterialRecord& c = mCurrent;
        const float shininess = r.shininess();
        const bool ambient = same4(r.mAmbient, c.mAmbient);
        const bool diffuse = same4(r.mDiffuse, c.mDiffuse);
        const bool specular = same4(r.mSpecular, c.mSpecular);
        const bool emission = same4(r.mEmission, c.mEmission);
        const bool color = same4(r.mDiffuse, mLastColor);
        const bool material = ambient & diffuse & specular & (shininess >= 0.0f) & (shininess <= kMaxShininess) &
                              emission;
        return (r.mLighting == c.mLighting) & ((!r.mLighting) | material) & color &
               (r.mColorMask == c.mColorMask);
    }

    void apply() override;
    void readBack() override;

private:
    static bool same4(const float* a, const float* b) {
        return (a[0] == b[0]) & (a[1] == b[1]) & (a[2] == b[2]) & (a[3] == b[3]);
    }

    void applyLighting();
    void resetMaterial();
    // Points the parameter of that meaning at the value and counts a change.
    void publish(std::int32_t meaning, const float* value);
    void publishAll();

    const GLDispatch& mGL;
};

} // namespace norvo::renderer::gl
