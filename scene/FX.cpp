#include "scene/FX.h"

#include "object/ObjectFactory.h"
#include "object/Serializer.h"
#include "object/Stream.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace norvo::scene {

NORVO_DEFINE_TYPE(FX, "FX", &Frame::sType)
NORVO_REGISTER_FACTORY(FX)
NORVO_DEFINE_SERIALIZABLE(FX, FX::Deserializer_1, FX::Deserializer_2)

FX::FX(std::string name, std::int32_t effectKind)
    : Frame(std::move(name), KIND_EFFECT), Effect(static_cast<HandledObject&>(*this), effectKind) {}

FX::~FX() = default;

namespace {

// One number of the entry: digits, a point, an exponent, a sign in front or
// after the e. Read with the C library's own reader, which is what the
// entry's text must not depend on: its decimal point is the locale's.
// (std::from_chars would do, but links a large table into every program.)
bool readNumber(std::string_view text, float& value) {
    if (text.empty() || text.size() > 48 || text.find_first_not_of("0123456789.eE+-") != std::string_view::npos ||
        text.front() == '+') {
        return false;
    }
    char buffer[64];
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    const char point = *std::localeconv()->decimal_point;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (buffer[i] == '.') {
            buffer[i] = point;
        }
    }
    char* end = nullptr;
    value = std::strtof(buffer, &end);
    return end == buffer + text.size();
}

// The shortest text of at most 9 digits that reads back as the same float,
// with a point whatever the locale says.
std::string writeNumber(float value) {
    char text[48] = "0";
    for (int digits = 6; digits <= 9; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
        for (char& c : text) {
            if (c == *std::localeconv()->decimal_point) {
                c = '.';
            }
        }
        float back = 0.0f;
        if (readNumber(text, back) && back == value) {
            break;
        }
    }
    return text;
}

// The entry's numbers, or false when its name is not a light colour entry.
bool parseLightColour(std::string_view name, float (&values)[4]) {
    const std::string_view prefix = FX::kLightColourEntry;
    if (name.substr(0, prefix.size()) != prefix) {
        return false;
    }
    std::string_view rest = name.substr(prefix.size());
    for (float& value : values) {
        if (rest.empty() || rest.front() != ' ') {
            return false;
        }
        rest.remove_prefix(1);
        const std::size_t length = std::min(rest.find(' '), rest.size());
        if (!readNumber(rest.substr(0, length), value) || !std::isfinite(value) || value < 0.0f) {
            return false;
        }
        rest.remove_prefix(length);
    }
    return rest.empty();
}

} // namespace

void FX::setLightColourEntry(float red, float green, float blue, float intensity) {
    core::ExtraData& extra = getExtraData();
    extra.removeEntries(&sType);
    // A short round-trip form: the same bytes on every system and locale.
    std::string name = kLightColourEntry;
    for (const float value : {red, green, blue, intensity}) {
        name += ' ';
        name += writeNumber(value);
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
    // A copy that is not an FX gets the Frame part and nothing more.
    auto* target = dynamic_cast<FX*>(&copy);
    if (target == nullptr) {
        return;
    }
    // Clone already passed this kind to the constructor; a copy built otherwise may hold another.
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
    // Qualified, so a derived class's override is not run from here.
    object.FX::deserializeLegacy(stream, serializer);
}

void FX::Deserializer_2::read(FX& object, stream::Stream& stream, core::Serializer& serializer) const {
    object.Frame::deserialize(stream, serializer);
    // Must follow the Frame part, as serialize wrote it.
    object.deserializeEffect(stream, serializer, Frame::sType);
}

} // namespace norvo::scene
