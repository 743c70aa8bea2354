#pragma once
// What an effect needs of a frame it acts on or leaves out. Frames implement
// it; an effect holds only plain pointers to them and is told by the frame's
// destruction notice (HandledObject::DestructionObserver) when one goes.

#include <cstdint>

namespace norvo::scene {

class Effect;
class HandledObject;

class EffectTarget {
public:
    // Frame kinds the effect rules look at.
    static constexpr std::int32_t FRAME_KIND_NODE = 1;
    // An effect itself: takes no part in effect lists.
    static constexpr std::int32_t FRAME_KIND_EFFECT = 3;

    // The frame as a stream object and as the object whose destruction is
    // watched.
    virtual HandledObject& getEffectTargetObject() = 0;
    virtual std::int32_t getFrameKind() const = 0;
    // The frame's own effect list: adds the effect (a counted reference) at
    // most once, counting it under its kind; removes it again.
    virtual void addOwnEffect(Effect& effect) = 0;
    virtual void removeOwnEffect(Effect& effect) = 0;

protected:
    ~EffectTarget() = default;
};

} // namespace norvo::scene
