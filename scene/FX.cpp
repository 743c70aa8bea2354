/*
 * Joins the two halves of one object: copying, writing and reading each handle the Frame part
 * first, then the effect's own data. Stream versions 1 and 2 differ here only in how the Frame
 * part is read: by its legacy path or by Frame::deserialize.
 */
#include "scene/FX.h"

#include "object/ObjectFactory.h"
#include "object/Serializer.h"
#include "object/Stream.h"

namespace norvo::scene {

NORVO_DEFINE_TYPE(FX, "FX", &Frame::sType)
NORVO_REGISTER_FACTORY(FX)
NORVO_DEFINE_SERIALIZABLE(FX, FX::Deserializer_1, FX::Deserializer_2)

FX::FX(std::string name, std::int32_t effectKind)
    : Frame(std::move(name), KIND_EFFECT), Effect(static_cast<HandledObject&>(*this), effectKind) {}

FX::~FX() = default;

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
