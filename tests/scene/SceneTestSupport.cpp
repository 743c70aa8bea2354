/*
 * Gives the tests objects that can be watched and byte records to compare them with. A frame holds
 * a counted reference to each of its effects and tells them when it is destroyed; its streaming
 * writes a SUID and then the base part, and reading follows the same order. The record builders
 * nest from the inside out: a finished target goes into a handler record, and finished handler
 * records go into the owner's record. Tests read such records, or compare them with the bytes of
 * an object that was really written.
 */
#include "SceneTestSupport.h"

#include "object/MemoryStream.h"
#include "object/ObjectFactory.h"
#include "object/Serializer.h"
#include "object/Stream.h"

#include <algorithm>

namespace norvo::test {

NORVO_DEFINE_TYPE(TestFrame, "TestFrame", &scene::HandledObject::sType)
NORVO_REGISTER_FACTORY(TestFrame)
NORVO_DEFINE_SERIALIZABLE(TestFrame, TestFrame::Deserializer_1)

NORVO_DEFINE_TYPE(TestFX, "TestFX", &TestFrame::sType)
NORVO_REGISTER_FACTORY(TestFX)
NORVO_DEFINE_SERIALIZABLE(TestFX, TestFX::Deserializer_1)

int TestFrame::sLive = 0;

TestFrame::TestFrame(std::string name, std::int32_t kind) : HandledObject(std::move(name)), mKind(kind) {
    // Paired with the decrement in the destructor, so a test can compare the count before and
    // after to find frames left behind.
    ++sLive;
}

TestFrame::~TestFrame() {
    // What a frame does with its own effects before it goes.
    for (auto& [reference, effect] : mOwnEffects) {
        // The list still holds its references here, so each effect is alive during the call. The
        // callee must not add or remove entries of this list, as that would break the loop.
        effect->forgetFrame(*this);
    }
    mOwnEffects.clear();
    --sLive;
}

void TestFrame::addOwnEffect(scene::Effect& effect) {
    for (const auto& entry : mOwnEffects) {
        // A repeated effect returns before the counter is touched, so list and counters stay in
        // step.
        if (entry.second == &effect) {
            return;
        }
    }
    // The counted pointer keeps the effect's object alive, and the plain one reaches its effect
    // side without a cast.
    mOwnEffects.emplace_back(&effect.getEffectObject(), &effect);
    const std::int32_t kind = effect.getKind();
    // An effect with a kind outside the range, such as -1, is listed but not counted, which keeps
    // the index within the array.
    if (kind >= 0 && kind < scene::Effect::kKindCount) {
        ++mKindCounts[static_cast<std::size_t>(kind)];
    }
}

void TestFrame::removeOwnEffect(scene::Effect& effect) {
    auto it = std::find_if(mOwnEffects.begin(), mOwnEffects.end(),
                           [&effect](const auto& entry) { return entry.second == &effect; });
    if (it == mOwnEffects.end()) {
        return;
    }
    // Read while the list still keeps the effect alive. The kind must be the one it had when it
    // was added, or the wrong counter goes down.
    const std::int32_t kind = effect.getKind();
    if (kind >= 0 && kind < scene::Effect::kKindCount) {
        --mKindCounts[static_cast<std::size_t>(kind)];
    }
    // The entry may hold the effect's last reference: move it out first.
    auto entry = std::move(*it);
    // If this was the last reference, the effect is destroyed only when the local entry goes out
    // of scope, after the list is complete again.
    mOwnEffects.erase(it);
}

void TestFrame::serialize(stream::Stream& stream, core::Serializer& serializer) const {
    // The kind and the effect list are not streamed; a frame that is read keeps what its
    // constructor set.
    checkSerialize(stream.writeSUID(kSerialVersionUID), "writeSUID");
    HandledObject::serialize(stream, serializer);
}

void TestFrame::deserializeLegacy(stream::Stream& stream, core::Serializer& serializer) {
    HandledObject::deserializeLegacy(stream, serializer);
}

void TestFrame::Deserializer_1::read(TestFrame& object, stream::Stream& stream, core::Serializer& serializer) const {
    // Naming the base class reads just the HandledObject part. The SUID written ahead of it is not
    // read here.
    object.HandledObject::deserialize(stream, serializer);
}

TestFX::TestFX(std::string name, std::int32_t effectKind)
    : TestFrame(std::move(name), scene::EffectTarget::FRAME_KIND_EFFECT), Effect(*this, effectKind) {}

TestFX::~TestFX() = default;

void TestFX::serialize(stream::Stream& stream, core::Serializer& serializer) const {
    checkSerialize(stream.writeSUID(kSerialVersionUID), "writeSUID");
    TestFrame::serialize(stream, serializer);
    serializeEffect(stream, serializer);
}

void TestFX::deserializeLegacy(stream::Stream& stream, core::Serializer& serializer) {
    TestFrame::deserializeLegacy(stream, serializer);
    deserializeEffect(stream, serializer, TestFrame::sType);
}

void TestFX::Deserializer_1::read(TestFX& object, stream::Stream& stream, core::Serializer& serializer) const {
    object.TestFrame::deserialize(stream, serializer);
    // Frame part first and effect part second, as in serialize; swapping them would misread both.
    object.deserializeEffect(stream, serializer, TestFrame::sType);
}

void TestHandler::run(float time) {
    mLastTime = time;
    // The time is noted even without a log. The log belongs to the test and must outlive the
    // handler.
    if (mLog != nullptr) {
        mLog->push_back(mTag);
    }
}

Fields oref(bool swap, std::uint32_t id) {
    Fields out(swap);
    out.tag("OREF").i32(id).i32(0);
    return out;
}

Fields extraDataRecord(bool swap, core::FormatVersion format, std::uint32_t id) {
    Fields body(swap);
    // In formats without a SUID in the body, the version goes only to the record call below, which
    // gets it in either case.
    if (bodyHasSUID(format)) {
        body.suid(1);
    }
    body.objectPart("ExtraData", false).i32(0);
    return record(swap, format, "ExtraData", 1, body, id);
}

Fields extraDataPart(bool swap, core::FormatVersion format, bool withExtraData, std::uint32_t id) {
    Fields out(swap);
    // Written in every format, unlike the SUID of a record body. Without extra data the id is
    // ignored.
    out.suid(1);
    out.add(withExtraData ? extraDataRecord(swap, format, id) : nullRecord(swap, format));
    return out;
}

Fields handlerRecord(bool swap, core::FormatVersion format, int version, bool enabled, const Fields& target,
                     std::uint32_t id) {
    const bool legacyFormat = !(format > core::kFormatVersion1000);
    Fields body(swap);
    if (!legacyFormat && bodyHasSUID(format)) {
        body.suid(static_cast<std::uint32_t>(version));
    }
    body.objectPart("ObjectHandler", legacyFormat || version == 1);
    // The handler's own extra data is a null record here. Version 2 goes straight from the object
    // part to the enabled byte.
    if (!legacyFormat && version >= 3) {
        body.add(extraDataPart(swap, format, false, 0));
    }
    body.byte(enabled ? 1 : 0).add(target);
    return record(swap, format, "ObjectHandler", static_cast<std::uint32_t>(version), body, id);
}

Fields handledRecord(bool swap, core::FormatVersion format, int version, std::string_view name,
                     const std::vector<Fields>& handlers, const Fields& extraData, std::uint32_t id) {
    // The old format forces the legacy layout whatever version is asked for.
    const bool legacy = !(format > core::kFormatVersion1000) || version == 1;
    Fields body(swap);
    if (format > core::kFormatVersion1000 && bodyHasSUID(format)) {
        body.suid(static_cast<std::uint32_t>(version));
    }
    if (!legacy) {
        body.suid(2); // the NamedObject part
    }
    body.objectPart("HandledObject", legacy).str(name);
    if (!legacy && version >= 3) {
        body.add(extraData);
    }
    // With body SUIDs and one handler, version 3 gives 3, 2, object part, name, extra data, 1,
    // handler. Version 2 gives 2, 2, object part, name, 1, handler, extra data.
    body.i32(static_cast<std::uint32_t>(handlers.size()));
    for (const Fields& handler : handlers) {
        body.add(handler);
    }
    if (!legacy && version == 2) {
        body.add(extraData);
    }
    return record(swap, format, "HandledObject", static_cast<std::uint32_t>(version), body, id);
}

std::vector<std::uint8_t> writtenShared(const core::Serializable& object, bool swap) {
    stream::MemoryStream out;
    out.mSwapBytes = swap;
    // A new serializer for each call starts the ids at 0 again, so the bytes of two calls can be
    // compared.
    core::Serializer serializer;
    core::writeObject(serializer, &object, out, true);
    return bytesOf(out);
}

} // namespace norvo::test
