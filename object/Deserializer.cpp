/*
 * Sorts a class's deserializers by version once, so lookups can take the last entry as the newest.
 */
#include "object/Deserializer.h"

#include "core/Exception.h"

#include <algorithm>

namespace norvo::core {

DeserializerTable::DeserializerTable(std::vector<Entry> entries) : mEntries(std::move(entries)) {
    // Stable, so of entries with equal versions the one given first stays first, and scan returns
    // it.
    std::stable_sort(mEntries.begin(), mEntries.end(),
                     [](const Entry& a, const Entry& b) { return a.first < b.first; });
}

const Deserializer* DeserializerTable::scan(std::int32_t version) const {
    for (const Entry& entry : mEntries) {
        if (entry.first == version) {
            return entry.second.get();
        }
    }
    // With versions 1 and 2, asking for 7, or for 0, gives version 2.
    return mEntries.empty() ? nullptr : mEntries.back().second.get();
}

void DeserializerTable::noDeserializer(const Serializable& object) {
    throw ::core::IllegalStateException("No deserializer defined for type '%s'", object.getType().getName());
}

} // namespace norvo::core
