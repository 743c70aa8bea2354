#include "scene/UpdatePlan.h"

#include "scene/Camera.h"
#include "scene/Effect.h"
#include "scene/EffectList.h"
#include "scene/FX.h"
#include "scene/Frame.h"
#include "scene/Node.h"
#include "scene/properties/PropertySet.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <typeindex>
#include <utility>

namespace norvo::scene {

namespace {

// Exact classes, never a flag a subclass could forget: a class derived from
// one of these has a type of its own and gets its virtual call.
struct PlainClasses {
    std::mutex mMutex;
    std::vector<std::type_index> mTypes{typeid(Frame), typeid(FX)};
};

PlainClasses& plainClasses() {
    static PlainClasses* const sClasses = new PlainClasses();
    return *sClasses;
}

bool isPlainClass(const std::type_info& type) {
    PlainClasses& classes = plainClasses();
    const std::lock_guard<std::mutex> lock(classes.mMutex);
    return std::find(classes.mTypes.begin(), classes.mTypes.end(), std::type_index(type)) != classes.mTypes.end();
}

} // namespace

const UpdatePlan* updatePlanOf(const Node& node) {
    return node.mPlan.get();
}

void UpdatePlan::registerPlainFrameClass(const std::type_info& type) {
    PlainClasses& classes = plainClasses();
    const std::lock_guard<std::mutex> lock(classes.mMutex);
    classes.mTypes.emplace_back(type);
    // Plans made before may hold frames of it as overriding ones.
    frame_store::bumpGeneration();
}

void UpdatePlan::rebuild() {
    mGeneration = frame_store::generation();
    mEntries.clear();
    mFrames.clear();
    mKinds.clear();
    mVirtuals.clear();
    mQueue.clear();
    mOverflow = false;
    mOverlaps = false;
    mHasHandlers = false;
    mHasForeignOverride = false;
    mSwept = false;
    mPropertiesPassValid = false;
    mEffectsPassValid = false;
    // Pre-order with an explicit stack, children in list order.
    std::vector<std::pair<Frame*, std::int32_t>> pending{{&mRoot, -1}};
    while (!pending.empty()) {
        const auto [frame, parent] = pending.back();
        pending.pop_back();
        const auto index = static_cast<std::uint32_t>(mEntries.size());
        if (frame->mPlanGeneration == mGeneration && frame->mPlan != this) {
            // That plan is alive (a plan's death starts a new generation).
            frame->mPlan->mOverlaps = true;
            mOverlaps = true;
        }
        frame->mPlan = this;
        frame->mPlanGeneration = mGeneration;
        frame->mPlanIndex = index;
        mEntries.push_back({frame->mSlot, parent, index + 1});
        mFrames.push_back(frame);
        mHasHandlers = mHasHandlers || frame->hasHandlers();
        Node* node = frame->asNode();
        if (node != nullptr) {
            mKinds.push_back(kNode);
            const auto& children = node->getChildren();
            for (auto child = children.rbegin(); child != children.rend(); ++child) {
                pending.emplace_back(child->get(), static_cast<std::int32_t>(index));
            }
        } else if (isPlainClass(typeid(*frame))) {
            mKinds.push_back(0);
        } else {
            mKinds.push_back(kVirtual);
            mVirtuals.push_back(index);
            mHasForeignOverride = mHasForeignOverride || typeid(*frame) != typeid(Camera);
        }
    }
    // A subtree ends where its last descendant's does.
    for (std::size_t i = mEntries.size(); i-- > 1;) {
        Entry& parent = mEntries[static_cast<std::size_t>(mEntries[i].mParent)];
        parent.mEnd = std::max(parent.mEnd, mEntries[i].mEnd);
    }
    mState.assign(mEntries.size(), 0);
    // Beyond an eighth of the plan the sorted ranges save little.
    mQueueLimit = std::max<std::size_t>(64, mEntries.size() / 8);
}

bool UpdatePlan::allowsFlatPass(bool runHandlers) const {
    if (!runHandlers) {
        return true;
    }
    return !mHasHandlers && !mHasForeignOverride &&
           frame_store::gPropertiesWithHandlers.load(std::memory_order_relaxed) == 0;
}

void UpdatePlan::update(float time, bool runHandlers) {
    const Node* outer = mRoot.mParent;
    const bool outerDirty = outer != nullptr && outer->mSlot->mDirty;
    // Frames dirtied from here on (by a frame's own code, or still dirty
    // after their step) go into a fresh queue for the next pass.
    mTaken.swap(mQueue);
    mQueue.clear();
    const bool full = !mSwept || mOverflow || mOverlaps || outerDirty;
    mOverflow = false;
    mSwept = true;
    mLastPassFlat = true;
    mLastPassSteps = 0;
    const auto count = static_cast<std::uint32_t>(mEntries.size());
    if (full) {
        runRange(0, count, outerDirty, time, runHandlers);
    } else {
        // Subtrees are contiguous and nested or apart: in order, a queued
        // frame inside a range done already is skipped.
        // Frames with an update of their own are called on every pass, as
        // the walk calls them, each at its place in the order.
        std::sort(mTaken.begin(), mTaken.end());
        std::uint32_t done = 0;
        std::size_t nextVirtual = 0;
        const auto runVirtualsBefore = [&](std::uint32_t limit) {
            for (; nextVirtual < mVirtuals.size() && mVirtuals[nextVirtual] < limit; ++nextVirtual) {
                const std::uint32_t index = mVirtuals[nextVirtual];
                if (index >= done) {
                    runRange(index, index + 1, outerDirty, time, runHandlers);
                    done = index + 1;
                }
            }
        };
        for (const std::uint32_t index : mTaken) {
            if (index < done || index >= count) {
                continue;
            }
            runVirtualsBefore(index);
            done = mEntries[index].mEnd;
            runRange(index, done, outerDirty, time, runHandlers);
        }
        runVirtualsBefore(count);
    }
    mTaken.clear();
}

void UpdatePlan::showAncestorsDirty(std::uint32_t index, std::uint32_t begin, bool dirty) {
    // The ancestors inside the range; those above it are as the pass found them.
    for (std::int32_t a = mEntries[index].mParent; a >= static_cast<std::int32_t>(begin);) {
        const auto ancestor = static_cast<std::size_t>(a);
        if ((mState[ancestor] & kCleared) != 0) {
            mEntries[ancestor].mSlot->mDirty = dirty;
        }
        a = mEntries[ancestor].mParent;
    }
}

namespace {
// Slots are asked for this many frames ahead, for writing: most lie in
// memory order, but a scene built in another order does not.
constexpr std::uint32_t kPrefetchAhead = 6;
} // namespace

void UpdatePlan::runRange(std::uint32_t begin, std::uint32_t end, bool outerDirty, float time, bool runHandlers) {
    mLastPassSteps += end - begin;
    Entry* const entries = mEntries.data();
    std::uint8_t* const state = mState.data();
    const std::uint8_t* const kinds = mKinds.data();
    for (std::uint32_t i = begin; i < end; ++i) {
        const Entry& entry = entries[i];
        FrameSlot& slot = *entry.mSlot;
        if (i + kPrefetchAhead < end) {
            const char* ahead = reinterpret_cast<const char*>(entries[i + kPrefetchAhead].mSlot);
            for (std::size_t line = 0; line < sizeof(FrameSlot); line += 64) {
                __builtin_prefetch(ahead + line, 1);
            }
        }
        const std::int32_t parent = entry.mParent;
        if ((kinds[i] & kVirtual) != 0) {
            // A leaf with its own update: called in place, with its
            // ancestors' flags as the walk leaves them at this point.
            showAncestorsDirty(i, begin, true);
            mFrames[i]->update(time, runHandlers);
            showAncestorsDirty(i, begin, false);
            state[i] = 0;
            if (slot.mDirty) {
                queue(i);
            }
            continue;
        }
        // The parent's flag as the walk would read it: set from its own or
        // its parent's, cleared only after its subtree.
        bool parentDirty;
        if (i != begin) {
            parentDirty = (state[parent] & kEffective) != 0;
        } else {
            parentDirty = parent >= 0 ? entries[parent].mSlot->mDirty : outerDirty;
        }
        // Read once, as Frame's own step does.
        const std::uint32_t flags = slot.mFlags;
        const bool dirty = slot.mDirty || parentDirty;
        if (!dirty || (flags & Frame::FLAG_WORLD_TRANSFORM) == 0) {
            slot.mDirty = dirty;
            state[i] = dirty ? kEffective : 0;
            if (dirty) {
                queue(i); // stays dirty: its subtree is recomputed again
            }
            continue;
        }
        state[i] = kEffective | kCleared;
        if (slot.mCustomComposition) {
            slot.mDirty = true;
            showAncestorsDirty(i, begin, true);
            mFrames[i]->composeWorld();
            showAncestorsDirty(i, begin, false);
        } else {
            const Node* outer = parent >= 0 ? nullptr : mRoot.mParent;
            const FrameSlot* parentSlot =
                parent >= 0 ? entries[parent].mSlot : (outer != nullptr ? outer->mSlot : nullptr);
            if (parentSlot != nullptr) {
                if ((flags & Frame::FLAG_AFFINE) != 0) {
                    composeAffineInto(slot.mWorld, slot.mLocal, parentSlot->mWorld);
                } else {
                    slot.mWorld = composeFull(slot.mLocal, parentSlot->mWorld);
                }
            } else {
                slot.mWorld = slot.mLocal;
            }
        }
        // Flags written only when they change: the line holding them and
        // the local transform is then only read, never written back.
        if (!slot.mInverseStale) {
            slot.mInverseStale = true;
        }
        // Written only when it changes (by its bytes, as a copy would
        // leave it), like the flags.
        if (std::memcmp(&slot.mCurrentBound, &slot.mModelBound, sizeof(Sphere)) != 0) {
            slot.mCurrentBound = slot.mModelBound;
        }
        if ((flags & Frame::FLAG_WORLD_BOUND) != 0) {
            const Transform& world = slot.mWorld;
            slot.mWorldBound.mCentre = transformPoint(world, slot.mCurrentBound.mCentre);
            const float largest =
                std::max({std::fabs(world.mScale[0]), std::fabs(world.mScale[1]), std::fabs(world.mScale[2])});
            slot.mWorldBound.mRadius = slot.mCurrentBound.mRadius * largest;
        }
        if (slot.mDirty) {
            slot.mDirty = false;
        }
    }
}

UpdatePlan::PassStamp UpdatePlan::propertyStamp() {
    return {PropertySet::getLastRevision(), 0};
}

UpdatePlan::PassStamp UpdatePlan::effectStamp() {
    return {EffectList::getLastRevision(), Effect::getInheritanceStamp()};
}

template <typename Stamp, typename Step>
void UpdatePlan::runStepPass(Stamp stamp, Step step, PassStamp& last, bool& lastValid) {
    const auto count = static_cast<std::uint32_t>(mEntries.size());
    std::uint32_t from = 0;
    bool moved = false;
    if (lastValid && stamp() == last) {
        // Frame's own steps would keep everything as it is; a frame with
        // code of its own is still called, at its place.
        from = count;
        for (const std::uint32_t index : mVirtuals) {
            step(index);
            if (!(stamp() == last)) {
                moved = true;
                from = index + 1;
                break;
            }
        }
    }
    for (std::uint32_t i = from; i < count; ++i) {
        if ((mKinds[i] & kVirtual) != 0) {
            // Code of its own may change any frame's sources, also those of
            // frames done already.
            const PassStamp before = stamp();
            step(i);
            moved = moved || !(stamp() == before);
        } else {
            step(i);
        }
    }
    last = stamp();
    lastValid = !moved;
}

void UpdatePlan::updateProperties() {
    runStepPass(
        propertyStamp,
        [this](std::uint32_t i) {
            Frame* frame = mFrames[i];
            if ((mKinds[i] & kNode) != 0) {
                frame->Frame::updateProperties();
            } else {
                frame->updateProperties();
            }
        },
        mPropertiesPassStamp, mPropertiesPassValid);
}

void UpdatePlan::updateEffects() {
    runStepPass(
        effectStamp,
        [this](std::uint32_t i) {
            Frame* frame = mFrames[i];
            if ((mKinds[i] & kNode) != 0) {
                frame->Frame::updateEffects();
            } else {
                frame->updateEffects();
            }
        },
        mEffectsPassStamp, mEffectsPassValid);
}

} // namespace norvo::scene
