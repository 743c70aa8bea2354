#pragma once
// The effects acting on one frame, ordered by effect kind, each held by a
// counted reference to its frame and counted under its kind (kinds 0 to 4;
// others are listed but not counted). An effect is in a list at most once.

#include "core/SmartPtr.h"
#include "scene/Effect.h"

#include <array>
#include <cstdint>
#include <map>

namespace norvo::scene {

class EffectList {
public:
    struct Entry {
        ::core::SmartPtr<HandledObject> mObject;
        Effect* mEffect = nullptr;
    };
    using Entries = std::multimap<std::int32_t, Entry>;

    EffectList();
    EffectList(const EffectList&) = delete;
    EffectList& operator=(const EffectList&) = delete;

    // False when the effect is there already.
    bool add(Effect& effect);
    // False when it was not there.
    bool remove(const Effect& effect);
    bool contains(const Effect& effect) const;
    void clear();

    const Entries& getEntries() const { return mEntries; }
    std::size_t size() const { return mEntries.size(); }
    bool empty() const { return mEntries.empty(); }
    // Entries of a kind 0..4; 0 for any other kind.
    std::int32_t getKindCount(std::int32_t kind) const;
    // A stamp unique in the process that changes whenever the entries do
    // (and only then): two looks at lists with equal stamps saw the same
    // effects, so a drawer may keep what it set up for the last one.
    std::uint64_t getRevision() const { return mRevision; }
    // The last stamp handed out to any list: unchanged since a look means no
    // list in the process changed since.
    static std::uint64_t getLastRevision();

private:
    Entries mEntries;
    std::array<std::int32_t, Effect::kKindCount> mKindCounts{};
    std::uint64_t mRevision;
};

} // namespace norvo::scene
