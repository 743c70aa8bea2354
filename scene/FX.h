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
    // A light's colour and intensity are not part of its record; a file may
    // carry them as an extra-data entry keyed by this type whose name is
    // kLightColourEntry, a space, then red, green, blue and intensity as
    // numbers ("light.colour 1 0.5 0.25 2"). Readers that do not know it
    // keep the entry like any other.
    static constexpr const char* kLightColourEntry = "light.colour";
    // Replaces the light's entries of this key with one for these values.
    void setLightColourEntry(float red, float green, float blue, float intensity);
    // The light parameters with the entry's colour and intensity when the
    // light has a well-formed one; the parameters as they are otherwise.
    LightParameters getAppliedLightParameters() const;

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
