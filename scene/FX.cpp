#include "scene/FX.h"

#include "object/ObjectFactory.h"
#include "object/Serializer.h"
#include "object/Stream.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

namespace norvo::scene {

NORVO_DEFINE_TYPE(FX, "FX", &Frame::sType)
NORVO_REGISTER_FACTORY(FX)
NORVO_DEFINE_SERIALIZABLE(FX, FX::Deserializer_1, FX::Deserializer_2)

FX::FX(std::string name, std::int32_t effectKind)
    : Frame(std::move(name), KIND_EFFECT), Effect(static_cast<HandledObject&>(*this), effectKind) {}

FX::~FX() = default;

namespace {

// The entry's numbers, or false when its name is not a light colour entry.
bool parseLightColour(std::string_view name, float (&values)[4]) {
    const std::string_view prefix = FX::kLightColourEntry;
    if (name.substr(0, prefix.size()) != prefix) {
        return false;
    }
    const char* cursor = name.data() + prefix.size();
    const char* const end = name.data() + name.size();
    for (float& value : values) {
        if (cursor == end || *cursor != ' ') {
            return false;
        }
        ++cursor;
        const auto [next, error] = std::from_chars(cursor, end, value);
        if (error != std::errc() || !std::isfinite(value) || value < 0.0f) {
            return false;
        }
        cursor = next;
    }
    return cursor == end;
}

} // namespace

void FX::setLightColourEntry(float red, float green, float blue, float intensity) {
    core::ExtraData& extra = getExtraData();
    extra.removeEntries(&sType);
    // Shortest round-trip form: the same bytes on every system and locale.
    std::string name = kLightColourEntry;
    for (const float value : {red, green, blue, intensity}) {
        char text[32];
        const auto [end, error] = std::to_chars(text, text + sizeof(text), value);
        name += ' ';
        name.append(text, error == std::errc() ? end : text);
    }
    extra.addEntry(&sType, new core::ExtraDataEntry(name));
}

Effect::LightParameters FX::getAppliedLightParameters() const {
    LightParameters parameters = getLightParameters();
    const core::ExtraData* extra = peekExtraData();
    if (extra == nullptr) {
        return parameters;
    }
    const auto [first, last] = extra->getEntries().equal_range(&sType);
    for (auto it = first; it != last; ++it) {
        float values[4];
        if (it->second && parseLightColour(it->second->getName(), values)) {
            std::memcpy(parameters.mColour, values, sizeof(parameters.mColour));
            parameters.mIntensity = values[3];
            break;
        }
    }
    return parameters;
}

core::Object* FX::clone(core::CloningOptions& options) const {
    return cloneAs<FX>(options, getName(), getKind());
}

void FX::copyTo(core::Object& copy, core::CloningOptions& options) const {
    Frame::copyTo(copy, options);
    auto* target = dynamic_cast<FX*>(&copy);
    if (target == nullptr) {
        return;
    }
    target->setKind(getKind());
    target->getLightParameters() = getLightParameters();
}

void FX::serialize(stream::Stream& stream, core::Serializer& serializer) const {
    checkSerialize(stream.writeSUID(kSerialVersionUID), "writeSUID");
    Frame::serialize(stream, serializer);
    serializeEffect(stream, serializer);
}

void FX::deserializeLegacy(stream::Stream& stream, core::Serializer& serializer) {
    Frame::deserializeLegacy(stream, serializer);
    deserializeEffect(stream, serializer, Frame::sType);
}

void FX::Deserializer_1::read(FX& object, stream::Stream& stream, core::Serializer& serializer) const {
    object.FX::deserializeLegacy(stream, serializer);
}

void FX::Deserializer_2::read(FX& object, stream::Stream& stream, core::Serializer& serializer) const {
    object.Frame::deserialize(stream, serializer);
    object.deserializeEffect(stream, serializer, Frame::sType);
}

} // namespace norvo::scene
