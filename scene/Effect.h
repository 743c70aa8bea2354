#pragma once
// The effect part of an FX frame (a light): its kind, the frames it targets
// and the frames it excludes, and its light parameters. The FX frame carries
// it next to its Frame part and streams its fields after the Frame part.

#include "scene/EffectTarget.h"
#include "scene/HandledObject.h"

#include <cstdint>
#include <map>

namespace norvo::stream {
class Stream;
}

namespace norvo::core {
class Serializer;
}

namespace norvo::scene {

class Effect : private HandledObject::DestructionObserver {
public:
    // Kinds the lighting reads; 0 and 1 contribute colour only.
    static constexpr std::int32_t KIND_DIRECTIONAL = 2;
    static constexpr std::int32_t KIND_POINT = 3;
    static constexpr std::int32_t KIND_SPOT = 4;
    // Kinds that effect lists count.
    static constexpr std::int32_t kKindCount = 5;

    // Not saved with the effect: set by code; these are the values of a new
    // effect (a white light of intensity 1, no ambient share, no fall-off,
    // a 45-degree spot cone).
    struct LightParameters {
        float mColour[3] = {1.0f, 1.0f, 1.0f};
        float mIntensity = 1.0f;
        float mAmbientFactor = 0.0f;
        float mAttenuation[3] = {1.0f, 0.0f, 0.0f};
        float mSpotExponent = 0.0f;
        float mSecondSpotValue = 0.0f;
        float mCutOffAngle = 0.785398163f;
    };

    // Frames keyed by their object, which is what a destruction notice
    // names; the target interface is used only while the frame lives.
    using Frames = std::map<const HandledObject*, EffectTarget*>;

    // self: the FX frame that carries this part (checks name it, effect
    // lists hold counted references to it).
    explicit Effect(HandledObject& self, std::int32_t kind = 0) : mSelf(self), mKind(kind) {}
    Effect(const Effect&) = delete;
    Effect& operator=(const Effect&) = delete;
    // Stops watching its frames.
    virtual ~Effect();

    HandledObject& getEffectObject() const { return mSelf; }
    std::int32_t getKind() const { return mKind; }
    void setKind(std::int32_t kind);
    LightParameters& getLightParameters() { return mLight; }
    const LightParameters& getLightParameters() const { return mLight; }

    // Adds the frame to the targets and this effect to the frame's own effect
    // list. False, with nothing changed, when it is there already or is an
    // effect itself.
    bool addTarget(EffectTarget& frame);
    // The reverse of addTarget; false when it was not a target.
    bool removeTarget(EffectTarget& frame);
    // Frames that do not inherit the effect from their parents. False when
    // already excluded.
    bool addExcluded(EffectTarget& frame);
    bool removeExcluded(EffectTarget& frame);
    bool isTarget(const EffectTarget& frame) const;
    bool isExcluded(const EffectTarget& frame) const;
    // By the frame's object: for a frame's effect inheritance.
    bool excludes(const HandledObject& frame) const { return mExcluded.count(&frame) != 0; }
    // Drops the frame from both sets without touching its effect list: for a
    // frame that is being destroyed.
    void forgetFrame(const HandledObject& frame);

    // A process-wide stamp that moves whenever any effect's excluded set or
    // kind changes: what an inherited effect list is made from besides the
    // lists themselves, so a frame can tell when its list is still right.
    static std::uint64_t getInheritanceStamp();

    const Frames& getTargets() const { return mTargets; }
    const Frames& getExcluded() const { return mExcluded; }

    // The effect's fields after the Frame part: kind (raw), the targets and
    // the excluded frames, each as a count and shared frame records.
    void serializeEffect(stream::Stream& stream, core::Serializer& serializer) const;
    // Reads them with frames of frameType: none and effects are skipped,
    // targets are added with addTarget, excluded frames with addExcluded.
    void deserializeEffect(stream::Stream& stream, core::Serializer& serializer, const ::core::Type& frameType);

private:
    void handledObjectDestroyed(HandledObject& object) override;
    void watch(EffectTarget& frame);
    // Stops watching once the frame is in neither set.
    void unwatchIfUnused(EffectTarget& frame);
    void writeFrames(const Frames& frames, stream::Stream& stream, core::Serializer& serializer) const;
    template <typename Add>
    void readFrames(stream::Stream& stream, core::Serializer& serializer, const ::core::Type& frameType, Add add);

    HandledObject& mSelf;
    std::int32_t mKind;
    Frames mTargets;
    Frames mExcluded;
    LightParameters mLight;
};

} // namespace norvo::scene
