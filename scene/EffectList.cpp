#include "scene/EffectList.h"

#include <atomic>

namespace norvo::scene {

namespace {
bool isCounted(std::int32_t kind) {
    return kind >= 0 && kind < Effect::kKindCount;
}

std::atomic<std::uint64_t> sLastRevision{0};

std::uint64_t nextRevision() {
    return sLastRevision.fetch_add(1, std::memory_order_relaxed) + 1;
}
} // namespace

std::uint64_t EffectList::getLastRevision() {
    return sLastRevision.load(std::memory_order_relaxed);
}

EffectList::EffectList() : mRevision(nextRevision()) {}

bool EffectList::add(Effect& effect) {
    if (contains(effect)) {
        return false;
    }
    const std::int32_t kind = effect.getKind();
    mEntries.emplace(kind, Entry{::core::SmartPtr<HandledObject>(&effect.getEffectObject()), &effect});
    if (isCounted(kind)) {
        ++mKindCounts[static_cast<std::size_t>(kind)];
    }
    mRevision = nextRevision();
    return true;
}

bool EffectList::remove(const Effect& effect) {
    for (auto it = mEntries.begin(); it != mEntries.end(); ++it) {
        if (it->second.mEffect == &effect) {
            // Counted under the kind it was added with, which is its key.
            if (isCounted(it->first)) {
                --mKindCounts[static_cast<std::size_t>(it->first)];
            }
            // Out of the map before the reference goes: it may be the last.
            const ::core::SmartPtr<HandledObject> keep = it->second.mObject;
            mEntries.erase(it);
            mRevision = nextRevision();
            return true;
        }
    }
    return false;
}

bool EffectList::contains(const Effect& effect) const {
    for (const auto& [kind, entry] : mEntries) {
        if (entry.mEffect == &effect) {
            return true;
        }
    }
    return false;
}

void EffectList::clear() {
    // Swapped out first: releasing an effect may reach back into this list.
    if (mEntries.empty()) {
        return;
    }
    Entries entries;
    entries.swap(mEntries);
    mKindCounts = {};
    mRevision = nextRevision();
}

std::int32_t EffectList::getKindCount(std::int32_t kind) const {
    return isCounted(kind) ? mKindCounts[static_cast<std::size_t>(kind)] : 0;
}

} // namespace norvo::scene
