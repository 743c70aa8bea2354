#pragma once
// Stand-ins for the frames effects and handlers act on, and hand-written
// records of handled objects and object handlers in every version and
// format, in either byte order.

#include "geometry/GeometryStreams.h"

#include "scene/Effect.h"
#include "scene/EffectTarget.h"
#include "scene/HandledObject.h"
#include "scene/ObjectHandler.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace norvo::test {

// A frame as effects see it: a handled object with a kind and its own effect
// list (each effect at most once, counted per kind 0..4). Like a frame, it
// leaves its effects' sets when it is destroyed. Streams as its SUID 1 and
// the HandledObject part.
class TestFrame : public scene::HandledObject, public scene::EffectTarget {
    NORVO_DECLARE_SERIALIZABLE(1)

public:
    static int sLive;

    explicit TestFrame(std::string name = {}, std::int32_t kind = 0);
    ~TestFrame() override;

    scene::HandledObject& getEffectTargetObject() override { return *this; }
    std::int32_t getFrameKind() const override { return mKind; }
    void addOwnEffect(scene::Effect& effect) override;
    void removeOwnEffect(scene::Effect& effect) override;

    std::size_t ownEffectCount() const { return mOwnEffects.size(); }
    std::int32_t kindCount(std::int32_t kind) const { return mKindCounts[static_cast<std::size_t>(kind)]; }

    void serialize(stream::Stream& stream, core::Serializer& serializer) const override;
    void deserializeLegacy(stream::Stream& stream, core::Serializer& serializer) override;

    class Deserializer_1 : public core::TypedDeserializer<TestFrame> {
    protected:
        void read(TestFrame& object, stream::Stream& stream, core::Serializer& serializer) const override;
    };

private:
    std::int32_t mKind;
    std::vector<std::pair<::core::SmartPtr<scene::HandledObject>, scene::Effect*>> mOwnEffects;
    std::array<std::int32_t, scene::Effect::kKindCount> mKindCounts{};
};

// An FX stand-in: a frame of kind 3 with the effect part after its frame
// part, reading frames of TestFrame's type.
class TestFX : public TestFrame, public scene::Effect {
    NORVO_DECLARE_SERIALIZABLE(1)

public:
    explicit TestFX(std::string name = {}, std::int32_t effectKind = KIND_DIRECTIONAL);
    ~TestFX() override;

    void serialize(stream::Stream& stream, core::Serializer& serializer) const override;
    void deserializeLegacy(stream::Stream& stream, core::Serializer& serializer) override;

    class Deserializer_1 : public core::TypedDeserializer<TestFX> {
    protected:
        void read(TestFX& object, stream::Stream& stream, core::Serializer& serializer) const override;
    };
};

// A handler that notes its runs in a shared log.
class TestHandler : public scene::ObjectHandler {
public:
    explicit TestHandler(std::vector<std::string>* log = nullptr, std::string tag = "run")
        : mLog(log), mTag(std::move(tag)) {}
    void run(float time) override;
    float lastTime() const { return mLastTime; }

private:
    std::vector<std::string>* mLog;
    std::string mTag;
    float mLastTime = -1.0f;
};

// "OREF" to an id.
Fields oref(bool swap, std::uint32_t id);

// The ExtraDatable::Data part: its SUID 1 and the extra-data record (an
// empty ExtraData with that id, or a null record).
Fields extraDataPart(bool swap, core::FormatVersion format, bool withExtraData, std::uint32_t id);
// An empty ExtraData record.
Fields extraDataRecord(bool swap, core::FormatVersion format, std::uint32_t id);

// An "ObjectHandler" record of that version (1 is the legacy body; format
// 1.0.0.0 always uses it) around the target record.
Fields handlerRecord(bool swap, core::FormatVersion format, int version, bool enabled, const Fields& target,
                     std::uint32_t id);

// A "HandledObject" record of that version around its handler records.
// Version 3 carries the extra data before the handlers, version 2 after
// them as a plain record, 1 (and format 1.0.0.0) carries none.
Fields handledRecord(bool swap, core::FormatVersion format, int version, std::string_view name,
                     const std::vector<Fields>& handlers, const Fields& extraData, std::uint32_t id);

// Writes one object shared (id 0) with a fresh serializer.
std::vector<std::uint8_t> writtenShared(const core::Serializable& object, bool swap);

} // namespace norvo::test
