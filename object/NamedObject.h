#pragma once
// An object with a name, and the named forms of the field checks.

#include "object/Object.h"

#include <string>
#include <utility>

namespace norvo::core {

class NamedObject : public Object {
    NORVO_DECLARE_SERIALIZABLE(2)

public:
    explicit NamedObject(std::string name = {}) : mName(std::move(name)) {}
    ~NamedObject() override;

    const std::string& getName() const { return mName; }
    void setName(std::string name) { mName = std::move(name); }

    // Object's text followed by "<name='...'>".
    std::string toString() const override;
    // Also copies the name.
    void copyTo(Object& copy, CloningOptions& options) const override;

    // Nothing when ok; otherwise norvo::stream::IOException naming the
    // object's name, type and address, and the label when there is one.
    // Inline and not virtual (no class changed them): a frame record checks
    // some twenty fields this way.
    void checkSerialize(bool ok, const char* label = nullptr) const {
        if (!ok) [[unlikely]] {
            serializeFailed(label);
        }
    }
    void checkDeserialize(bool ok, const char* label = nullptr) const {
        if (!ok) [[unlikely]] {
            deserializeFailed(label);
        }
    }

    // SUID 2, the Object part, the name.
    void serialize(stream::Stream& stream, Serializer& serializer) const override;
    // Object's legacy part, then the name.
    void deserializeLegacy(stream::Stream& stream, Serializer& serializer) override;

    class Deserializer_1 : public LegacyDeserializer {};
    class Deserializer_2 : public TypedDeserializer<NamedObject> {
    protected:
        void read(NamedObject& object, stream::Stream& stream, Serializer& serializer) const override;
    };

protected:
    std::string mName;

private:
    [[noreturn]] void serializeFailed(const char* label) const;
    [[noreturn]] void deserializeFailed(const char* label) const;
};

} // namespace norvo::core
