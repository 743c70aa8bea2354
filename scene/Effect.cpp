/*
 * Keeps an effect's two frame sets, targets and excluded, in step with the frames' own effect
 * lists, with frame destruction and with the saved stream. Both maps hold plain pointers, so each
 * insertion is paired with a destruction observer, which erases the entries when a frame goes.
 * Changes to the kind or the excluded set also move a process-wide stamp that tells cached
 * inherited lists to be rebuilt. Loading goes through the same add methods as live code, so it
 * sets up the same links.
 */
#include "scene/Effect.h"

#include "object/Serializer.h"
#include "object/Stream.h"

#include <atomic>
#include <limits>
#include <vector>

namespace norvo::scene {

namespace {
// The smallest record a frame entry can be: a null record or an "OREF".
constexpr std::size_t kMinRecordSize = 12;

std::atomic<std::uint64_t> sInheritanceStamp{0};

void inheritanceChanged() {
    // Relaxed order is enough for a change counter: the increment is atomic, but it publishes no
    // other data to the thread that reads it.
    sInheritanceStamp.fetch_add(1, std::memory_order_relaxed);
}
} // namespace

std::uint64_t Effect::getInheritanceStamp() {
    return sInheritanceStamp.load(std::memory_order_relaxed);
}

void Effect::setKind(std::int32_t kind) {
    if (kind != mKind) {
        // An EffectList that already holds this effect keeps it under the kind it had when added;
        // nothing here moves the entry.
        mKind = kind;
        // Lists order by kind: an inherited list made again would differ.
        inheritanceChanged();
    }
}

Effect::~Effect() {
    for (const Frames* frames : {&mTargets, &mExcluded}) {
        for (const auto& [object, frame] : *frames) {
            frame->getEffectTargetObject().removeDestructionObserver(*this);
        }
    }
}

bool Effect::addTarget(EffectTarget& frame) {
    if (frame.getFrameKind() == EffectTarget::FRAME_KIND_EFFECT) {
        return false;
    }
    if (!mTargets.emplace(&frame.getEffectTargetObject(), &frame).second) {
        return false;
    }
    watch(frame);
    // Comes after the insertion, so a repeated call has already returned false and the frame's
    // list is not touched twice.
    frame.addOwnEffect(*this);
    return true;
}

bool Effect::removeTarget(EffectTarget& frame) {
    if (mTargets.erase(&frame.getEffectTargetObject()) == 0) {
        return false;
    }
    // The erase above has to come first, because this looks at both sets to decide whether the
    // frame is still needed.
    unwatchIfUnused(frame);
    // Last: the frame's list may hold the last reference to this effect.
    frame.removeOwnEffect(*this);
    return true;
}

bool Effect::addExcluded(EffectTarget& frame) {
    if (!mExcluded.emplace(&frame.getEffectTargetObject(), &frame).second) {
        return false;
    }
    inheritanceChanged();
    watch(frame);
    return true;
}

bool Effect::removeExcluded(EffectTarget& frame) {
    if (mExcluded.erase(&frame.getEffectTargetObject()) == 0) {
        return false;
    }
    inheritanceChanged();
    unwatchIfUnused(frame);
    return true;
}

bool Effect::isTarget(const EffectTarget& frame) const {
    for (const auto& [object, target] : mTargets) {
        // Compares the mapped interface pointers in a linear scan: the map's key comes from
        // getEffectTargetObject, which is not const and cannot be called on this frame.
        if (target == &frame) {
            return true;
        }
    }
    return false;
}

bool Effect::isExcluded(const EffectTarget& frame) const {
    for (const auto& [object, excluded] : mExcluded) {
        if (excluded == &frame) {
            return true;
        }
    }
    return false;
}

void Effect::forgetFrame(const HandledObject& frame) {
    EffectTarget* target = nullptr;
    for (Frames* frames : {&mTargets, &mExcluded}) {
        auto it = frames->find(&frame);
        if (it != frames->end()) {
            target = it->second;
            frames->erase(it);
            if (frames == &mExcluded) {
                inheritanceChanged();
            }
        }
    }
    if (target != nullptr) {
        // Runs once after both sets are searched, and not at all for a frame found in neither. It
        // calls through the frame's interface, so the frame must still be intact, unlike in
        // handledObjectDestroyed.
        target->getEffectTargetObject().removeDestructionObserver(*this);
    }
}

void Effect::handledObjectDestroyed(HandledObject& object) {
    // Only the keys: the frame's own parts are already destroyed, and the
    // notice has taken this observer off its list.
    mTargets.erase(&object);
    if (mExcluded.erase(&object) != 0) {
        inheritanceChanged();
    }
}

void Effect::watch(EffectTarget& frame) {
    frame.getEffectTargetObject().addDestructionObserver(*this);
}

void Effect::unwatchIfUnused(EffectTarget& frame) {
    const HandledObject* object = &frame.getEffectTargetObject();
    // A frame that is both target and excluded stays watched after removeTarget, since mExcluded
    // still counts 1; removeExcluded then brings both counts to 0 and ends the watch.
    if (mTargets.count(object) == 0 && mExcluded.count(object) == 0) {
        frame.getEffectTargetObject().removeDestructionObserver(*this);
    }
}

void Effect::serializeEffect(stream::Stream& stream, core::Serializer& serializer) const {
    mSelf.checkSerialize(stream.writeRaw4(&mKind));
    writeFrames(mTargets, stream, serializer);
    writeFrames(mExcluded, stream, serializer);
}

void Effect::writeFrames(const Frames& frames, stream::Stream& stream, core::Serializer& serializer) const {
    // The size is tested before the cast, so a set too large for the signed 32-bit count fails the
    // check without a count being written.
    mSelf.checkSerialize(frames.size() <= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()) &&
                         stream.writeInt32(static_cast<std::int32_t>(frames.size())));
    // Every entry is a live frame: a frame that goes leaves both sets.
    for (const auto& [object, frame] : frames) {
        core::writeObject(serializer, object, stream, true);
    }
}

template <typename Add>
void Effect::readFrames(stream::Stream& stream, core::Serializer& serializer, const ::core::Type& frameType,
                        Add add) {
    std::int32_t count = 0;
    mSelf.checkDeserialize(stream.readCount(count, kMinRecordSize));
    for (std::int32_t i = 0; i < count; ++i) {
        auto* frame = dynamic_cast<EffectTarget*>(core::readObject(serializer, frameType, nullptr, stream));
        // The record has been consumed by now, so skipping a null or unsuitable object leaves the
        // stream at the next one. The kind test matters for the excluded set, as addExcluded does
        // not refuse effects itself.
        if (frame != nullptr && frame->getFrameKind() != EffectTarget::FRAME_KIND_EFFECT) {
            add(*frame);
        }
    }
}

void Effect::deserializeEffect(stream::Stream& stream, core::Serializer& serializer, const ::core::Type& frameType) {
    // The kind must be read before the targets: addTarget hands this effect to each frame's list,
    // and a list files it under the kind it has at that moment.
    mSelf.checkDeserialize(stream.readRaw4(&mKind));
    readFrames(stream, serializer, frameType, [this](EffectTarget& frame) { addTarget(frame); });
    readFrames(stream, serializer, frameType, [this](EffectTarget& frame) { addExcluded(frame); });
}

} // namespace norvo::scene
