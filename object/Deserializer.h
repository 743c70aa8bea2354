#pragma once
// Versioned deserializers and the per-class tables that dispatch to them.

#include "core/IRefCount.h"
#include "core/SmartPtr.h"
#include "object/Serializable.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace norvo::core {

// Reads the body of one stream version of a class into an object.
class Deserializer : public ::core::IRefCount {
public:
    // (The name is deserialze: deserialize is the Serializable operation.)
    virtual void deserialze(Serializable& object, stream::Stream& stream, Serializer& serializer) const = 0;
};

// Base of a class's deserializers: casts the object to the class once.
template <typename T>
class TypedDeserializer : public Deserializer {
public:
    void deserialze(Serializable& object, stream::Stream& stream, Serializer& serializer) const override {
        read(static_cast<T&>(object), stream, serializer);
    }

protected:
    virtual void read(T& object, stream::Stream& stream, Serializer& serializer) const = 0;
};

// Version 1 of a class that existed before versioning: the object's own
// legacy reader, called virtually so the most-derived class's reader runs.
class LegacyDeserializer : public Deserializer {
public:
    void deserialze(Serializable& object, stream::Stream& stream, Serializer& serializer) const override {
        object.deserializeLegacy(stream, serializer);
    }
};

// The (version, deserializer) pairs of one class, in increasing version order.
// Holds one reference to each deserializer.
class DeserializerTable {
public:
    using Entry = std::pair<std::int32_t, ::core::SmartPtr<Deserializer>>;

    DeserializerTable() = default;
    explicit DeserializerTable(std::vector<Entry> entries);
    DeserializerTable(const DeserializerTable&) = delete;
    DeserializerTable& operator=(const DeserializerTable&) = delete;
    DeserializerTable(DeserializerTable&&) = default;

    // One new instance of each deserializer class, versions 1, 2, ... in order.
    template <typename... Ds>
    static DeserializerTable of() {
        std::vector<Entry> entries;
        std::int32_t version = 0;
        (entries.emplace_back(++version, ::core::SmartPtr<Deserializer>(new Ds())), ...);
        return DeserializerTable(std::move(entries));
    }

    // The deserializer of that version; the newest one when the table has
    // no such version; none for an empty table.
    const Deserializer* find(std::int32_t version) const {
        // Tables made by of() hold versions 1, 2, ... in order: the version
        // is the index, which saves a scan on every object read. (The entry
        // before must be older, so that of equal versions the first wins.)
        const auto index = static_cast<std::size_t>(version) - 1;
        if (version >= 1 && index < mEntries.size() && mEntries[index].first == version &&
            (index == 0 || mEntries[index - 1].first < version)) {
            return mEntries[index].second.get();
        }
        return scan(version);
    }
    // Runs find(version) on the object; an empty table throws
    // IllegalStateException.
    void dispatch(Serializable& object, std::int32_t version, stream::Stream& stream, Serializer& serializer) const {
        const Deserializer* deserializer = find(version);
        if (deserializer == nullptr) {
            noDeserializer(object);
        }
        deserializer->deserialze(object, stream, serializer);
    }

    std::int32_t highestVersion() const { return mEntries.empty() ? 0 : mEntries.back().first; }
    const std::vector<Entry>& entries() const { return mEntries; }

private:
    // find for a table of other versions.
    const Deserializer* scan(std::int32_t version) const;
    [[noreturn]] static void noDeserializer(const Serializable& object);

    std::vector<Entry> mEntries;
};

// Builds a class's table during static initialisation.
class DeserializerTableRegistrar {
public:
    explicit DeserializerTableRegistrar(DeserializerTable& (*accessor)()) { accessor(); }
};

} // namespace norvo::core
