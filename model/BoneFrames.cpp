/*
 * Keeps a list of frame links whose position is the bone number, and moves that list to and from a
 * stream. Skin asks for its entries through getFrame while it computes its palette, and takes null
 * as a bone that nothing drives. Writing emits the count and then one record per entry; both
 * reading paths end in readFrames, which rebuilds the list from that layout.
 */
#include "model/BoneFrames.h"

#include "core/Exception.h"
#include "object/ObjectFactory.h"
#include "object/Serializer.h"
#include "object/Stream.h"
#include "scene/Frame.h"

namespace norvo::geometry {

NORVO_DEFINE_TYPE(BoneFrames, "BoneFrames", &core::Object::sType)
NORVO_REGISTER_FACTORY(BoneFrames)
NORVO_DEFINE_SERIALIZABLE(BoneFrames, BoneFrames::Deserializer_1, BoneFrames::Deserializer_2)

namespace {
// The smallest record a frame can be: a null record or an "OREF".
constexpr std::size_t kMinRecordSize = 12;
} // namespace

BoneFrames::~BoneFrames() = default;

scene::Frame* BoneFrames::getFrame(std::int32_t index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= mFrames.size()) {
        return nullptr;
    }
    return mFrames[static_cast<std::size_t>(index)].get();
}

void BoneFrames::setCount(std::int32_t count) {
    if (count < 0) {
        throw ::core::IllegalArgumentException("Invalid bone frame count %d", count);
    }
    // Growing appends empty links; shrinking destroys the links at the end, which unregister from
    // their frames.
    mFrames.resize(static_cast<std::size_t>(count));
}

void BoneFrames::setFrame(std::int32_t index, scene::Frame* frame) {
    if (index < 0 || static_cast<std::size_t>(index) >= mFrames.size()) {
        throw ::core::IllegalArgumentException("Invalid bone frame index %d (%d frames)", index, getCount());
    }
    mFrames[static_cast<std::size_t>(index)].reset(frame);
}

void BoneFrames::serialize(stream::Stream& stream, core::Serializer& serializer) const {
    core::writeSUID(*this, stream, kSerialVersionUID);
    Object::serialize(stream, serializer);
    // The size is tested first, so the cast in getCount cannot wrap.
    core::checkWrite(*this, mFrames.size() <= 0x7FFFFFFF && stream.writeInt32(getCount()));
    for (const FrameLink& frame : mFrames) {
        core::writeObject(serializer, frame.get(), stream, true);
    }
}

void BoneFrames::deserializeLegacy(stream::Stream& stream, core::Serializer& serializer) {
    Object::deserializeLegacy(stream, serializer);
    readFrames(stream, serializer);
}

void BoneFrames::Deserializer_2::read(BoneFrames& object, stream::Stream& stream,
                                      core::Serializer& serializer) const {
    object.Object::deserialize(stream, serializer);
    object.readFrames(stream, serializer);
}

void BoneFrames::readFrames(stream::Stream& stream, core::Serializer& serializer) {
    std::int32_t count = 0;
    core::checkRead(*this, stream.readCount(count, kMinRecordSize));
    mFrames.clear();
    // FrameLink declares a copy constructor and no move, so each regrowth would copy the links and
    // register every observer again. Reserving the full count avoids that.
    mFrames.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        mFrames.emplace_back(core::readObjectAs<scene::Frame>(serializer, stream));
    }
}

} // namespace norvo::geometry
