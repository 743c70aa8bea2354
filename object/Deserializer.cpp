#include "object/Deserializer.h"

#include "core/Exception.h"

#include <algorithm>

namespace norvo::core {

DeserializerTable::DeserializerTable(std::vector<Entry> entries) : mEntries(std::move(entries)) {
    std::stable_sort(mEntries.begin(), mEntries.end(),
                     [](const Entry& a, const Entry& b) { return a.first < b.first; });
}

const Deserializer* DeserializerTable::find(std::int32_t version) const {
    // Tables made by of() hold versions 1, 2, ... in order: the version is
    // the index, which saves a scan on every object read. (The entry before
    // must be older, so that of equal versions the first still wins.)
    const auto index = static_cast<std::size_t>(version) - 1;
    if (version >= 1 && index < mEntries.size() && mEntries[index].first == version &&
        (index == 0 || mEntries[index - 1].first < version)) {
        return mEntries[index].second.get();
    }
    for (const Entry& entry : mEntries) {
        if (entry.first == version) {
            return entry.second.get();
        }
    }
    return mEntries.empty() ? nullptr : mEntries.back().second.get();
}

void DeserializerTable::dispatch(Serializable& object, std::int32_t version, stream::Stream& stream,
                                 Serializer& serializer) const {
    const Deserializer* deserializer = find(version);
    if (deserializer == nullptr) {
        throw ::core::IllegalStateException("No deserializer defined for type '%s'", object.getType().getName());
    }
    deserializer->deserialze(object, stream, serializer);
}

} // namespace norvo::core
