#pragma once
// An observer of a shader's passes: told after a pass's states and after its
// lights were applied, and free to change the flags the pass reports.

#include "core/IRefCount.h"

#include <cstdint>

namespace norvo::scene {
class EffectList;
class PropertySet;
} // namespace norvo::scene

namespace norvo::renderer {

class ShaderListener : public ::core::IRefCount {
public:
    // Bits of the flags word: which of the two calls the listener wants.
    static constexpr std::uint32_t kStatesApplied = 1;
    static constexpr std::uint32_t kLightsApplied = 2;

    explicit ShaderListener(std::uint32_t flags = 0) : mFlags(flags) {}
    ~ShaderListener() override;

    std::uint32_t getFlags() const { return mFlags; }
    void setFlags(std::uint32_t flags) { mFlags = flags; }

    // groupMask: the state groups the pass changed; may be changed.
    virtual void statesApplied(const scene::PropertySet* renderContext, std::uint16_t* groupMask);
    // lightingFlag: 0x100 when lighting is on for this repeat, else 0; may be changed.
    virtual void lightsApplied(const scene::EffectList* lights, std::uint16_t* lightingFlag);

private:
    std::uint32_t mFlags;
};

} // namespace norvo::renderer
