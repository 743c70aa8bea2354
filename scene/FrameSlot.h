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

// Only what the pass touches for every frame (208 bytes): the tree and the
// plan bookkeeping stay with the frame object.
struct FrameSlot {
    std::uint32_t mFlags = 0;
    bool mDirty = true;
    bool mCustomComposition = false;
    bool mInverseStale = true;
    bool mInverseSingular = false;
    // What the pass reads, then what it writes, so that the lines it
    // writes back are as few as can be.
    Transform mLocal;
    Sphere mModelBound;
    Sphere mCurrentBound;
    Transform mWorld;
    Sphere mWorldBound;
};

namespace frame_store {

// A fresh slot, the lowest free one, and its index (thread-safe).
FrameSlot* allocate(std::uint32_t& index);
void release(std::uint32_t index);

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
