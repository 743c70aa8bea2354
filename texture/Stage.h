#pragma once
// One texture bound to one texture unit, with how the unit combines its
// colour, texture-coordinate generation, the coordinate set, an optional
// texture matrix and the meaning of the integer shader parameter that
// receives the unit number.

#include "core/SmartPtr.h"
#include "object/Object.h"
#include "renderer/ShaderParameter.h"
#include "renderer/Transform.h"
#include "texture/Texture.h"

#include <cstdint>

namespace norvo::texture {

class Stage : public core::Object {
    NORVO_DECLARE_SERIALIZABLE(3)

public:
    // mMode: how the unit combines its texture with the incoming colour.
    static constexpr std::int32_t kModeReplace = 1;
    static constexpr std::int32_t kModeModulate = 2;
    static constexpr std::int32_t kModeAdd = 3;
    static constexpr std::int32_t kModeAddSigned = 4;
    static constexpr std::int32_t kModeInterpolate = 5;
    static constexpr std::int32_t kModeSubtract = 6;
    // mScale: 1 = x1, 2 = x2, 3 = x4.
    // Texture-coordinate sets a mesh can carry (slots 8 + set of 16).
    static constexpr std::int32_t kMaxUVSets = 8;

    // Byte 0 for S, byte 1 for T, byte 2 for R; each 0 off, 1 object linear,
    // 2 eye linear, 3 sphere map, 4 normal map, 5 reflection map.
    struct Texgen {
        static constexpr std::int32_t kOff = 0;
        static constexpr std::int32_t kObjectLinear = 1;
        static constexpr std::int32_t kEyeLinear = 2;
        static constexpr std::int32_t kSphereMap = 3;
        static constexpr std::int32_t kNormalMap = 4;
        static constexpr std::int32_t kReflectionMap = 5;
        static constexpr std::int32_t kLastMode = kReflectionMap;
        std::uint32_t mFlags = 0;
        // The raw byte of coordinate 0 (S), 1 (T) or 2 (R).
        std::int32_t byteOf(std::int32_t coordinate) const { return (mFlags >> (8 * coordinate)) & 0xFF; }
        // The byte as a mode; a byte above 5 (from a stream) counts as off.
        std::int32_t modeOf(std::int32_t coordinate) const {
            const std::int32_t mode = byteOf(coordinate);
            return mode <= kLastMode ? mode : kOff;
        }
        friend bool operator==(const Texgen&, const Texgen&) = default;
    };

    Stage();
    ~Stage() override;

    Texture* getTexture() const { return mTexture.get(); }
    // Replaces the texture, dropping the reference to the previous one.
    void setTexture(Texture* texture) { mTexture = texture; }

    std::int32_t getMode() const { return mMode; }
    void setMode(std::int32_t mode) { mMode = mode; }
    std::int32_t getScale() const { return mScale; }
    void setScale(std::int32_t scale) { mScale = scale; }
    const Texgen& getTexgen() const { return mTexgen; }
    void setTexgen(std::uint32_t flags) { mTexgen.mFlags = flags; }
    // As stored (streams may carry any value).
    std::int32_t getUVSet() const { return mUVSet; }
    // The coordinate set to use: the stored one when it is 0..7, else 0.
    std::int32_t getValidUVSet() const { return mUVSet >= 0 && mUVSet < kMaxUVSets ? mUVSet : 0; }
    void setUVSet(std::int32_t set) { mUVSet = set; }
    bool getMatrixEnabled() const { return mMatrixEnabled; }
    void setMatrixEnabled(bool enabled) { mMatrixEnabled = enabled; }
    const renderer::Transform& getMatrix() const { return mMatrix; }
    renderer::Transform& getMatrix() { return mMatrix; }
    void setMatrix(const renderer::Transform& matrix) { mMatrix = matrix; }
    // As stored, possibly outside the table when it came from a stream:
    // look it up through GlobalParameters, which checks range and kind.
    renderer::ParameterMeaning getMeaning() const { return mMeaning; }
    void setMeaning(std::int32_t meaning) { mMeaning = static_cast<renderer::ParameterMeaning>(meaning); }

    // Takes over texture, mode, scale, texgen, coordinate set, the matrix
    // flag and (only when that flag is set) the matrix; keeps its own meaning.
    void copyFrom(const Stage& other);
    // Change detection: mode, scale, the very texture, texgen, coordinate
    // set and matrix flag; neither matrix nor meaning takes part.
    bool equals(const Stage& other) const;

    void serialize(stream::Stream& stream, core::Serializer& serializer) const override;
    void deserializeLegacy(stream::Stream& stream, core::Serializer& serializer) override;

    class Deserializer_1 : public core::LegacyDeserializer {};
    class Deserializer_2 : public core::TypedDeserializer<Stage> {
    protected:
        void read(Stage& stage, stream::Stream& stream, core::Serializer& serializer) const override;
    };
    class Deserializer_3 : public core::TypedDeserializer<Stage> {
    protected:
        void read(Stage& stage, stream::Stream& stream, core::Serializer& serializer) const override;
    };

private:
    void readFields(stream::Stream& stream, bool withMeaning);
    void readTexture(stream::Stream& stream, core::Serializer& serializer);

    ::core::SmartPtr<Texture> mTexture;
    std::int32_t mMode = kModeModulate;
    std::int32_t mScale = 1;
    Texgen mTexgen;
    std::int32_t mUVSet = 0;
    bool mMatrixEnabled = false;
    renderer::ParameterMeaning mMeaning = renderer::PM_NONE;
    renderer::Transform mMatrix;
};

} // namespace norvo::texture
