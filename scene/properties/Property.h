#pragma once
// The base of the render properties: a handled object of one of six kinds
// whose fields a shader pass copies into the requested records of the
// renderer's state set. Each kind has a shared default instance; a property
// set slot holding it counts as not set.

#include "object/CloningOptions.h"
#include "scene/HandledObject.h"

#include <cstdint>
#include <string>

namespace norvo::renderer {
class StateSet;
}

namespace norvo::scene {

class Property : public HandledObject {
    NORVO_DECLARE_SERIALIZABLE(2)

public:
    enum Kind : std::int32_t {
        KIND_ALPHA = 0,
        KIND_MATERIAL = 1,
        KIND_CULL = 2,
        KIND_DEPTH = 3,
        KIND_POLYGON = 4,
        KIND_TEXTURE = 5,
    };
    static constexpr std::int32_t kKindCount = 6;

    static bool isValidKind(std::int32_t kind) { return kind >= 0 && kind < kKindCount; }
    // The shared default property of a kind (made on first use, released at
    // exit), or null outside 0..5.
    static Property* getDefault(std::int32_t kind);

    Kind getKind() const { return mKind; }
    // Whether this is the shared default of its kind.
    bool isDefault() const { return getDefault(mKind) == this; }

    // Copies the fields into the requested records of the matching states.
    // Enumerations are copied as stored: the state set maps values outside
    // its tables to their defaults.
    virtual void applyTo(renderer::StateSet& states) const = 0;

    // SUID 2, then the HandledObject part; the subclass writes its own SUID
    // before and its fields after.
    void serialize(stream::Stream& stream, core::Serializer& serializer) const override;
    // HandledObject's legacy part, then the subclass's fields.
    void deserializeLegacy(stream::Stream& stream, core::Serializer& serializer) override;

    // This class's part only: a subclass body that names version 1 here
    // still reads its fields once, after this.
    class Deserializer_1 : public core::TypedDeserializer<Property> {
    protected:
        void read(Property& object, stream::Stream& stream, core::Serializer& serializer) const override;
    };
    class Deserializer_2 : public core::TypedDeserializer<Property> {
    protected:
        void read(Property& object, stream::Stream& stream, core::Serializer& serializer) const override;
    };

protected:
    Property(Kind kind, std::string name) : HandledObject(std::move(name)), mKind(kind) {}

    // The subclass's fields in stream order.
    virtual void writeFields(stream::Stream& stream, core::Serializer& serializer) const = 0;
    virtual void readFields(stream::Stream& stream, core::Serializer& serializer) = 0;

    // The whole body of a subclass: its SUID, this class's part, its fields.
    void serializeProperty(std::int32_t suid, stream::Stream& stream, core::Serializer& serializer) const;

    // A new T with this name, filled by copyTo; deleted again if that throws.
    template <typename T>
    core::Object* cloneAs(core::CloningOptions& options) const {
        return core::fillClone(*this, new T(getName()), options);
    }

    // Version 2 of every subclass: this class's body, then the fields.
    template <typename T>
    class FieldsDeserializer : public core::TypedDeserializer<T> {
    protected:
        void read(T& object, stream::Stream& stream, core::Serializer& serializer) const override {
            Property& property = object;
            property.Property::deserialize(stream, serializer);
            property.readFields(stream, serializer);
        }
    };

private:
    const Kind mKind;
};

} // namespace norvo::scene
