#include "scene/FrameSlot.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace norvo::scene::frame_store {

std::atomic<std::uint64_t> gStructureGeneration{1};
std::atomic<std::int64_t> gPropertiesWithHandlers{0};

namespace {

constexpr std::size_t kChunkSlots = 1024;
constexpr std::size_t kWordsPerChunk = kChunkSlots / 64;

// Chunks of slots and a bit per slot (set: free). Allocation takes the
// lowest free slot, so frames made after a scene died fill its slots in the
// order they are made, as fresh ones would be.
class Store {
public:
    FrameSlot* allocate(std::uint32_t& index) {
        const std::lock_guard<std::mutex> lock(mMutex);
        for (; mLowestWord < mFree.size(); ++mLowestWord) {
            std::uint64_t& word = mFree[mLowestWord];
            if (word != 0) {
                const auto bit = static_cast<std::size_t>(std::countr_zero(word));
                word &= word - 1;
                return take(mLowestWord * 64 + bit, index);
            }
        }
        mChunks.push_back(std::make_unique<FrameSlot[]>(kChunkSlots));
        mFree.resize(mFree.size() + kWordsPerChunk, ~std::uint64_t{0});
        mFree[mLowestWord] &= ~std::uint64_t{1};
        return take(mLowestWord * 64, index);
    }

    void release(std::size_t index) {
        const std::lock_guard<std::mutex> lock(mMutex);
        mFree[index / 64] |= std::uint64_t{1} << (index % 64);
        mLowestWord = std::min(mLowestWord, index / 64);
    }

private:
    FrameSlot* take(std::size_t index, std::uint32_t& taken) {
        FrameSlot* slot = &mChunks[index / kChunkSlots][index % kChunkSlots];
        *slot = FrameSlot{};
        taken = static_cast<std::uint32_t>(index);
        return slot;
    }

    std::mutex mMutex;
    std::vector<std::unique_ptr<FrameSlot[]>> mChunks;
    std::vector<std::uint64_t> mFree;
    std::size_t mLowestWord = 0;
};

// Never destroyed: frames held by static objects die after any static store.
Store& store() {
    static Store* const sStore = new Store();
    return *sStore;
}

} // namespace

FrameSlot* allocate(std::uint32_t& index) {
    return store().allocate(index);
}

void release(std::uint32_t index) {
    store().release(index);
}

} // namespace norvo::scene::frame_store
