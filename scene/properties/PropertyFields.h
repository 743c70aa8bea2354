#pragma once
// The simple property kinds list their fields once: the same list writes
// them (with const references) and reads them, so the two directions cannot
// drift apart. Every field is checked at once and names the property.

#include "object/Stream.h"
#include "scene/properties/Property.h"

#include <cstdint>

namespace norvo::scene {

class PropertyFieldWriter {
public:
    PropertyFieldWriter(const Property& owner, stream::Stream& stream) : mOwner(owner), mStream(stream) {}

    void flag(const bool& value) { mOwner.checkSerialize(mStream.writeBool(value)); }
    // An enumeration: four bytes in memory order.
    void raw(const std::int32_t& value) { mOwner.checkSerialize(mStream.writeRaw4(&value)); }
    void int32(const std::int32_t& value) { mOwner.checkSerialize(mStream.writeInt32(value)); }
    void real(const float& value) { mOwner.checkSerialize(mStream.writeFloat(value)); }
    void block(const float (&values)[4]) { mOwner.checkSerialize(mStream.writeFloats(values, 4)); }
    // A 32-bit value stored as one byte (only its low byte has meaning).
    void byte(const std::int32_t& value) {
        mOwner.checkSerialize(mStream.writeByte(static_cast<std::uint8_t>(value & 0xFF)));
    }

private:
    const Property& mOwner;
    stream::Stream& mStream;
};

class PropertyFieldReader {
public:
    PropertyFieldReader(const Property& owner, stream::Stream& stream) : mOwner(owner), mStream(stream) {}

    void flag(bool& value) { mOwner.checkDeserialize(mStream.readBool(value)); }
    void raw(std::int32_t& value) { mOwner.checkDeserialize(mStream.readRaw4(&value)); }
    void int32(std::int32_t& value) { mOwner.checkDeserialize(mStream.readInt32(value)); }
    void real(float& value) { mOwner.checkDeserialize(mStream.readFloat(value)); }
    void block(float (&values)[4]) { mOwner.checkDeserialize(mStream.readFloats(values, 4)); }
    void byte(std::int32_t& value) {
        std::uint8_t read = 0;
        mOwner.checkDeserialize(mStream.readByte(read));
        value = read;
    }

private:
    const Property& mOwner;
    stream::Stream& mStream;
};

// A kind whose fields are plain values: Derived provides
// `template <typename Self, typename IO> static void visitFields(Self&, IO&)`
// listing them in stream order.
template <typename Derived>
class FieldListProperty : public Property {
public:
    core::Object* clone(core::CloningOptions& options) const override { return cloneAs<Derived>(options); }
    void serialize(stream::Stream& stream, core::Serializer& serializer) const override {
        serializeProperty(Derived::kSerialVersionUID, stream, serializer);
    }

protected:
    using Property::Property;

    void writeFields(stream::Stream& stream, core::Serializer& /*serializer*/) const override {
        PropertyFieldWriter io(*this, stream);
        Derived::visitFields(static_cast<const Derived&>(*this), io);
    }
    void readFields(stream::Stream& stream, core::Serializer& /*serializer*/) override {
        PropertyFieldReader io(*this, stream);
        Derived::visitFields(static_cast<Derived&>(*this), io);
    }
};

} // namespace norvo::scene
