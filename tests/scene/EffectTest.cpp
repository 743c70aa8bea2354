// Effects: targets and excluded frames, frames that die while listed, the
// effect fields in a stream (hand-written, read, written back), hostile
// entries, and the light parameters' defaults.

#include "SceneTestSupport.h"

#include "core/Exception.h"
#include "scene/EffectList.h"
#include "object/LargestAllocation.h"
#include "object/MemoryStream.h"
#include "object/Serializer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace norvo::test {
namespace {

using core::FormatVersion;
using scene::Effect;

const FormatVersion kFormat = core::kFormatVersion1002;

// The TestFrame part of a record: its SUID 1 and a HandledObject part
// without extra data or handlers.
Fields frameBody(bool swap, std::string_view type, std::string_view name) {
    // The type is a parameter because a TestFX record embeds this same part under its own type
    // name.
    Fields body(swap);
    body.suid(1).suid(3).suid(2).objectPart(type, false).str(name).add(extraDataPart(swap, kFormat, false, 0)).i32(0);
    return body;
}

// The id is what a later oref in the same stream names to mean this frame again. In these tests
// the outer effect has id 0 and its frames follow as 1 and 2, in the order they appear.
Fields frameRecord(bool swap, std::string_view name, std::uint32_t id) {
    return record(swap, kFormat, "TestFrame", 1, frameBody(swap, "TestFrame", name), id);
}

// A TestFX record: its SUID 1, the frame part, the kind (raw) and the two
// frame lists.
Fields fxRecord(bool swap, std::uint32_t kind, const std::vector<Fields>& targets,
                const std::vector<Fields>& excluded, std::uint32_t id) {
    Fields body(swap);
    body.suid(1).add(frameBody(swap, "TestFX", "light")).raw32(kind);
    for (const auto* list : {&targets, &excluded}) {
        // The count covers every entry as written, including those the reader will skip. An entry
        // may be a whole frame record, an oref to an object already in the stream or a null
        // record.
        body.i32(static_cast<std::uint32_t>(list->size()));
        for (const Fields& frame : *list) {
            body.add(frame);
        }
    }
    return record(swap, kFormat, "TestFX", 1, body, id);
}

TEST(EffectTest, AddTargetAddsOnceAndRegistersInTheFramesList) {
    ::core::SmartPtr<TestFX> fx(new TestFX("light", Effect::KIND_POINT));
    ::core::SmartPtr<TestFrame> frame(new TestFrame("frame"));
    ::core::SmartPtr<TestFX> otherEffect(new TestFX("other"));

    EXPECT_TRUE(fx->addTarget(*frame));
    EXPECT_FALSE(fx->addTarget(*frame));
    EXPECT_EQ(fx->getTargets().size(), 1u);
    EXPECT_TRUE(fx->isTarget(*frame));
    // Adding a target works on both sides: the effect notes the frame, and the frame's own list
    // takes the effect and counts it under its kind.
    EXPECT_EQ(frame->ownEffectCount(), 1u);
    EXPECT_EQ(frame->kindCount(Effect::KIND_POINT), 1);
    // One reference is the local pointer, the other belongs to the frame's list. Removing the
    // target must give the second one back, as checked below.
    EXPECT_EQ(fx->getRefCount(), 2);
    // An effect takes no part in effect lists.
    EXPECT_FALSE(fx->addTarget(*otherEffect));
    EXPECT_EQ(otherEffect->ownEffectCount(), 0u);

    EXPECT_TRUE(fx->addExcluded(*frame));
    EXPECT_FALSE(fx->addExcluded(*frame));
    EXPECT_TRUE(fx->isExcluded(*frame));
    // The frame is now both target and excluded, yet it has a single observer. The effect
    // registers once per frame, not once per set, and must stay registered until the frame has
    // left both sets.
    EXPECT_EQ(frame->getDestructionObserverCount(), 1u);

    EXPECT_TRUE(fx->removeTarget(*frame));
    EXPECT_FALSE(fx->removeTarget(*frame));
    EXPECT_EQ(frame->ownEffectCount(), 0u);
    EXPECT_EQ(frame->kindCount(Effect::KIND_POINT), 0);
    EXPECT_EQ(fx->getRefCount(), 1);
    EXPECT_EQ(frame->getDestructionObserverCount(), 1u); // still excluded
    EXPECT_TRUE(fx->removeExcluded(*frame));
    EXPECT_EQ(frame->getDestructionObserverCount(), 0u);
}

TEST(EffectTest, AListsRevisionChangesExactlyWhenItsEntriesDo) {
    ::core::SmartPtr<TestFX> point(new TestFX("point", Effect::KIND_POINT));
    ::core::SmartPtr<TestFX> spot(new TestFX("spot", Effect::KIND_SPOT));
    scene::EffectList list;
    scene::EffectList other;
    // Even two empty lists have different revisions, so a revision seen on one list cannot be
    // mistaken for the state of another.
    EXPECT_NE(list.getRevision(), other.getRevision());

    struct Step {
        const char* what;
        bool changes;
        // Returns whether the call gave the result expected of it, not the raw result. Steps that
        // should be refused therefore negate it, and the loop can assert on all of them alike.
        std::function<bool()> act;
    };
    const std::vector<Step> steps = {
        {"clear while empty", false, [&] { list.clear(); return true; }},
        {"add", true, [&] { return list.add(*point); }},
        {"add again", false, [&] { return !list.add(*point); }},
        {"add a second", true, [&] { return list.add(*spot); }},
        {"remove one not there", false, [&] { return !other.remove(*point); }},
        {"remove", true, [&] { return list.remove(*point); }},
        {"remove again", false, [&] { return !list.remove(*point); }},
        {"clear", true, [&] { list.clear(); return list.empty(); }},
    };
    // Moved forward after each step, so a step is judged against the one just before it. At the
    // last step the spot effect is still listed, so that clear must change the revision, while the
    // first clear, on an empty list, must not.
    std::uint64_t seen = list.getRevision();
    for (const Step& step : steps) {
        ASSERT_TRUE(step.act()) << step.what;
        EXPECT_EQ(list.getRevision() != seen, step.changes) << step.what;
        EXPECT_NE(list.getRevision(), other.getRevision()) << step.what;
        seen = list.getRevision();
    }
}

TEST(EffectTest, FramesThatDieLeaveBothSets) {
    struct Case {
        const char* what;
        bool target;
        bool excluded;
    };
    const Case cases[] = {
        {"a target", true, false},
        {"an excluded frame", false, true},
        {"a frame that is both", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ::core::SmartPtr<TestFX> fx(new TestFX("light"));
        ::core::SmartPtr<TestFrame> keeper(new TestFrame("keeper"));
        // The keeper sits in both sets throughout, which shows that a dying frame takes out its
        // own entries and leaves the others.
        fx->addTarget(*keeper);
        fx->addExcluded(*keeper);
        {
            ::core::SmartPtr<TestFrame> doomed(new TestFrame("doomed"));
            if (c.target) {
                fx->addTarget(*doomed);
            }
            if (c.excluded) {
                fx->addExcluded(*doomed);
            }
            // The keeper accounts for two entries. A doomed frame that is both target and excluded
            // brings the sum to 4, the other cases to 3.
            EXPECT_EQ(fx->getTargets().size() + fx->getExcluded().size(), 2u + (c.target ? 1 : 0) + (c.excluded ? 1 : 0));
        }
        EXPECT_EQ(fx->getTargets().size(), 1u);
        EXPECT_EQ(fx->getExcluded().size(), 1u);
        EXPECT_TRUE(fx->isTarget(*keeper));
        EXPECT_TRUE(fx->isExcluded(*keeper));
        // The writer walks both sets: only the live frame is in them.
        const std::vector<std::uint8_t> bytes = writtenShared(*fx, false);
        // The targets are written first, so the keeper's full record, id 1, stands there. In the
        // excluded list the same frame is then just an oref to 1.
        const Fields expected = fxRecord(false, Effect::KIND_DIRECTIONAL, {frameRecord(false, "keeper", 1)},
                                         {oref(false, 1)}, 0);
        EXPECT_EQ(bytes, expected.bytes().vec());
    }
}

TEST(EffectTest, AnEffectThatDiesStopsWatchingItsFrames) {
    ::core::SmartPtr<TestFrame> excluded(new TestFrame("excluded"));
    {
        ::core::SmartPtr<TestFX> fx(new TestFX("light"));
        fx->addExcluded(*excluded);
        EXPECT_EQ(excluded->getDestructionObserverCount(), 1u);
    }
    EXPECT_EQ(excluded->getDestructionObserverCount(), 0u);
    // The effect a target's list holds dies with the target's list.
    const int live = TestFrame::sLive;
    {
        ::core::SmartPtr<TestFrame> target(new TestFrame("target"));
        // A raw pointer on purpose: the reference taken by the target's list is the effect's sole
        // owner. When the target goes at the end of the block, the effect goes with it and must
        // also stop observing the excluded frame, which lives on.
        auto* fx = new TestFX("light");
        fx->addTarget(*target);
        fx->addExcluded(*excluded);
        EXPECT_EQ(fx->getRefCount(), 1);
    }
    // The count includes effects as well as plain frames, so returning to the old value means that
    // target and effect are both gone.
    EXPECT_EQ(TestFrame::sLive, live);
    EXPECT_EQ(excluded->getDestructionObserverCount(), 0u);
}

// Reads an effect record and takes references to its frames before the
// serializer, their only other holder, goes.
struct ReadFX {
    ::core::SmartPtr<TestFX> fx;
    // The effect's sets hold plain pointers and keep nothing alive. Without these references the
    // frames would die with the serializer, and the sets would be empty by the time the caller
    // looked.
    std::vector<::core::SmartPtr<TestFrame>> frames;
};

ReadFX readFX(const Fields& bytes) {
    stream::MemoryStream in(stream::MemoryStream::kView, bytes.bytes().vec().data(), bytes.bytes().size());
    // Must be set before the read, so that the stream decodes the bytes in the order they were
    // built with.
    in.mSwapBytes = bytes.swapped();
    auto serializer = core::Serializer::withRegisteredFactories(kFormat);
    ReadFX result;
    result.fx = core::readObjectAs<TestFX>(*serializer, in);
    // The read must consume the record to its last byte; anything left over would mean that reader
    // and layout disagree.
    EXPECT_EQ(in.available(), 0);
    if (result.fx) {
        // Targets come before excluded frames, and callers rely on that order to pick frames by
        // index. A frame in both sets would appear twice.
        for (const Effect::Frames* frames : {&result.fx->getTargets(), &result.fx->getExcluded()}) {
            for (const auto& [object, frame] : *frames) {
                result.frames.emplace_back(dynamic_cast<TestFrame*>(frame));
            }
        }
    }
    return result;
}

TEST(EffectTest, EffectRecordsReadAndWriteBackStably) {
    for (bool swap : {false, true}) {
        SCOPED_TRACE(swap ? "swapped" : "native");
        // Targets: a frame, the effect itself (an effect: skipped), a null
        // record, the frame again (already there); excluded: another frame.
        const Fields input = fxRecord(swap, Effect::KIND_SPOT,
                                      {frameRecord(swap, "lit", 1), oref(swap, 0), nullRecord(swap, kFormat),
                                       oref(swap, 1)},
                                      {frameRecord(swap, "shadowed", 2)}, 0);
        ReadFX read = readFX(input);
        ASSERT_NE(read.fx, nullptr);
        const TestFX& fx = *read.fx;
        EXPECT_EQ(fx.getKind(), Effect::KIND_SPOT);
        // Four entries were written as targets and one remains. The effect's reference to itself,
        // the null record and the repeated frame are passed over without failing the read, and
        // without shifting the excluded list behind them.
        ASSERT_EQ(fx.getTargets().size(), 1u);
        ASSERT_EQ(fx.getExcluded().size(), 1u);
        ASSERT_EQ(read.frames.size(), 2u);
        const TestFrame& lit = *read.frames[0];
        EXPECT_EQ(lit.getName(), "lit");
        EXPECT_EQ(read.frames[1]->getName(), "shadowed");
        EXPECT_EQ(lit.ownEffectCount(), 1u);
        EXPECT_EQ(lit.kindCount(Effect::KIND_SPOT), 1);
        // Had the effect accepted itself as a target, it would be in its own list here and hold a
        // reference to itself.
        EXPECT_EQ(fx.ownEffectCount(), 0u);

        // The record after clean-up: the skipped entries are gone and the frames keep ids 1 and 2.
        // Reading this form and writing it again must give the same bytes.
        const Fields current =
            fxRecord(swap, Effect::KIND_SPOT, {frameRecord(swap, "lit", 1)}, {frameRecord(swap, "shadowed", 2)}, 0);
        const std::vector<std::uint8_t> first = writtenShared(fx, swap);
        EXPECT_EQ(first, current.bytes().vec());
        ReadFX back = readFX(current);
        ASSERT_NE(back.fx, nullptr);
        EXPECT_EQ(back.frames.size(), 2u);
        EXPECT_EQ(writtenShared(*back.fx, swap), first);
    }
}

TEST(EffectTest, FramesHeldOnlyByTheSerializerLeaveTheSetsWhenItGoes) {
    const Fields input = fxRecord(false, Effect::KIND_POINT, {frameRecord(false, "lit", 1)},
                                  {frameRecord(false, "shadowed", 2)}, 0);
    const int live = TestFrame::sLive;
    ::core::SmartPtr<TestFX> fx;
    {
        stream::MemoryStream in(stream::MemoryStream::kView, input.bytes().vec().data(), input.bytes().size());
        auto serializer = core::Serializer::withRegisteredFactories(kFormat);
        // The effect is assigned to a pointer outside the block, so it survives the serializer,
        // which is the last owner of the two frames.
        fx = core::readObjectAs<TestFX>(*serializer, in);
        ASSERT_NE(fx, nullptr);
        EXPECT_EQ(fx->getTargets().size(), 1u);
        EXPECT_EQ(fx->getExcluded().size(), 1u);
    }
    // The target frame holds the effect, the effect does not hold the frames.
    EXPECT_EQ(TestFrame::sLive, live + 1);
    EXPECT_TRUE(fx->getTargets().empty());
    EXPECT_TRUE(fx->getExcluded().empty());
    // The dying target also gave up the reference its own list held, leaving the local pointer.
    EXPECT_EQ(fx->getRefCount(), 1);
    const Fields expected = fxRecord(false, Effect::KIND_POINT, {}, {}, 0);
    EXPECT_EQ(writtenShared(*fx, false), expected.bytes().vec());
}

TEST(EffectTest, HostileFrameListsThrowWithTheirLabels) {
    Fields hugeTargets(false);
    {
        Fields body(false);
        // The body ends right after the target count, so no entry backs the number it announces.
        body.suid(1).add(frameBody(false, "TestFX", "light")).raw32(2).i32(0x7FFFFFFF);
        hugeTargets = record(false, kFormat, "TestFX", 1, body, 0);
    }
    Fields hugeExcluded(false);
    {
        Fields body(false);
        // An empty target list comes first, so that the reader gets past it and meets the huge
        // number as the excluded count.
        body.suid(1).add(frameBody(false, "TestFX", "light")).raw32(2).i32(0).i32(0x40000000);
        hugeExcluded = record(false, kFormat, "TestFX", 1, body, 0);
    }
    const Fields named =
        record(false, kFormat, "NamedObject", 2, Fields(false).suid(2).objectPart("NamedObject", false).str("n"));
    struct Case {
        const char* what;
        Fields bytes;
        // The message is matched by its beginning and its end, since the text after the @ is not
        // fixed by the test.
        std::string start;
        std::string end;
    };
    const Case cases[] = {
        {"huge target count", hugeTargets, "Error deserializing object [light:TestFX@", "]"},
        {"huge excluded count", hugeExcluded, "Error deserializing object [light:TestFX@", "]"},
        {"a named object as a target", fxRecord(false, 2, {named}, {}, 0),
         "Invalid object type read (expected 'TestFrame', found 'NamedObject')", ""},
        {"a handled object that is no frame as excluded",
         fxRecord(false, 2, {}, {handledRecord(false, kFormat, 3, "h", {}, extraDataPart(false, kFormat, false, 0), 1)},
                  0),
         "Invalid object type read (expected 'TestFrame', found 'HandledObject')", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int live = TestFrame::sLive;
        // Reset just before the read, so that building the records above does not count towards
        // the limit checked below.
        resetLargestAllocation();
        // Stays in place if nothing is thrown, and then fails the prefix check with a readable
        // message.
        std::string failure = "no exception";
        {
            stream::MemoryStream in(stream::MemoryStream::kView, c.bytes.bytes().vec().data(), c.bytes.bytes().size());
            auto serializer = core::Serializer::withRegisteredFactories(kFormat);
            try {
                // No object is passed in, so whatever the reader creates before it fails is its
                // own to release.
                core::readObject(*serializer, core::kAnyType, nullptr, in);
            } catch (const ::core::Exception& e) {
                failure = e.getMessage();
            }
        }
        EXPECT_EQ(failure.compare(0, c.start.size(), c.start), 0) << failure;
        // The size test comes first because the subtraction is unsigned and would wrap for a
        // message shorter than the expected end.
        EXPECT_TRUE(failure.size() >= c.end.size() &&
                    failure.compare(failure.size() - c.end.size(), c.end.size(), c.end) == 0)
            << failure;
        // A reader that reserved room for the announced number of entries up front would go far
        // beyond 4096 bytes. It has to find the data missing before it allocates for it.
        EXPECT_LT(largestAllocation(), 4096u);
        // Checked once the serializer has gone out of scope: a failed read must leave no half-read
        // effect or frame behind.
        EXPECT_EQ(TestFrame::sLive, live);
    }
}

TEST(EffectTest, LightParametersHaveDefinedDefaultsAndStayOutOfTheStream) {
    ::core::SmartPtr<TestFX> fx(new TestFX("light", Effect::KIND_SPOT));
    const Effect::LightParameters& light = fx->getLightParameters();
    EXPECT_EQ(light.mColour[0], 1.0f);
    EXPECT_EQ(light.mColour[1], 1.0f);
    EXPECT_EQ(light.mColour[2], 1.0f);
    EXPECT_EQ(light.mIntensity, 1.0f);
    EXPECT_EQ(light.mAmbientFactor, 0.0f);
    EXPECT_EQ(light.mAttenuation[0], 1.0f);
    EXPECT_EQ(light.mAttenuation[1], 0.0f);
    EXPECT_EQ(light.mAttenuation[2], 0.0f);
    EXPECT_EQ(light.mSpotExponent, 0.0f);
    EXPECT_EQ(light.mSecondSpotValue, 0.0f);
    EXPECT_EQ(light.mCutOffAngle, 0.785398163f);

    // The changed values must leave no trace in the bytes: the record expected below holds the
    // kind and two empty lists, and nothing about light. The effect read back therefore has
    // intensity 1, not 3, and a second colour component of 1, not 0.25.
    fx->getLightParameters().mIntensity = 3.0f;
    fx->getLightParameters().mColour[1] = 0.25f;
    const std::vector<std::uint8_t> bytes = writtenShared(*fx, false);
    EXPECT_EQ(bytes, fxRecord(false, Effect::KIND_SPOT, {}, {}, 0).bytes().vec());
    stream::MemoryStream stream(stream::MemoryStream::kView, bytes.data(), bytes.size());
    auto serializer = core::Serializer::withRegisteredFactories();
    ::core::SmartPtr<TestFX> back(core::readObjectAs<TestFX>(*serializer, stream));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getLightParameters().mIntensity, 1.0f);
    EXPECT_EQ(back->getLightParameters().mColour[1], 1.0f);
}

} // namespace
} // namespace norvo::test
