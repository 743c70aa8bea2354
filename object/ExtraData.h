#pragma once
// An open-ended set of named entries keyed by a run-time type.

#include "core/SmartPtr.h"
#include "object/ExtraDataEntry.h"
#include "object/Object.h"

#include <map>
#include <string_view>

namespace norvo::core {

class ExtraData : public Object {
    NORVO_DECLARE_SERIALIZABLE(1)

public:
    // Keyed by type address; a none key holds entries whose key name was
    // not a registered type.
    using Entries = std::multimap<const ::core::Type*, ::core::SmartPtr<ExtraDataEntry>>;

    ExtraData() = default;
    ExtraData(const ExtraData&) = delete;
    ExtraData& operator=(const ExtraData&) = delete;
    // Drops every entry.
    ~ExtraData() override;

    // Adds the entry after any others of the key; none is ignored.
    void addEntry(const ::core::Type* key, ExtraDataEntry* entry);
    // The first entry of the key, or the first one of that key and name.
    ExtraDataEntry* findEntry(const ::core::Type* key) const;
    ExtraDataEntry* findEntry(const ::core::Type* key, std::string_view name) const;
    std::size_t countEntries(const ::core::Type* key) const { return mEntries.count(key); }
    std::size_t size() const { return mEntries.size(); }
    bool empty() const { return mEntries.empty(); }
    // Removes every entry of the key; returns how many there were.
    std::size_t removeEntries(const ::core::Type* key);
    const Entries& getEntries() const { return mEntries; }

    // An empty ExtraData given copyTo.
    Object* clone(CloningOptions& options) const override;
    // Clones each entry into the copy, keeping at most one per key and name.
    void copyTo(Object& copy, CloningOptions& options) const override;

    // SUID 1, the Object part, the count, then (key name, shared entry) pairs.
    void serialize(stream::Stream& stream, Serializer& serializer) const override;
    // There never was a legacy layout: reads nothing and says so.
    void deserializeLegacy(stream::Stream& stream, Serializer& serializer) override;

    class Deserializer_1 : public TypedDeserializer<ExtraData> {
    protected:
        void read(ExtraData& object, stream::Stream& stream, Serializer& serializer) const override;
    };

private:
    Entries mEntries;
};

} // namespace norvo::core
