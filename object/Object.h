#pragma once
// The root of the engine's object model: reference-counted, serializable,
// describable and (where a class supports it) cloneable.

#include "core/IRefCount.h"
#include "core/SmartPtr.h"
#include "object/CloningOptions.h"
#include "object/Deserializer.h"
#include "object/Serializable.h"

#include <string>

namespace norvo::core {

class Object : public ::core::IRefCount, public Serializable {
    NORVO_DECLARE_SERIALIZABLE(2)

public:
    Object() = default;
    Object(const Object&) = default;
    Object& operator=(const Object&) = default;
    ~Object() override;

    // "<type name>@[<address in hexadecimal>]"
    virtual std::string toString() const;
    // A new copy, made by the class's own clone and copyTo. Classes that do
    // not support cloning throw core::Exception.
    virtual Object* clone(CloningOptions& options) const;
    // Copies this object's state into an existing copy; records
    // this -> copy in the options' clone map. Overrides call their base first.
    virtual void copyTo(Object& copy, CloningOptions& options) const;

    // SUID 2, then the type name as a string.
    void serialize(stream::Stream& stream, Serializer& serializer) const override;
    // The type name, which must equal the object's own.
    void deserializeLegacy(stream::Stream& stream, Serializer& serializer) override;

    class Deserializer_1 : public LegacyDeserializer {};
    class Deserializer_2 : public TypedDeserializer<Object> {
    protected:
        void read(Object& object, stream::Stream& stream, Serializer& serializer) const override;
    };

private:
    // The type-name part shared by version 2 and the legacy layout.
    void readTypeName(stream::Stream& stream);
};

// The usual body of clone: fills a freshly made copy through the source's
// copyTo and deletes the copy again if that throws (nothing holds it yet).
template <typename T>
T* fillClone(const Object& source, T* copy, CloningOptions& options) {
    try {
        source.copyTo(*copy, options);
    } catch (...) {
        delete copy;
        throw;
    }
    return copy;
}

} // namespace norvo::core
