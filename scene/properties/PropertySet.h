#pragma once
// One property of each kind, indexed by kind. A frame has one set of its own
// and one it inherits into; a slot starts with the default of its kind.

#include "core/SmartPtr.h"
#include "object/Object.h"
#include "scene/properties/Property.h"

#include <array>
#include <cstdint>

namespace norvo::scene {

class PropertySet : public core::Object {
    NORVO_DECLARE_SERIALIZABLE(2)

public:
    PropertySet();
    ~PropertySet() override;

    // The property of a kind, or null outside 0..5. Read only: an unset slot
    // holds the default of its kind, which every set in the process shares.
    const Property* getProperty(std::int32_t kind) const;
    // The property of a kind when the slot is set, to change it in place;
    // none for an unset slot (set a property of your own instead) and
    // outside 0..5.
    Property* getWritableProperty(std::int32_t kind) const;
    // Takes the other set's property of that kind (shared).
    void setPropertyFrom(const PropertySet& other, std::int32_t kind);
    // Whether any slot is set.
    bool isAnySet() const;
    // Puts the property into the slot of its own kind; null is ignored.
    void setProperty(Property* property);
    // Puts the default of the kind back.
    void resetProperty(std::int32_t kind);
    // Whether the slot holds something other than the default of its kind.
    bool isSet(std::int32_t kind) const;

    // Shares all six properties of the other set.
    void copyFrom(const PropertySet& other);
    // Shares the other set's properties, except that a kind whose bit is set
    // in the mask and whose property is not the default gets a clone.
    void copyFrom(const PropertySet& other, std::uint16_t cloneMask);

    // A stamp unique in the process that changes whenever a slot comes to
    // hold another property (not when a property changes in place, which
    // every set sharing it sees anyway).
    std::uint64_t getRevision() const { return mRevision; }
    // The last stamp handed out to any set.
    static std::uint64_t getLastRevision();

    // A new set sharing this one's properties.
    core::Object* clone(core::CloningOptions& options) const override;
    void copyTo(core::Object& copy, core::CloningOptions& options) const override;

    // SUID 2, the Object part, the count of set slots, then each set slot in
    // kind order as a shared record.
    void serialize(stream::Stream& stream, core::Serializer& serializer) const override;
    // The Object legacy part, then the records.
    void deserializeLegacy(stream::Stream& stream, core::Serializer& serializer) override;

    class Deserializer_1 : public core::LegacyDeserializer {};
    class Deserializer_2 : public core::TypedDeserializer<PropertySet> {
    protected:
        void read(PropertySet& set, stream::Stream& stream, core::Serializer& serializer) const override;
    };

private:
    void readProperties(stream::Stream& stream, core::Serializer& serializer);
    void assign(std::int32_t kind, Property* property);

    std::array<::core::SmartPtr<Property>, Property::kKindCount> mSlots;
    std::uint64_t mRevision;
};

} // namespace norvo::scene
