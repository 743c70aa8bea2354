#pragma once
// A frame that acts as an effect (a light) on the frames it targets and
// their descendants, except the frames it excludes. Its frame kind is 3: it
// takes no part in effect lists itself.

#include "scene/Effect.h"
#include "scene/Frame.h"

namespace norvo::scene {

class FX : public Frame, public Effect {
    NORVO_DECLARE_SERIALIZABLE(2)

public:
    explicit FX(std::string name = {}, std::int32_t effectKind = KIND_DIRECTIONAL);
    ~FX() override;

    // A new FX with the same name, kind and light parameters; targets and
    // excluded frames are not copied.
    core::Object* clone(core::CloningOptions& options) const override;
    void copyTo(core::Object& copy, core::CloningOptions& options) const override;

    // SUID 2, the Frame part, then the effect fields.
    void serialize(stream::Stream& stream, core::Serializer& serializer) const override;
    // Frame's legacy part, then the effect fields.
    void deserializeLegacy(stream::Stream& stream, core::Serializer& serializer) override;

    class Deserializer_1 : public core::TypedDeserializer<FX> {
    protected:
        void read(FX& object, stream::Stream& stream, core::Serializer& serializer) const override;
    };
    class Deserializer_2 : public core::TypedDeserializer<FX> {
    protected:
        void read(FX& object, stream::Stream& stream, core::Serializer& serializer) const override;
    };
};

} // namespace norvo::scene
