#include "scene/Frame.h"

#include "object/ObjectFactory.h"
#include "object/Serializer.h"
#include "object/Stream.h"
#include "scene/FX.h"
#include "scene/Node.h"
#include "scene/PropertyCloningOption.h"
#include "scene/UpdatePlan.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace norvo::scene {

NORVO_DEFINE_TYPE(Frame, "Frame", &HandledObject::sType)
NORVO_REGISTER_FACTORY(Frame)
NORVO_DEFINE_SERIALIZABLE(Frame, Frame::Deserializer_1, Frame::Deserializer_2, Frame::Deserializer_3)

namespace {
// The smallest record an effect entry can be: a null record or an "OREF".
constexpr std::size_t kMinRecordSize = 12;
constexpr float kFarthest = std::numeric_limits<float>::max();

bool writeSphere(stream::Stream& stream, const Sphere& sphere) {
    return stream.writeFloats(sphere.mCentre.data(), 3) && stream.writeRaw4(&sphere.mRadius);
}

bool readSphere(stream::Stream& stream, Sphere& sphere) {
    return stream.readFloats(sphere.mCentre.data(), 3) && stream.readRaw4(&sphere.mRadius);
}

// What a frame without a set or pick data of its own reads as, and writes.
const PropertySet& defaultPropertySet() {
    static const ::core::SmartPtr<PropertySet> sSet(new PropertySet());
    return *sSet;
}

const geometry::PickData& defaultPickData() {
    static const ::core::SmartPtr<geometry::PickData> sPickData(new geometry::PickData());
    return *sPickData;
}

const EffectList& emptyEffectList() {
    static const EffectList sList;
    return sList;
}

bool isDefault(const geometry::PickData& pick) {
    const geometry::PickData& fresh = defaultPickData();
    return pick.getMeshData() == nullptr && pick.getIndexOffset() == fresh.getIndexOffset() &&
           pick.getIndexCount() == fresh.getIndexCount() && pick.getTriangleOffset() == fresh.getTriangleOffset() &&
           pick.getTriangleCount() == fresh.getTriangleCount() && pick.getFlags() == fresh.getFlags() &&
           pick.getPRule() == fresh.getPRule();
}
} // namespace

Frame::Frame(std::string name, std::int32_t kind)
    : HandledObject(std::move(name)), mMaxVisibleDistance(kFarthest), mMaxUpdateDistance(kFarthest),
      mKind(kind), mSlot(frame_store::allocate(mSlotIndex)) {
    mSlot->mFlags = kDefaultFlags;
}

Frame::~Frame() {
    // A frame still in a current plan (none should be: a frame in a tree is
    // held by its parent) must not leave the plan a dead slot.
    if (mPlanGeneration == frame_store::generation()) {
        frame_store::bumpGeneration();
    }
    frame_store::release(mSlotIndex);
    // Out of every effect's sets first, so that none keeps a pointer to this
    // frame once the lists release them.
    for (const EffectList* list : {mOwnEffects.get(), mInheritedEffects.get()}) {
        if (list != nullptr) {
            for (const auto& [kind, entry] : list->getEntries()) {
                entry.mEffect->forgetFrame(*this);
            }
        }
    }
    for (EffectList* list : {mInheritedEffects.get(), mOwnEffects.get()}) {
        if (list != nullptr) {
            list->clear();
        }
    }
}

const EffectList& Frame::getOwnEffects() const {
    return mOwnEffects ? *mOwnEffects : emptyEffectList();
}

const EffectList& Frame::getInheritedEffects() const {
    return mInheritedEffects ? *mInheritedEffects : emptyEffectList();
}

void Frame::setLocalTransform(const Transform& local) {
    mSlot->mLocal = local;
    markDirty();
}

void Frame::markDirty() {
    // Already dirty: the plan has it queued (every dirty frame of a plan is).
    if (mSlot->mDirty) {
        return;
    }
    mSlot->mDirty = true;
    if (mPlanGeneration == frame_store::generation()) {
        mPlan->queue(mPlanIndex);
    }
}

const Transform& Frame::getInverseWorldTransform() {
    refreshInverse();
    return mInverseWorld;
}

bool Frame::isInverseSingular() {
    refreshInverse();
    return mSlot->mInverseSingular;
}

void Frame::refreshInverse() {
    if (!mSlot->mInverseStale) {
        return;
    }
    mInverseWorld = mSlot->mWorld;
    mSlot->mInverseSingular = !invertInPlace(mInverseWorld);
    mSlot->mInverseStale = false;
}

PropertySet& Frame::getOwnProperties() {
    if (!mOwnProperties) {
        mOwnProperties = new PropertySet();
        // What is set in the own set reaches the effective one through
        // setProperty or the next updateProperties, as it always did.
        effectiveProperties();
    }
    return *mOwnProperties;
}

const PropertySet& Frame::getOwnProperties() const {
    return mOwnProperties ? *mOwnProperties : defaultPropertySet();
}

const PropertySet& Frame::getEffectiveProperties() const {
    return mEffectiveProperties ? *mEffectiveProperties : defaultPropertySet();
}

PropertySet& Frame::effectiveProperties() {
    if (!mEffectiveProperties) {
        mEffectiveProperties = new PropertySet();
    }
    return *mEffectiveProperties;
}

geometry::PickData& Frame::getPickData() {
    if (!mPickData) {
        mPickData = new geometry::PickData();
    }
    return *mPickData;
}

const geometry::PickData& Frame::getPickData() const {
    return mPickData ? *mPickData : defaultPickData();
}

void Frame::setProperty(Property* property) {
    if (property == nullptr) {
        return;
    }
    getOwnProperties().setProperty(property);
    effectiveProperties().setProperty(property);
}

void Frame::update(float time, bool runHandlers) {
    if (updateOwn(time, runHandlers)) {
        mSlot->mDirty = false;
    }
}

bool Frame::updateOwn(float time, bool runHandlers) {
    // Read once: a handler that changes the flags acts on the next update.
    const std::uint32_t flags = mSlot->mFlags;
    const bool parentDirty = mParent != nullptr && mParent->mSlot->mDirty;
    if (runHandlers) {
        if ((flags & FLAG_RUN_HANDLERS) != 0) {
            HandledObject::runHandlers(time);
        }
        if ((flags & FLAG_RUN_PROPERTY_HANDLERS) != 0 && mOwnProperties) {
            for (std::int32_t kind = 0; kind < Property::kKindCount; ++kind) {
                // None for a default property.
                Property* property = mOwnProperties->getWritableProperty(kind);
                if (property != nullptr && property->hasHandlers()) {
                    property->runHandlers(time);
                }
            }
        }
    }
    mSlot->mDirty = mSlot->mDirty || parentDirty;
    if (!mSlot->mDirty || (flags & FLAG_WORLD_TRANSFORM) == 0) {
        return false;
    }
    if (mSlot->mCustomComposition) {
        composeWorld();
    } else if (mParent != nullptr) {
        const Transform& parentWorld = mParent->mSlot->mWorld;
        mSlot->mWorld = (flags & FLAG_AFFINE) != 0 ? composeAffine(mSlot->mLocal, parentWorld)
                                                   : composeFull(mSlot->mLocal, parentWorld);
    } else {
        mSlot->mWorld = mSlot->mLocal;
    }
    mSlot->mInverseStale = true;
    mSlot->mCurrentBound = mSlot->mModelBound;
    if ((flags & FLAG_WORLD_BOUND) != 0) {
        const Transform& world = mSlot->mWorld;
        mSlot->mWorldBound.mCentre = transformPoint(world, mSlot->mCurrentBound.mCentre);
        // By magnitude: a mirrored axis (a negative scale) must not shrink
        // the bound, nor turn its radius negative.
        const float largest =
            std::max({std::fabs(world.mScale[0]), std::fabs(world.mScale[1]), std::fabs(world.mScale[2])});
        mSlot->mWorldBound.mRadius = mSlot->mCurrentBound.mRadius * largest;
    }
    return true;
}

void Frame::updateProperties() {
    // From the own properties every time: a frame that changed parents must
    // not keep what it inherited from the old one.
    const PropertySet* inherited = mParent != nullptr ? mParent->mEffectiveProperties.get() : nullptr;
    if (!mEffectiveProperties && !mOwnProperties && (inherited == nullptr || !inherited->isAnySet())) {
        return; // defaults, and nothing to inherit: no set needed
    }
    const PropertySet& own = std::as_const(*this).getOwnProperties();
    // Sets share their properties, so a property changed in place is in the
    // effective set already: only other properties in the slots matter.
    Sources now;
    now.mParent = mParent;
    now.mOwn = own.getRevision();
    now.mInherited = inherited != nullptr ? inherited->getRevision() : 0;
    now.mResult = mEffectiveProperties ? mEffectiveProperties->getRevision() : 0;
    if (mPropertySources.matches(now)) {
        return;
    }
    PropertySet& effective = effectiveProperties();
    // Slot by slot, each written only when it changes: the same sources
    // give the same set, with its stamp, so its children keep theirs.
    for (std::int32_t kind = 0; kind < Property::kKindCount; ++kind) {
        const bool fromParent = inherited != nullptr && !own.isSet(kind) && inherited->isSet(kind);
        const PropertySet& source = fromParent ? *inherited : own;
        if (effective.getProperty(kind) != source.getProperty(kind)) {
            effective.setPropertyFrom(source, kind);
        }
    }
    now.mResult = effective.getRevision();
    now.mValid = true;
    mPropertySources = now;
}

void Frame::updateEffects() {
    if (mKind == KIND_EFFECT) {
        return;
    }
    const EffectList& own = getOwnEffects();
    const EffectList& parents = mParent != nullptr ? mParent->getInheritedEffects() : emptyEffectList();
    Sources now;
    now.mParent = mParent;
    now.mOwn = own.getRevision();
    now.mInherited = parents.getRevision();
    now.mStamp = Effect::getInheritanceStamp();
    now.mResult = getInheritedEffects().getRevision();
    if (mEffectSources.matches(now)) {
        return; // made from the same lists and sets: the same list
    }
    if (!mInheritedEffects) {
        if (own.empty() && parents.empty()) {
            return; // nothing inherited, and no list needed for it
        }
        mInheritedEffects = std::make_unique<EffectList>();
    }
    // What the list is to hold, in the order a list made afresh holds it
    // (by kind, then as added). The same as now: the list stays, with its
    // stamp, and nothing is released and taken again.
    thread_local std::vector<std::pair<std::int32_t, Effect*>> wanted;
    wanted.clear();
    const auto want = [](Effect* effect) {
        for (const auto& [kind, listed] : wanted) {
            if (listed == effect) {
                return;
            }
        }
        wanted.emplace_back(effect->getKind(), effect);
    };
    for (const auto& [kind, entry] : own.getEntries()) {
        want(entry.mEffect);
    }
    for (const auto& [kind, entry] : parents.getEntries()) {
        if (!entry.mEffect->excludes(*this)) {
            want(entry.mEffect);
        }
    }
    const EffectList::Entries& held = mInheritedEffects->getEntries();
    bool same = held.size() == wanted.size();
    if (same) {
        thread_local std::vector<std::pair<std::int32_t, Effect*>> sorted;
        sorted.assign(wanted.begin(), wanted.end());
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        auto it = held.begin();
        for (const auto& [kind, effect] : sorted) {
            if (it->first != kind || it->second.mEffect != effect) {
                same = false;
                break;
            }
            ++it;
        }
    }
    if (!same) {
        // Copied out: releasing an old entry may reach back into this frame.
        const std::vector<std::pair<std::int32_t, Effect*>> adding(wanted);
        mInheritedEffects->clear();
        for (const auto& [kind, effect] : adding) {
            mInheritedEffects->add(*effect);
        }
    }
    now.mResult = mInheritedEffects->getRevision();
    now.mValid = true;
    mEffectSources = now;
}

void Frame::boundChanged(std::int32_t /*flag*/) {
    if (mParent != nullptr && (mSlot->mFlags & FLAG_WORLD_BOUND) != 0) {
        mParent->boundChanged(1);
    }
}

void Frame::composeWorld() {
    if (mParent != nullptr) {
        mSlot->mWorld = composeFull(mSlot->mLocal, mParent->mSlot->mWorld);
    } else {
        mSlot->mWorld = mSlot->mLocal;
    }
}

void Frame::addOwnEffect(Effect& effect) {
    // An effect in its own list would hold itself alive.
    if (&effect.getEffectObject() == this) {
        return;
    }
    if (!mOwnEffects) {
        mOwnEffects = std::make_unique<EffectList>();
    }
    mOwnEffects->add(effect);
}

void Frame::removeOwnEffect(Effect& effect) {
    if (mOwnEffects) {
        mOwnEffects->remove(effect);
    }
}

core::Object* Frame::clone(core::CloningOptions& options) const {
    return cloneAs<Frame>(options, getName(), mKind);
}

void Frame::copyTo(core::Object& copy, core::CloningOptions& options) const {
    HandledObject::copyTo(copy, options);
    auto* target = dynamic_cast<Frame*>(&copy);
    if (target == nullptr) {
        return;
    }
    target->mParent = nullptr;
    target->mSlot->mLocal = mSlot->mLocal;
    target->mSlot->mCurrentBound = mSlot->mCurrentBound;
    target->mSlot->mModelBound = mSlot->mModelBound;
    // Only an option of the right class carries a mask.
    const auto* option = dynamic_cast<const PropertyCO*>(options.getOption(Property::sType));
    const std::uint16_t mask = option != nullptr ? option->getMask() : 0;
    // Sets and pick data only where there is something to copy, or where
    // the copy has its own already.
    if (mOwnProperties || target->mOwnProperties) {
        target->getOwnProperties().copyFrom(getOwnProperties(), mask);
        target->effectiveProperties().copyFrom(*target->mOwnProperties);
    } else if (target->mEffectiveProperties) {
        target->mEffectiveProperties->copyFrom(defaultPropertySet());
    }
    target->mInactive = mInactive;
    target->markDirty();
    if (mPickData || target->mPickData) {
        target->getPickData().copyFrom(std::as_const(*this).getPickData());
    }
}

void Frame::serialize(stream::Stream& stream, core::Serializer& serializer) const {
    checkSerialize(stream.writeSUID(kSerialVersionUID), "writeSUID");
    HandledObject::serialize(stream, serializer);
    checkSerialize(stream.writeByte(asNode() != nullptr ? 1 : 0));
    checkSerialize(stream.writeBool(mInactive));
    checkSerialize(mSlot->mLocal.write(stream));
    checkSerialize(writeSphere(stream, mSlot->mCurrentBound));
    checkSerialize(writeSphere(stream, mSlot->mModelBound));
    checkSerialize(stream.writeBool(mSlot->mCustomComposition));
    // Unshared records: a frame without its own writes a new set and a new
    // pick data, made here (not the shared defaults, which a caller may have
    // written shared into this stream, making them back-references).
    if (mOwnProperties) {
        core::writeObject(serializer, mOwnProperties.get(), stream, false);
    } else {
        const PropertySet none;
        core::writeObject(serializer, &none, stream, false);
    }
    if (mPickData) {
        core::writeObject(serializer, mPickData.get(), stream, false);
    } else {
        const geometry::PickData none;
        core::writeObject(serializer, &none, stream, false);
    }
    const EffectList::Entries& effects = getOwnEffects().getEntries();
    checkSerialize(effects.size() <= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()) &&
                   stream.writeInt32(static_cast<std::int32_t>(effects.size())));
    // The multimap's order is kind order.
    for (const auto& [kind, entry] : effects) {
        core::writeObject(serializer, entry.mObject.get(), stream, true);
    }
    checkSerialize(stream.writeRaw4(&mMaxVisibleDistance), "mMaxVisibleDistance");
    checkSerialize(stream.writeRaw4(&mMaxUpdateDistance), "mMaxUpdateDistance");
}

template <typename T>
static void readEmbedded(core::Serializer& serializer, stream::Stream& stream, T& embedded) {
    T* read = core::readObjectAs<T>(serializer, stream, &embedded);
    // A back-reference names another object than ours: take its contents,
    // since the frame keeps its own embedded instance.
    if (read != nullptr && read != &embedded) {
        embedded.copyFrom(*read);
    }
}

namespace {
// Reads an embedded record into the frame's own instance, or when it has
// none into a spare one: a set or pick data that a record left at its
// defaults is kept for the next frame record instead of being made again
// (most frames of a scene have neither). The spare is out of its slot while
// in use, so a nested read makes its own, and it goes back only when nobody
// else holds it: the serializer keeps a record read under an id for the
// references that may name it later. Returns what the frame is to keep.
template <typename T, typename IsDefault>
::core::SmartPtr<T> readOrSpare(core::Serializer& serializer, stream::Stream& stream,
                                const ::core::SmartPtr<T>& current, IsDefault isDefault) {
    thread_local ::core::SmartPtr<T> tSpare;
    ::core::SmartPtr<T> target = current;
    if (!target) {
        target = std::move(tSpare);
        if (!target) {
            target = new T();
        }
    }
    readEmbedded(serializer, stream, *target);
    if (current || !isDefault(*target) || target->getRefCount() > 1) {
        return target;
    }
    tSpare = std::move(target);
    return nullptr;
}
} // namespace

void Frame::readFrameFields(stream::Stream& stream, core::Serializer& serializer) {
    std::uint8_t isNode = 0;
    // Read and not used: the dynamic type says what the frame is.
    checkDeserialize(stream.readByte(isNode));
    checkDeserialize(stream.readBool(mInactive));
    checkDeserialize(mSlot->mLocal.read(stream));
    checkDeserialize(readSphere(stream, mSlot->mCurrentBound));
    checkDeserialize(readSphere(stream, mSlot->mModelBound));
    checkDeserialize(stream.readBool(mSlot->mCustomComposition));
    mOwnProperties = readOrSpare(serializer, stream, mOwnProperties,
                                 [](const PropertySet& set) { return !set.isAnySet(); });
    if (mOwnProperties && (mOwnProperties->isAnySet() || mEffectiveProperties)) {
        effectiveProperties().copyFrom(*mOwnProperties);
    } else if (mEffectiveProperties) {
        mEffectiveProperties->copyFrom(defaultPropertySet());
    }
    mPickData = readOrSpare(serializer, stream, mPickData,
                            [](const geometry::PickData& pick) { return isDefault(pick); });
    std::int32_t count = 0;
    checkDeserialize(stream.readCount(count, kMinRecordSize));
    for (std::int32_t i = 0; i < count; ++i) {
        FX* effect = core::readObjectAs<FX>(serializer, stream);
        // Effects take no part in effect lists, so they keep no effects of
        // their own (two effects listing each other would never die).
        if (effect == nullptr || mKind == KIND_EFFECT) {
            continue;
        }
        // Into the own list only: the effect's own record says which frames
        // it targets, and a frame that lists it is not made one (that would
        // write back a target the file never had). The list keeps each
        // effect once, also when the effect's record targeted this frame.
        addOwnEffect(*effect);
    }
    mMaxVisibleDistance = kFarthest;
    mMaxUpdateDistance = kFarthest;
}

void Frame::deserializeLegacy(stream::Stream& stream, core::Serializer& serializer) {
    HandledObject::deserializeLegacy(stream, serializer);
    readFrameFields(stream, serializer);
}

void Frame::Deserializer_1::read(Frame& object, stream::Stream& stream, core::Serializer& serializer) const {
    // This class's part only: a derived class reads its own fields after.
    object.Frame::deserializeLegacy(stream, serializer);
}

void Frame::Deserializer_2::read(Frame& object, stream::Stream& stream, core::Serializer& serializer) const {
    object.HandledObject::deserialize(stream, serializer);
    object.readFrameFields(stream, serializer);
}

void Frame::Deserializer_3::read(Frame& object, stream::Stream& stream, core::Serializer& serializer) const {
    Deserializer_2::read(object, stream, serializer);
    object.checkDeserialize(stream.readRaw4(&object.mMaxVisibleDistance), "mMaxVisibleDistance");
    object.checkDeserialize(stream.readRaw4(&object.mMaxUpdateDistance), "mMaxUpdateDistance");
}

} // namespace norvo::scene
