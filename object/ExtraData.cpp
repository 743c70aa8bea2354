/*
 * Keeps named entries in a multimap keyed by type address and carries them through cloning and the
 * object stream. An address means nothing in another run, so a key is written as its type name and
 * looked up again on reading. The map's smart pointers keep the entries alive.
 */
#include "object/ExtraData.h"

#include "core/Logger.h"
#include "object/ObjectFactory.h"
#include "object/Serializer.h"
#include "object/Stream.h"

#include <limits>
#include <string>

namespace norvo::core {

NORVO_DEFINE_TYPE(ExtraData, "ExtraData", &Object::sType)
NORVO_REGISTER_FACTORY(ExtraData)
NORVO_DEFINE_SERIALIZABLE(ExtraData, ExtraData::Deserializer_1)

namespace {
// The smallest encoding of one entry: an empty key name and a reference.
constexpr std::size_t kMinEntrySize = 4 + 12;
} // namespace

ExtraData::~ExtraData() = default;

void ExtraData::addEntry(const ::core::Type* key, ExtraDataEntry* entry) {
    if (entry != nullptr) {
        // A multimap insert replaces nothing, so entries with the same key and name can stand side
        // by side here; only copyTo filters them.
        mEntries.emplace(key, entry);
    }
}

ExtraDataEntry* ExtraData::findEntry(const ::core::Type* key) const {
    auto it = mEntries.find(key);
    return it == mEntries.end() ? nullptr : it->second.get();
}

ExtraDataEntry* ExtraData::findEntry(const ::core::Type* key, std::string_view name) const {
    auto [first, last] = mEntries.equal_range(key);
    for (auto it = first; it != last; ++it) {
        if (it->second->getName() == name) {
            return it->second.get();
        }
    }
    return nullptr;
}

std::size_t ExtraData::removeEntries(const ::core::Type* key) {
    return mEntries.erase(key);
}

Object* ExtraData::clone(CloningOptions& options) const {
    return fillClone(*this, new ExtraData(), options);
}

void ExtraData::copyTo(Object& copy, CloningOptions& options) const {
    Object::copyTo(copy, options);
    // A copy of some other class has received its Object part by now and gets no entries.
    auto* target = dynamic_cast<ExtraData*>(&copy);
    if (target == nullptr) {
        return;
    }
    for (const auto& [key, entry] : mEntries) {
        // The holder keeps the clone alive during the tests. A clone that is not added is released
        // at the end of the round, while an added one lives on through the map's reference.
        Object* cloned = entry->clone(options);
        ::core::SmartPtr<Object> holder(cloned);
        auto* clonedEntry = dynamic_cast<ExtraDataEntry*>(cloned);
        // If two entries of one key are both named "a", the first in map order is kept. An entry
        // the target already had under that key and name also stays.
        if (clonedEntry != nullptr && target->findEntry(key, clonedEntry->getName()) == nullptr) {
            target->addEntry(key, clonedEntry);
        }
    }
}

void ExtraData::serialize(stream::Stream& stream, Serializer& serializer) const {
    writeSUID(*this, stream, kSerialVersionUID);
    Object::serialize(stream, serializer);
    checkWrite(*this, mEntries.size() <= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()) &&
                          stream.writeInt32(static_cast<std::int32_t>(mEntries.size())));
    for (const auto& [key, entry] : mEntries) {
        // An entry without a key is still written, with a null pointer for the name, so the number
        // of pairs matches the count above.
        checkWrite(*this, stream.writeString(key != nullptr ? key->getName() : nullptr));
        writeObject(serializer, entry.get(), stream, true);
    }
}

void ExtraData::deserializeLegacy(stream::Stream& /*stream*/, Serializer& /*serializer*/) {
    logging::engineLog().fatal("Deserializing ExtraData with legacy version, but ExtraData has no legacy version!");
}

void ExtraData::Deserializer_1::read(ExtraData& object, stream::Stream& stream, Serializer& serializer) const {
    // The qualified name calls the Object version directly and not the most derived override. The
    // Object part must be read first because serialize writes it before the count.
    object.Object::deserialize(stream, serializer);
    std::int32_t count = 0;
    checkRead(object, stream.readCount(count, kMinEntrySize), "ExtraData::mEntries::size");
    std::string name;
    for (std::int32_t i = 0; i < count; ++i) {
        checkRead(object, stream.readString(name));
        // The record is read before deciding whether to keep the entry, so the stream stands at
        // the next key name even when this one is dropped.
        auto* entry = readObjectAs<ExtraDataEntry>(serializer, stream);
        // A skipped record (unknown entry class, or a null one) holds nothing
        // to keep; storing none would only trip later users.
        if (entry != nullptr) {
            // A name with a NUL in it cannot be a registered type's.
            const ::core::Type* key = name.find('\0') == std::string::npos
                                          ? ::core::TypeRegistry::instance().lookup(name.c_str())
                                          : nullptr;
            object.addEntry(key, entry);
        }
    }
}

} // namespace norvo::core
