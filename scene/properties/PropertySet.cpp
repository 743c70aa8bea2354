/*
 * Keeps one reference per property kind and gives the set a new stamp whenever a slot comes to
 * point at a different object. An unset slot is not null but holds the process-wide default, so
 * being set is a matter of pointer comparison, not of field values. After construction the
 * setters, both copies and the stream reader change slots through assign, which compares and
 * stamps. Writing skips unset slots, and reading lays the stored properties over whatever the set
 * already holds.
 */
#include "scene/properties/PropertySet.h"

#include "object/CloningOptions.h"
#include "object/ObjectFactory.h"
#include "object/Serializer.h"
#include "object/Stream.h"

#include <atomic>

namespace norvo::scene {

NORVO_DEFINE_TYPE(PropertySet, "PropertySet", &core::Object::sType)
NORVO_REGISTER_FACTORY(PropertySet)
NORVO_DEFINE_SERIALIZABLE(PropertySet, PropertySet::Deserializer_1, PropertySet::Deserializer_2)

namespace {
// The smallest record an entry can be: a null record or an "OREF".
constexpr std::size_t kMinRecordSize = 12;

std::atomic<std::uint64_t> sLastRevision{0};

// fetch_add returns the old value, so the first stamp is 1. Relaxed order is enough because only
// uniqueness matters: the counter publishes no other data.
std::uint64_t nextRevision() {
    return sLastRevision.fetch_add(1, std::memory_order_relaxed) + 1;
}
} // namespace

std::uint64_t PropertySet::getLastRevision() {
    return sLastRevision.load(std::memory_order_relaxed);
}

PropertySet::PropertySet() : mRevision(nextRevision()) {
    // Written straight into the slots, so a new set uses one stamp rather than one more per kind.
    for (std::int32_t kind = 0; kind < Property::kKindCount; ++kind) {
        mSlots[kind] = Property::getDefault(kind);
    }
}

// Indexes without a check, so callers must pass a kind in 0..5.
void PropertySet::assign(std::int32_t kind, Property* property) {
    // The same property again is no change: a set made again from the same
    // sources keeps its stamp.
    if (mSlots[kind].get() != property) {
        mSlots[kind] = property;
        mRevision = nextRevision();
    }
}

PropertySet::~PropertySet() = default;

const Property* PropertySet::getProperty(std::int32_t kind) const {
    return Property::isValidKind(kind) ? mSlots[kind].get() : nullptr;
}

Property* PropertySet::getWritableProperty(std::int32_t kind) const {
    return isSet(kind) ? mSlots[kind].get() : nullptr;
}

void PropertySet::setPropertyFrom(const PropertySet& other, std::int32_t kind) {
    if (Property::isValidKind(kind)) {
        assign(kind, other.mSlots[kind].get());
    }
}

bool PropertySet::isAnySet() const {
    for (std::int32_t kind = 0; kind < Property::kKindCount; ++kind) {
        if (isSet(kind)) {
            return true;
        }
    }
    return false;
}

void PropertySet::setProperty(Property* property) {
    if (property != nullptr && Property::isValidKind(property->getKind())) {
        assign(property->getKind(), property);
    }
}

void PropertySet::resetProperty(std::int32_t kind) {
    if (Property::isValidKind(kind)) {
        assign(kind, Property::getDefault(kind));
    }
}

// The range test comes first, so a bad kind yields false without touching the array. A default
// handed in through setProperty still counts as unset.
bool PropertySet::isSet(std::int32_t kind) const {
    return Property::isValidKind(kind) && mSlots[kind].get() != Property::getDefault(kind);
}

void PropertySet::copyFrom(const PropertySet& other) {
    for (std::int32_t kind = 0; kind < Property::kKindCount; ++kind) {
        assign(kind, other.mSlots[kind].get());
    }
}

// With mask 10 (binary 1010), kinds 1 and 3 get clones if set, and the rest are shared. Each clone
// is a new object, so repeating the call changes the stamp even when no field differs.
void PropertySet::copyFrom(const PropertySet& other, std::uint16_t cloneMask) {
    for (std::int32_t kind = 0; kind < Property::kKindCount; ++kind) {
        Property* source = other.mSlots[kind].get();
        if ((cloneMask & (1u << kind)) != 0 && other.isSet(kind)) {
            core::CloningOptions options;
            // Held at once: a clone whose copy fails is gone with the throw.
            ::core::SmartPtr<core::Object> copy(source->clone(options));
            if (auto* property = dynamic_cast<Property*>(copy.get())) {
                assign(kind, property);
                continue;
            }
        }
        assign(kind, source);
    }
}

core::Object* PropertySet::clone(core::CloningOptions& options) const {
    return core::fillClone(*this, new PropertySet(), options);
}

void PropertySet::copyTo(core::Object& copy, core::CloningOptions& options) const {
    Object::copyTo(copy, options);
    if (auto* target = dynamic_cast<PropertySet*>(&copy)) {
        target->copyFrom(*this);
    }
}

void PropertySet::serialize(stream::Stream& stream, core::Serializer& serializer) const {
    core::writeSUID(*this, stream, kSerialVersionUID);
    Object::serialize(stream, serializer);
    // The count is known only after the loop, so a placeholder goes first and finish supplies the
    // number: 2 when just kinds 2 and 5 are set. No kind number is written here, as the reader
    // asks each property for its own.
    stream::CountedList list(stream);
    core::checkWrite(*this, list.placeholderWritten());
    std::int32_t count = 0;
    for (std::int32_t kind = 0; kind < Property::kKindCount; ++kind) {
        if (isSet(kind)) {
            core::writeObject(serializer, mSlots[kind].get(), stream, true);
            ++count;
        }
    }
    core::checkWrite(*this, list.finish(count));
}

void PropertySet::readProperties(stream::Stream& stream, core::Serializer& serializer) {
    std::int32_t count = 0;
    core::checkRead(*this, stream.readCount(count, kMinRecordSize));
    for (std::int32_t i = 0; i < count; ++i) {
        // A later property of a kind replaces an earlier one; null records
        // (and the types this build cannot create) are skipped.
        setProperty(core::readObjectAs<Property>(serializer, stream));
    }
}

void PropertySet::deserializeLegacy(stream::Stream& stream, core::Serializer& serializer) {
    Object::deserializeLegacy(stream, serializer);
    readProperties(stream, serializer);
}

void PropertySet::Deserializer_2::read(PropertySet& set, stream::Stream& stream, core::Serializer& serializer) const {
    // The qualified call skips virtual dispatch, so just the base part is read here.
    set.Object::deserialize(stream, serializer);
    set.readProperties(stream, serializer);
}

} // namespace norvo::scene
