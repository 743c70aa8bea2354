#include "scene/Frame.h"

#include "object/ObjectFactory.h"
#include "object/Serializer.h"
#include "object/Stream.h"
#include "scene/FX.h"
#include "scene/Node.h"
#include "scene/PropertyCloningOption.h"

#include <algorithm>
#include <cmath>
#include <limits>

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
} // namespace

Frame::Frame(std::string name, std::int32_t kind)
    : HandledObject(std::move(name)), mMaxVisibleDistance(kFarthest), mMaxUpdateDistance(kFarthest),
      mOwnProperties(new PropertySet()), mEffectiveProperties(new PropertySet()),
      mPickData(new geometry::PickData()), mKind(kind) {}

Frame::~Frame() {
    // Out of every effect's sets first, so that none keeps a pointer to this
    // frame once the lists release them.
    for (const EffectList* list : {&mOwnEffects, &mInheritedEffects}) {
        for (const auto& [kind, entry] : list->getEntries()) {
            entry.mEffect->forgetFrame(*this);
        }
    }
    mInheritedEffects.clear();
    mOwnEffects.clear();
}

void Frame::setLocalTransform(const Transform& local) {
    mLocal = local;
    mDirty = true;
}

const Transform& Frame::getInverseWorldTransform() {
    refreshInverse();
    return mInverseWorld;
}

bool Frame::isInverseSingular() {
    refreshInverse();
    return mInverseSingular;
}

void Frame::refreshInverse() {
    if (!mInverseStale) {
        return;
    }
    mInverseWorld = mWorld;
    mInverseSingular = !invertInPlace(mInverseWorld);
    mInverseStale = false;
}

void Frame::setProperty(Property* property) {
    if (property == nullptr) {
        return;
    }
    mOwnProperties->setProperty(property);
    mEffectiveProperties->setProperty(property);
}

void Frame::update(float time, bool runHandlers) {
    if (updateOwn(time, runHandlers)) {
        mDirty = false;
    }
}

bool Frame::updateOwn(float time, bool runHandlers) {
    // Read once: a handler that changes the flags acts on the next update.
    const std::uint32_t flags = mFlags;
    const bool parentDirty = mParent != nullptr && mParent->mDirty;
    if (runHandlers) {
        if ((flags & FLAG_RUN_HANDLERS) != 0) {
            HandledObject::runHandlers(time);
        }
        if ((flags & FLAG_RUN_PROPERTY_HANDLERS) != 0) {
            for (std::int32_t kind = 0; kind < Property::kKindCount; ++kind) {
                Property* property = mOwnProperties->getProperty(kind);
                if (property != nullptr && !property->isDefault() && property->hasHandlers()) {
                    property->runHandlers(time);
                }
            }
        }
    }
    mDirty = mDirty || parentDirty;
    if (!mDirty || (flags & FLAG_WORLD_TRANSFORM) == 0) {
        return false;
    }
    if (mCustomComposition) {
        composeWorld();
    } else if (mParent != nullptr) {
        mWorld = (flags & FLAG_AFFINE) != 0 ? composeAffine(mLocal, mParent->mWorld) : composeFull(mLocal, mParent->mWorld);
    } else {
        mWorld = mLocal;
    }
    mInverseStale = true;
    mCurrentBound = mModelBound;
    if ((flags & FLAG_WORLD_BOUND) != 0) {
        mWorldBound.mCentre = transformPoint(mWorld, mCurrentBound.mCentre);
        // By magnitude: a mirrored axis (a negative scale) must not shrink
        // the bound, nor turn its radius negative.
        const float largest =
            std::max({std::fabs(mWorld.mScale[0]), std::fabs(mWorld.mScale[1]), std::fabs(mWorld.mScale[2])});
        mWorldBound.mRadius = mCurrentBound.mRadius * largest;
    }
    return true;
}

void Frame::updateProperties() {
    // From the own properties every time: a frame that changed parents must
    // not keep what it inherited from the old one.
    mEffectiveProperties->copyFrom(*mOwnProperties);
    if (mParent == nullptr) {
        return;
    }
    const PropertySet& inherited = *mParent->mEffectiveProperties;
    for (std::int32_t kind = 0; kind < Property::kKindCount; ++kind) {
        if (!mOwnProperties->isSet(kind) && inherited.isSet(kind)) {
            mEffectiveProperties->setProperty(inherited.getProperty(kind));
        }
    }
}

void Frame::updateEffects() {
    if (mKind == KIND_EFFECT) {
        return;
    }
    mInheritedEffects.clear();
    for (const auto& [kind, entry] : mOwnEffects.getEntries()) {
        mInheritedEffects.add(*entry.mEffect);
    }
    if (mParent == nullptr) {
        return;
    }
    for (const auto& [kind, entry] : mParent->mInheritedEffects.getEntries()) {
        if (!entry.mEffect->excludes(*this)) {
            mInheritedEffects.add(*entry.mEffect);
        }
    }
}

void Frame::boundChanged(std::int32_t /*flag*/) {
    if (mParent != nullptr && (mFlags & FLAG_WORLD_BOUND) != 0) {
        mParent->boundChanged(1);
    }
}

void Frame::composeWorld() {
    if (mParent != nullptr) {
        mWorld = composeFull(mLocal, mParent->mWorld);
    } else {
        mWorld = mLocal;
    }
}

void Frame::addOwnEffect(Effect& effect) {
    // An effect in its own list would hold itself alive.
    if (&effect.getEffectObject() == this) {
        return;
    }
    mOwnEffects.add(effect);
}

void Frame::removeOwnEffect(Effect& effect) {
    mOwnEffects.remove(effect);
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
    target->mLocal = mLocal;
    target->mCurrentBound = mCurrentBound;
    target->mModelBound = mModelBound;
    // Only an option of the right class carries a mask.
    const auto* option = dynamic_cast<const PropertyCO*>(options.getOption(Property::sType));
    const std::uint16_t mask = option != nullptr ? option->getMask() : 0;
    target->mOwnProperties->copyFrom(*mOwnProperties, mask);
    target->mEffectiveProperties->copyFrom(*target->mOwnProperties);
    target->mInactive = mInactive;
    target->mDirty = true;
    target->mPickData->copyFrom(*mPickData);
}

void Frame::serialize(stream::Stream& stream, core::Serializer& serializer) const {
    checkSerialize(stream.writeSUID(kSerialVersionUID), "writeSUID");
    HandledObject::serialize(stream, serializer);
    checkSerialize(stream.writeByte(asNode() != nullptr ? 1 : 0));
    checkSerialize(stream.writeBool(mInactive));
    checkSerialize(mLocal.write(stream));
    checkSerialize(writeSphere(stream, mCurrentBound));
    checkSerialize(writeSphere(stream, mModelBound));
    checkSerialize(stream.writeBool(mCustomComposition));
    core::writeObject(serializer, mOwnProperties.get(), stream, false);
    core::writeObject(serializer, mPickData.get(), stream, false);
    const EffectList::Entries& effects = mOwnEffects.getEntries();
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

void Frame::readFrameFields(stream::Stream& stream, core::Serializer& serializer) {
    std::uint8_t isNode = 0;
    // Read and not used: the dynamic type says what the frame is.
    checkDeserialize(stream.readByte(isNode));
    checkDeserialize(stream.readBool(mInactive));
    checkDeserialize(mLocal.read(stream));
    checkDeserialize(readSphere(stream, mCurrentBound));
    checkDeserialize(readSphere(stream, mModelBound));
    checkDeserialize(stream.readBool(mCustomComposition));
    readEmbedded(serializer, stream, *mOwnProperties);
    mEffectiveProperties->copyFrom(*mOwnProperties);
    readEmbedded(serializer, stream, *mPickData);
    std::int32_t count = 0;
    checkDeserialize(stream.readCount(count, kMinRecordSize));
    for (std::int32_t i = 0; i < count; ++i) {
        FX* effect = core::readObjectAs<FX>(serializer, stream);
        // Effects take no part in effect lists, so they keep no effects of
        // their own (two effects listing each other would never die).
        if (effect == nullptr || mKind == KIND_EFFECT) {
            continue;
        }
        // The effect's own record may have made this frame its target
        // already; the list keeps each effect once.
        if (!effect->addTarget(*this)) {
            addOwnEffect(*effect);
        }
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
