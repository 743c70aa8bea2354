#pragma once
// The base of the named entries an ExtraData holds.

#include "object/NamedObject.h"

#include <string>
#include <utility>

namespace norvo::core {

class ExtraDataEntry : public NamedObject {
    NORVO_DECLARE_SERIALIZABLE(1)

public:
    explicit ExtraDataEntry(std::string name = {}) : NamedObject(std::move(name)) {}
    ~ExtraDataEntry() override;

    // SUID 1, then the NamedObject part.
    void serialize(stream::Stream& stream, Serializer& serializer) const override;
    void deserializeLegacy(stream::Stream& stream, Serializer& serializer) override;

    // Born versioned: version 1 is the NamedObject part.
    class Deserializer_1 : public TypedDeserializer<ExtraDataEntry> {
    protected:
        void read(ExtraDataEntry& object, stream::Stream& stream, Serializer& serializer) const override;
    };
};

} // namespace norvo::core
