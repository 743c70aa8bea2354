#pragma once
// What the update pass reads and writes of a frame, kept out of the frame
// object in a process-wide store of fixed-size chunks: frames made one after
// another lie side by side, so a scene built or read parent first is swept
// in memory order. Chunks never move, so references to a slot's fields stay
// valid for the frame's life.

#include "scene/Sphere.h"
#include "scene/Transform.h"

#include <atomic>
#include <cstdint>

namespace norvo::scene {

class Node;
class UpdatePlan;

struct FrameSlot {
    // Hot: read or written by every update of the frame.
    std::uint32_t mFlags = 0;
    bool mDirty = true;
    bool mCustomComposition = false;
    bool mInverseStale = true;
    bool mInverseSingular = false;
    Transform mLocal;
    Transform mWorld;
    Sphere mCurrentBound;
    Sphere mModelBound;
    Sphere mWorldBound;
    // Cold: the tree and the update plan that last took the frame in.
    Node* mParent = nullptr;
    UpdatePlan* mPlan = nullptr;
    // The structure generation mPlan was built in: the plan is alive and
    // current only while that is the process's generation.
    std::uint64_t mPlanGeneration = 0;
    std::uint32_t mPlanIndex = 0;
    // The slot's place in the store.
    std::uint32_t mStoreIndex = 0;
};

namespace frame_store {

// A fresh slot, the lowest free one (thread-safe).
FrameSlot* allocate();
void release(FrameSlot* slot);

// Counts every change that can make a cached update plan wrong: attaching,
// detaching, a node's or a plan's death, a handler added. Never 0.
extern std::atomic<std::uint64_t> gStructureGeneration;
inline std::uint64_t generation() {
    return gStructureGeneration.load(std::memory_order_relaxed);
}
inline void bumpGeneration() {
    gStructureGeneration.fetch_add(1, std::memory_order_relaxed);
}

// Live properties (handled objects other than frames) with handlers: while
// there are any, an update that runs handlers takes the tree walk, since
// such a property may enter a frame's own set at any time.
extern std::atomic<std::int64_t> gPropertiesWithHandlers;

} // namespace frame_store
} // namespace norvo::scene
