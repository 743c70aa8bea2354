#pragma once
// The lighting manager on OpenGL's fixed-function lights. The shader pass
// fills the requested list, the drawing code calls update after it applied
// the pass's states; update sends the list when it differs from the applied
// one, and once in every new frame, since a moving camera or a moving light
// changes OpenGL's eye-space positions without changing the list.

#include "core/SmartPtr.h"
#include "renderer/LightingManager.h"
#include "scene/FX.h"

#include <cstdint>
#include <vector>

namespace norvo::renderer::gl {

class GLRenderer;

class GLLightingManager : public LightingManager {
public:
    // Sets up OpenGL's light model and disables every light. separateSpecular:
    // OpenGL 1.2 or later, which knows GL_LIGHT_MODEL_COLOR_CONTROL.
    GLLightingManager(GLRenderer& renderer, std::uint32_t capacity, bool separateSpecular);
    ~GLLightingManager() override;

    void setLocalViewer(bool localViewer) override;
    bool getLocalViewer() const override { return mLocalViewer; }
    std::uint32_t applyLights() override;
    void setLightingEnabled(bool enabled) override;

    // Does nothing when the low 16 bits are 0, or when the requested list
    // equals the applied one within the frame of the last update.
    void update(std::uint32_t bits);

    std::uint32_t getCapacity() const override { return mCapacity; }
    std::uint32_t getAppliedCount() const { return mAppliedCount; }
    std::uint32_t getRequestedCount() const override { return mRequestedCount; }
    const scene::FX* getAppliedLight(std::uint32_t i) const {
        return i < mAppliedCount ? mApplied[i].get() : nullptr;
    }
    // The requested list: empty entries and lights beyond the capacity are
    // left out; returns the number kept. The list holds counted references,
    // so a light freed meanwhile cannot be taken for a new one at its address.
    std::uint32_t setRequestedLights(scene::FX* const* lights, std::uint32_t count);
    // Appends one light; false when the list is full.
    bool addRequestedLight(scene::FX& light) override;
    void clearRequestedLights() override;

    bool isLightingOn() const override { return mLightingOn; }
    void setLightingOn(bool on) override { mLightingOn = on; }
    const float* getGlobalAmbient() const { return mGlobalAmbient; }

    // OpenGL's limits on spot values: cut-off in degrees 0..90 or 180,
    // exponent 0..128; attenuations are never negative.
    static float clampCutOff(float degrees);
    static float clampExponent(float exponent);
    static float clampAttenuation(float attenuation);

private:
    using LightList = std::vector<::core::SmartPtr<scene::FX>>;

    void sendLight(std::uint32_t i, const scene::FX& light, bool wasApplied);

    std::uint32_t mCapacity;
    std::uint32_t mAppliedCount = 0;
    std::uint32_t mRequestedCount = 0;
    LightList mApplied;
    LightList mRequested;
    bool mLightingOn = true;
    GLRenderer& mRenderer;
    bool mLocalViewer = true;
    std::uint32_t mLastFrame = 0;
    float mGlobalAmbient[4] = {0.0f, 0.0f, 0.0f, 1.0f};
};

} // namespace norvo::renderer::gl
