#pragma once
// Maps the lights of one shader pass onto the fixed-function lights of the
// graphics API and publishes the same values as shader parameters, so that
// fixed-function and shader passes light alike.

#include <bitset>
#include <cstdint>

namespace norvo::scene {
class FX;
}

namespace norvo::renderer {

class LightingManager {
public:
    LightingManager() = default;
    LightingManager(const LightingManager&) = delete;
    LightingManager& operator=(const LightingManager&) = delete;
    virtual ~LightingManager() = default;

    virtual void setLocalViewer(bool localViewer) = 0;
    virtual bool getLocalViewer() const = 0;
    // Sends the requested list; returns the number of light changes.
    virtual std::uint32_t applyLights() = 0;
    virtual void setLightingEnabled(bool enabled) = 0;

    // The requested list a shader pass fills for the next pass.
    virtual std::uint32_t getCapacity() const = 0;
    virtual std::uint32_t getRequestedCount() const = 0;
    // Appends one light; false when the list is full.
    virtual bool addRequestedLight(scene::FX& light) = 0;
    virtual void clearRequestedLights() = 0;
    // The caller's mirror of whether lighting is switched on: the shader
    // pass keeps it next to its setLightingEnabled calls.
    virtual bool isLightingOn() const = 0;
    virtual void setLightingOn(bool on) = 0;
};

} // namespace norvo::renderer
