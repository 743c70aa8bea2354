/*
 * Picks the reader for a stream version from a class's table and runs it on the object. The sort
 * at construction makes the last entry the newest, which the lookup relies on.
 */
#include "object/Deserializer.h"

#include "core/Exception.h"

#include <algorithm>

namespace norvo::core {

DeserializerTable::DeserializerTable(std::vector<Entry> entries) : mEntries(std::move(entries)) {
    // Entries of equal version keep their given order, so find returns the first of them.
    std::stable_sort(mEntries.begin(), mEntries.end(),
                     [](const Entry& a, const Entry& b) { return a.first < b.first; });
}

const Deserializer* DeserializerTable::find(std::int32_t version) const {
    for (const Entry& entry : mEntries) {
        if (entry.first == version) {
            return entry.second.get();
        }
    }
    // With versions 1 and 2 in the table, a request for 5 gets the reader of version 2.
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
