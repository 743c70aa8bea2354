#pragma once
// A node's cached flat plan of its subtree for the update pass: the frames in
// pre-order, each with its slot, its parent's place in the list and the end
// of its subtree. The pass is then one forward loop with no recursion and no
// virtual call for frames whose class keeps Frame's own step; only the
// subtrees of frames dirtied since the last pass are recomputed.

#include "scene/FrameSlot.h"

#include <cstdint>
#include <typeinfo>
#include <vector>

namespace norvo::scene {

class Frame;
class Node;

class UpdatePlan {
public:
    explicit UpdatePlan(Node& root) : mRoot(root) {}
    // Its slots may still name it: the new generation tells them it is gone.
    ~UpdatePlan() { frame_store::bumpGeneration(); }
    UpdatePlan(const UpdatePlan&) = delete;
    UpdatePlan& operator=(const UpdatePlan&) = delete;

    // Built in the process's current structure generation.
    bool isCurrent() const { return mGeneration == frame_store::generation(); }
    void rebuild();
    // Whether the flat pass gives what the tree walk would: without handlers
    // to run (they may change child lists mid-walk) and without overrides
    // from outside the engine that might do the same.
    bool allowsFlatPass(bool runHandlers) const;

    void update(float time, bool runHandlers);
    // Frame's own step for nodes, the virtual one for other frames, in pre-order.
    void updateProperties();
    void updateEffects();

    // A frame of the plan became dirty: its subtree is recomputed next pass.
    void queue(std::uint32_t index) {
        if (mOverflow) {
            return;
        }
        if (mQueue.size() >= mQueueLimit) {
            // So many that the full pass is cheaper; the list is not needed.
            mOverflow = true;
            mQueue.clear();
            return;
        }
        mQueue.push_back(index);
    }

    // The tree walk ran instead: the next pass sweeps the whole plan.
    void forgetQueue() {
        mLastPassFlat = false;
        mSwept = false;
        mQueue.clear();
        mOverflow = false;
    }

    std::size_t size() const { return mEntries.size(); }
    // How many frames the last pass stepped (its merged ranges).
    std::size_t getLastPassSteps() const { return mLastPassSteps; }
    // Whether the last update was this plan's pass (not the tree walk).
    bool wasLastPassFlat() const { return mLastPassFlat; }

    // A class outside this library whose update, updateProperties and
    // updateEffects are Frame's own (a mesh): its frames are stepped in place.
    static void registerPlainFrameClass(const std::type_info& type);

private:
    static constexpr std::uint8_t kNode = 0x1;    // a node: stepped by the pass, as the walk does
    static constexpr std::uint8_t kVirtual = 0x2; // a leaf whose class has its own update
    static constexpr std::uint8_t kEffective = 0x1; // dirty in this pass (its own or its parent's)
    static constexpr std::uint8_t kCleared = 0x2;   // recomputed, and its dirty flag cleared

    // 16 bytes: the pass reads one per frame.
    struct Entry {
        FrameSlot* mSlot;
        std::int32_t mParent; // -1 for the root
        std::uint32_t mEnd;   // one past the subtree
    };

    // The process's stamps for what a pass reads: unchanged since the end of
    // the last pass, every set or list that pass made is still right.
    struct PassStamp {
        std::uint64_t mFirst = 0;
        std::uint64_t mSecond = 0;
        bool operator==(const PassStamp& other) const {
            return mFirst == other.mFirst && mSecond == other.mSecond;
        }
    };
    static PassStamp propertyStamp();
    static PassStamp effectStamp();
    // Calls updateProperties (effects: updateEffects) over the plan. With
    // nothing changed since the last such pass only the frames with code of
    // their own are called; one of them that changes something hands the
    // frames after it to the full pass, and the next pass is a full one.
    template <typename Stamp, typename Step>
    void runStepPass(Stamp stamp, Step step, PassStamp& last, bool& lastValid);

    void runRange(std::uint32_t begin, std::uint32_t end, bool outerDirty, float time, bool runHandlers);
    // Puts back (or clears again) the dirty flags of the ancestors the pass
    // already cleared, so that a frame's own code sees them as the walk
    // would show them: dirty until their subtree is done.
    void showAncestorsDirty(std::uint32_t index, std::uint32_t begin, bool dirty);

    Node& mRoot;
    std::uint64_t mGeneration = 0;
    std::vector<Entry> mEntries;
    std::vector<Frame*> mFrames; // beside the entries: needed for calls only
    std::vector<std::uint8_t> mKinds;
    // The places of the frames of kind kVirtual, in order.
    std::vector<std::uint32_t> mVirtuals;
    std::vector<std::uint8_t> mState;
    std::vector<std::uint32_t> mQueue;
    std::vector<std::uint32_t> mTaken;
    std::size_t mQueueLimit = 0;
    std::size_t mLastPassSteps = 0;
    bool mOverflow = false;
    // Another current plan took some of these frames in (update was called
    // on a node and on one of its ancestors): dirtied frames tell only the
    // last plan, so both always sweep in full.
    bool mOverlaps = false;
    bool mHasHandlers = false;
    bool mHasForeignOverride = false;
    bool mSwept = false;
    bool mLastPassFlat = false;
    PassStamp mPropertiesPassStamp;
    PassStamp mEffectsPassStamp;
    bool mPropertiesPassValid = false;
    bool mEffectsPassValid = false;
};

// The plan the node's last update made (none before its first), for tests
// and diagnostics.
const UpdatePlan* updatePlanOf(const Node& node);

} // namespace norvo::scene
