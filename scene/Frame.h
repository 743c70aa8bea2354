#pragma once
// The scene-graph element that carries a transform: a local transform
// relative to its parent and the world transform derived from it, bounding
// spheres, render properties (own and inherited), the effects acting on it,
// and the distances beyond which it is neither drawn nor updated.

#include "core/SmartPtr.h"
#include "geometry/PickData.h"
#include "scene/EffectList.h"
#include "scene/EffectTarget.h"
#include "scene/FrameSlot.h"
#include "scene/HandledObject.h"
#include "scene/Sphere.h"
#include "scene/Transform.h"
#include "scene/properties/PropertySet.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace norvo::scene {

class Node;
class UpdatePlan;

class Frame : public HandledObject, public EffectTarget {
    NORVO_DECLARE_SERIALIZABLE(3)

public:
    static constexpr std::uint32_t FLAG_WORLD_TRANSFORM = 0x1;
    static constexpr std::uint32_t FLAG_WORLD_BOUND = 0x2;
    static constexpr std::uint32_t FLAG_RUN_HANDLERS = 0x10;
    static constexpr std::uint32_t FLAG_RUN_PROPERTY_HANDLERS = 0x20;
    static constexpr std::uint32_t FLAG_AFFINE = 0x10000;
    static constexpr std::uint32_t kDefaultFlags = 0x1007F;

    static constexpr std::int32_t KIND_FRAME = 0;
    static constexpr std::int32_t KIND_NODE = FRAME_KIND_NODE;
    static constexpr std::int32_t KIND_EFFECT = FRAME_KIND_EFFECT;
    static constexpr std::int32_t KIND_CAMERA = 4;

    explicit Frame(std::string name = {}, std::int32_t kind = KIND_FRAME);
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;
    // Leaves its effects' target and excluded sets, then releases them.
    ~Frame() override;

    std::int32_t getFrameKind() const override { return mKind; }
    // The node this frame is, by its dynamic type (a plain Frame made with
    // kind 1 is not one).
    virtual Node* asNode() { return nullptr; }
    const Node* asNode() const { return const_cast<Frame*>(this)->asNode(); }

    std::uint32_t getFlags() const { return mSlot->mFlags; }
    void setFlags(std::uint32_t flags) { mSlot->mFlags = flags; }
    float getMaxVisibleDistance() const { return mMaxVisibleDistance; }
    void setMaxVisibleDistance(float distance) { mMaxVisibleDistance = distance; }
    float getMaxUpdateDistance() const { return mMaxUpdateDistance; }
    void setMaxUpdateDistance(float distance) { mMaxUpdateDistance = distance; }

    const Transform& getLocalTransform() const { return mSlot->mLocal; }
    // Marks the frame dirty.
    void setLocalTransform(const Transform& local);
    const Transform& getWorldTransform() const { return mSlot->mWorld; }
    // The cached inverse of the world transform, recomputed when stale. For a
    // singular world matrix it is the world transform itself.
    const Transform& getInverseWorldTransform();
    // Whether the last inversion found the world matrix singular.
    bool isInverseSingular();

    const Sphere& getCurrentBound() const { return mSlot->mCurrentBound; }
    void setCurrentBound(const Sphere& bound) { mSlot->mCurrentBound = bound; }
    const Sphere& getModelBound() const { return mSlot->mModelBound; }
    void setModelBound(const Sphere& bound) { mSlot->mModelBound = bound; }
    const Sphere& getWorldBound() const { return mSlot->mWorldBound; }

    bool isDirty() const { return mSlot->mDirty; }
    void setDirty(bool dirty) {
        if (dirty) {
            markDirty();
        } else {
            mSlot->mDirty = false;
        }
    }
    bool hasCustomComposition() const { return mSlot->mCustomComposition; }
    void setCustomComposition(bool custom) { mSlot->mCustomComposition = custom; }
    bool isInactive() const { return mInactive; }
    void setInactive(bool inactive) { mInactive = inactive; }

    // The sets and the pick data are made on first use: most frames of a
    // scene never set a property or hold pick data. Until then the const
    // accessors give a shared set of defaults and a default pick data.
    // The writable own set comes with an effective set of its own.
    PropertySet& getOwnProperties();
    const PropertySet& getOwnProperties() const;
    const PropertySet& getEffectiveProperties() const;
    // Sets an own property (in the slot of its kind) and its effective slot.
    void setProperty(Property* property);

    // Made on first use like the sets; until then an empty list.
    const EffectList& getOwnEffects() const;
    const EffectList& getInheritedEffects() const;

    geometry::PickData& getPickData();
    const geometry::PickData& getPickData() const;

    Node* getParent() const { return mParent; }

    // The update pass: handlers, then the world transform and bound when
    // this frame or its parent is dirty.
    virtual void update(float time, bool runHandlers);
    // Rebuild the effective properties and the inherited effects from the
    // parent; a node then does the same for each child.
    virtual void updateProperties();
    virtual void updateEffects();
    // Passes a bound change to the parent when flag 0x2 is set.
    virtual void boundChanged(std::int32_t flag);
    // The world transform when custom composition is set: here the full
    // product with the parent's world transform.
    virtual void composeWorld();

    // EffectTarget: the own effect list, each effect at most once.
    HandledObject& getEffectTargetObject() override { return *this; }
    void addOwnEffect(Effect& effect) override;
    void removeOwnEffect(Effect& effect) override;

    core::Object* clone(core::CloningOptions& options) const override;
    void copyTo(core::Object& copy, core::CloningOptions& options) const override;

    void serialize(stream::Stream& stream, core::Serializer& serializer) const override;
    // HandledObject's legacy part, then the version 2 fields.
    void deserializeLegacy(stream::Stream& stream, core::Serializer& serializer) override;

    // This class's legacy part only, also inside a derived class's body.
    class Deserializer_1 : public core::TypedDeserializer<Frame> {
    protected:
        void read(Frame& object, stream::Stream& stream, core::Serializer& serializer) const override;
    };
    class Deserializer_2 : public core::TypedDeserializer<Frame> {
    protected:
        void read(Frame& object, stream::Stream& stream, core::Serializer& serializer) const override;
    };
    class Deserializer_3 : public Deserializer_2 {
    protected:
        void read(Frame& object, stream::Stream& stream, core::Serializer& serializer) const override;
    };

protected:
    // A new T made from the arguments and filled by this object's copyTo;
    // deleted again if that throws.
    template <typename T, typename... Args>
    core::Object* cloneAs(core::CloningOptions& options, Args&&... args) const {
        return core::fillClone(*this, new T(std::forward<Args>(args)...), options);
    }

    // Steps of update up to the world bound; true when the dirty flag is to
    // be cleared (a node clears it only after its children have seen it).
    bool updateOwn(float time, bool runHandlers);
    // The fields after the HandledObject part, up to the effects.
    void readFrameFields(stream::Stream& stream, core::Serializer& serializer);

private:
    friend class Node;
    friend class UpdatePlan;

    // Sets the dirty flag; a frame of a current update plan tells the plan,
    // so that its next pass recomputes this frame's subtree.
    void markDirty();
    void refreshInverse();
    PropertySet& effectiveProperties();

    // What an effective set or inherited list was last made from: the
    // stamps of its sources and of the result as it was left. All equal
    // again, making it again would give the same, so it is kept.
    struct Sources {
        const Node* mParent = nullptr;
        std::uint64_t mOwn = 0;
        std::uint64_t mInherited = 0;
        std::uint64_t mStamp = 0;
        std::uint64_t mResult = 0;
        bool mValid = false;
        bool matches(const Sources& now) const {
            return mValid && mParent == now.mParent && mOwn == now.mOwn && mInherited == now.mInherited &&
                   mStamp == now.mStamp && mResult == now.mResult;
        }
    };

    float mMaxVisibleDistance;
    float mMaxUpdateDistance;
    // None until first used (all defaults); once made, kept for the frame's
    // life, since callers may hold references to them.
    ::core::SmartPtr<PropertySet> mOwnProperties;
    ::core::SmartPtr<PropertySet> mEffectiveProperties;
    std::unique_ptr<EffectList> mOwnEffects;
    std::unique_ptr<EffectList> mInheritedEffects;
    ::core::SmartPtr<geometry::PickData> mPickData;
    Sources mPropertySources;
    Sources mEffectSources;
    const std::int32_t mKind;
    bool mInactive = false;
    Transform mInverseWorld;

    Node* mParent = nullptr;
    // The update plan that last took this frame in, the generation it was
    // built in (it is alive and current while that is the process's) and
    // the frame's place in it.
    UpdatePlan* mPlan = nullptr;
    std::uint64_t mPlanGeneration = 0;
    std::uint32_t mPlanIndex = 0;
    std::uint32_t mSlotIndex = 0;
    // Everything the update pass reads and writes, in the frame store:
    // frames made one after another lie side by side there.
    FrameSlot* const mSlot;
};

} // namespace norvo::scene
