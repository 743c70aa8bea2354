// Hostile property streams: stage indexes outside the nine stages, counts
// the stream cannot hold, records of other kinds, short fields. Each is an
// exception naming the field, never a write outside the stages or an
// allocation from a claimed count.

#include "PropertyStreams.h"

#include "scene/properties/AlphaProperty.h"
#include "scene/properties/PropertySet.h"
#include "scene/properties/TextureProperty.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace norvo::test {
namespace {

using scene::properties::TextureProperty;

// Feeds hand-built damaged records to the reader and checks the text of the exception that comes
// back. Damage found while fields are read gives an IOException that starts with the object being
// read and may end with the label of the field; an object of the wrong type gives an
// IllegalArgumentException, which is compared whole. The text that follows the '@' is not
// compared, hence the two string helpers. One record is not refused: a base-class property inside
// a set is skipped.
bool startsWith(const std::string& text, const std::string& start) {
    return text.compare(0, start.size(), start) == 0;
}
// The length check has to come first: for a shorter text the unsigned subtraction would wrap and
// compare() would throw for a position past the end. startsWith() needs no such check, since
// position 0 is valid even in an empty string.
bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

class PropertyHostileTest : public PropertyTest {};

TEST_F(PropertyHostileTest, TextureStageEntriesOutsideTheNineStagesFailWithTheirLabel) {
    struct Case {
        const char* what;
        // A function and not ready bytes, because the encoding depends on the byte order chosen in
        // the loop below.
        std::function<Bytes(const Encoder&)> fields;
        const char* label;
    };
    // Index 9 is one past the last stage and -1 one before the first; both are followed by a
    // well-formed stage record, so the index alone is at fault. A count too large for the stream
    // is blamed on the count itself, not on an entry.
    const Case cases[] = {
        {"index 9", [](const Encoder& e) { return Bytes().add(e.i32(1)).add(e.i32(9)).add(e.stageRecord(2, 11, "t", 1)); },
         "TextureProperty::mStages[]::index"},
        {"index -1",
         [](const Encoder& e) { return Bytes().add(e.i32(1)).add(e.i32(-1)).add(e.stageRecord(2, 11, "t", 1)); },
         "TextureProperty::mStages[]::index"},
        {"index 0x7FFFFFFF",
         [](const Encoder& e) {
             return Bytes().add(e.i32(1)).add(e.i32(0x7FFFFFFF)).add(e.stageRecord(2, 11, "t", 1));
         },
         "TextureProperty::mStages[]::index"},
        {"index cut short", [](const Encoder& e) { return Bytes().add(e.i32(1)).add(e.byte(0)).add(e.nullRecord()); },
         "TextureProperty::mStages[]::index"},
        {"count beyond the stream",
         [](const Encoder& e) { return Bytes().add(e.i32(0x7FFFFFFF)).add(e.i32(0)).add(e.nullRecord()); },
         "TextureProperty::stage count"},
        {"negative count", [](const Encoder& e) { return Bytes().add(e.i32(-1)); }, "TextureProperty::stage count"},
        // A back-reference in a stage's place names another stage, which
        // would leave stage 3 unread.
        {"a back-reference to another stage",
         [](const Encoder& e) {
             Bytes shared = e.stageRecord(2, 11, "t", 1);
             // The first stage's record under id 7, so it can be named.
             Bytes id = e.i32(7);
             std::vector<std::uint8_t> bytes = shared.vec();
             // The record's id sits in bytes 4 to 7. The new one comes from the encoder, so the
             // patch has the right byte order in swapped streams too.
             std::copy(id.vec().begin(), id.vec().end(), bytes.begin() + 4);
             Bytes first;
             for (std::uint8_t b : bytes) {
                 first.add({b});
             }
             // Stage 3 is a valid index, so the expected label names the stage entry and not its
             // index.
             return Bytes().add(e.i32(2)).add(e.i32(0)).add(first).add(e.i32(3)).add(e.oref(7));
         },
         "TextureProperty::mStages[]"},
    };
    for (bool swap : {false, true}) {
        const Encoder e(swap);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (swap ? ", swapped" : ""));
            reset();
            const Bytes bytes =
                e.record("TextureProperty", 0, 2, e.propertyBody("TextureProperty", "tp", c.fields(e)));
            const std::string failure = readFailure(bytes.vec(), swap);
            // The name tp is in the message although the object is incomplete, so it has to be
            // read before the fields.
            EXPECT_TRUE(startsWith(failure, "norvo::stream::IOException: Error deserializing object [tp:TextureProperty@"))
                << failure;
            EXPECT_TRUE(endsWith(failure, std::string("]: ") + c.label)) << failure;
        }
    }
}

// The property is already known under id 0 while its own fields are read, so the reference
// resolves and it is the type check that refuses it.
TEST_F(PropertyHostileTest, ABackReferenceToTheWrongKindInAStageSlotIsRefused) {
    const Encoder e(false);
    // Id 0 is the texture property itself.
    const Bytes bytes = e.record("TextureProperty", 0, 2,
                                 e.propertyBody("TextureProperty", "tp", Bytes().add(e.i32(1)).add(e.i32(2)).add(e.oref(0))));
    EXPECT_EQ(readFailure(bytes.vec(), false),
              "IllegalArgumentException: Invalid object type read (expected 'Stage', found 'TextureProperty')");
}

// The count is given apart from the entries so that the two can disagree.
Bytes setRecord(const Encoder& e, std::int32_t count, const Bytes& entries) {
    return e.record("PropertySet", 0, 2,
                    Bytes().add(e.suid(2)).add(e.suid(2)).add(e.str("PropertySet")).add(e.i32(count)).add(entries));
}

TEST_F(PropertyHostileTest, PropertySetCountsAndRecordsAreChecked) {
    for (bool swap : {false, true}) {
        SCOPED_TRACE(swap ? "swapped" : "native");
        const Encoder e(swap);
        // A count the stream cannot hold, and one cut short.
        const std::string huge = readFailure(setRecord(e, 0x7FFFFFFF, e.nullRecord()).vec(), swap);
        // No name stands before the type here, and no field label ends the text, unlike a texture
        // property's stage count.
        EXPECT_TRUE(startsWith(huge, "norvo::stream::IOException: Error deserializing object [PropertySet@")) << huge;
        EXPECT_TRUE(endsWith(huge, "]: [no extented info available]")) << huge;
        const Bytes cut = e.record("PropertySet", 0, 2,
                                   Bytes().add(e.suid(2)).add(e.suid(2)).add(e.str("PropertySet")).add({0, 0}));
        const std::string shortCount = readFailure(cut.vec(), swap);
        EXPECT_TRUE(endsWith(shortCount, "]: [no extented info available]")) << shortCount;

        // A record of another kind than Property.
        EXPECT_EQ(readFailure(setRecord(e, 1, e.stageRecord(2, 11, "t", 1)).vec(), swap),
                  "IllegalArgumentException: Invalid object type read (expected 'Property', found 'Stage')");
        // The base class has no factory: its record is skipped, the set stays empty.
        const Bytes base = e.record("Property", 1, 2, e.propertyBody("Property", "base", {}));
        ReadResult read = readRecord(setRecord(e, 1, base).vec(), swap);
        const auto& set = dynamic_cast<const scene::PropertySet&>(*read.object);
        for (std::int32_t kind = 0; kind < scene::Property::kKindCount; ++kind) {
            EXPECT_FALSE(set.isSet(kind)) << "kind " << kind;
        }
        // Zero bytes left shows that the skipped record was passed over in full; otherwise a next
        // entry would be read from its middle.
        EXPECT_EQ(read.left, 0);
    }
}

TEST_F(PropertyHostileTest, AFieldCutShortNamesTheProperty) {
    const Encoder e(false);
    // The alpha fields without the destination factor's last byte.
    const Bytes fields = Bytes().add(e.byte(1)).add(e.raw4(6)).add(e.f32(0)).add(e.byte(0)).add(e.i32(6)).add({8, 0, 0});
    const std::string failure =
        readFailure(e.record("AlphaProperty", 0, 2, e.propertyBody("AlphaProperty", "cut", fields)).vec(), false);
    EXPECT_TRUE(startsWith(failure, "norvo::stream::IOException: Error deserializing object [cut:AlphaProperty@")) << failure;
    EXPECT_TRUE(endsWith(failure, "]")) << failure;
}

} // namespace
} // namespace norvo::test
