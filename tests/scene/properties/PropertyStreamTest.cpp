// Every property kind and property sets as hand-written records in every
// format and both byte orders: read, written back byte-identical, read
// again and written again.

#include "PropertyStreams.h"

#include "scene/properties/AlphaProperty.h"
#include "scene/properties/CullProperty.h"
#include "scene/properties/DepthProperty.h"
#include "scene/properties/MaterialProperty.h"
#include "scene/properties/PolygonProperty.h"
#include "scene/properties/PropertySet.h"
#include "scene/properties/TextureProperty.h"
#include "texture/Texture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace norvo::test {
namespace {

using core::FormatVersion;
using scene::Property;
using scene::PropertySet;
using namespace scene::properties;

// Checks that properties and property sets survive a trip through the stream format. Hand-encoded
// records go through readRecord(), the resulting object is checked, and writeShared() turns it
// back into bytes for comparison with another hand-encoded record. That expected record is in the
// current format whatever format was read, because writing is expected to upgrade. kindCases()
// supplies the field bytes and the checks for single properties; setRecord() wraps entries for the
// property-set tests, which also cover the entry count, the order by kind, replaced properties and
// null entries.
struct KindCase {
    const char* type;
    // The field bytes in the layout of a format (only the texture
    // property's nested records depend on it).
    std::function<Bytes(const Encoder&, FormatVersion)> fields;
    // Runs twice per round trip, on the object read from the hand-written record and on the one
    // read from its own output.
    std::function<void(const Property&)> check;
};

// Writes the values back to back with no count in front, as the material's colours are laid out.
Bytes floats(const Encoder& e, std::initializer_list<float> values) {
    Bytes bytes;
    for (float v : values) {
        bytes.add(e.f32(v));
    }
    return bytes;
}

// Stages 0 and 3 textured, each with a texture of its own.
Bytes textureFields(const Encoder& e, FormatVersion format) {
    // A count of 2, then an index and a stage record for each entry. Stage 3 gets mode 5 and the
    // meaning 14, which equals 11 + 3, so one formula checks the meanings of textured and
    // untouched stages alike.
    return Bytes()
        .add(e.i32(2))
        .add(e.i32(0))
        .add(e.stageRecord(2, 11, "brick", 1, format))
        .add(e.i32(3))
        .add(e.stageRecord(5, 14, "sky", 2, format));
}

// Values other than the defaults, enumerations outside the state tables
// included: they are stored and written as read.
const std::vector<KindCase>& kindCases() {
    // Built once and kept for the whole run, so the reference returned stays valid.
    static const std::vector<KindCase> cases = {
        {"AlphaProperty",
         [](const Encoder& e, FormatVersion) {
             // Factor 15 lies outside the state tables. Reading keeps it, so the record can be
             // written back unchanged; the replacement happens on the way to OpenGL, not here.
             return Bytes().add(e.byte(1)).add(e.raw4(4)).add(e.f32(0.5f)).add(e.byte(1)).add(e.i32(2)).add(
                 e.i32(15));
         },
         [](const Property& p) {
             // Casting to a reference throws for a wrong type, so the test fails at once instead
             // of going on with a null pointer.
             const auto& a = dynamic_cast<const AlphaProperty&>(p);
             EXPECT_TRUE(a.mTestEnabled);
             EXPECT_EQ(a.mFunction, 4);
             EXPECT_EQ(a.mReference, 0.5f);
             EXPECT_TRUE(a.mBlendEnabled);
             EXPECT_EQ(a.mSource, 2);
             EXPECT_EQ(a.mDestination, 15);
         }},
        {"MaterialProperty",
         [](const Encoder& e, FormatVersion) {
             // One byte for the lighting, four groups of four floats and one byte for the colour
             // mask; the last float of the fourth group is the shininess.
             return Bytes()
                 .add(e.byte(0))
                 .add(floats(e, {0.1f, 0.2f, 0.3f, 0.4f}))
                 .add(floats(e, {0.5f, 0.6f, 0.7f, 0.8f}))
                 .add(floats(e, {0.9f, 1.0f, 0.0f, 0.25f}))
                 .add(floats(e, {0.75f, 0.5f, 0.25f, 64.0f}))
                 .add(e.byte(1));
         },
         [](const Property& p) {
             const auto& m = dynamic_cast<const MaterialProperty&>(p);
             EXPECT_FALSE(m.mLighting);
             EXPECT_EQ(std::vector<float>(m.mAmbient, m.mAmbient + 4), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));
             EXPECT_EQ(std::vector<float>(m.mDiffuse, m.mDiffuse + 4), (std::vector<float>{0.5f, 0.6f, 0.7f, 0.8f}));
             EXPECT_EQ(std::vector<float>(m.mEmission, m.mEmission + 4),
                       (std::vector<float>{0.9f, 1.0f, 0.0f, 0.25f}));
             EXPECT_EQ(std::vector<float>(m.mSpecular, m.mSpecular + 3), (std::vector<float>{0.75f, 0.5f, 0.25f}));
             EXPECT_EQ(m.shininess(), 64.0f);
             EXPECT_EQ(m.mColorMask, MaterialProperty::kColorWrites);
         }},
        {"CullProperty",
         [](const Encoder& e, FormatVersion) {
             // Face 3 is outside the table and the height is negative; reading must neither
             // correct nor refuse them.
             return Bytes()
                 .add(e.byte(0))
                 .add(e.raw4(3))
                 .add(e.byte(1))
                 .add(e.i32(10))
                 .add(e.i32(20))
                 .add(e.i32(100))
                 .add(e.i32(-50));
         },
         [](const Property& p) {
             const auto& c = dynamic_cast<const CullProperty&>(p);
             EXPECT_FALSE(c.mCullEnabled);
             EXPECT_EQ(c.mFace, 3);
             EXPECT_TRUE(c.mScissorEnabled);
             EXPECT_EQ(c.mScissorX, 10);
             EXPECT_EQ(c.mScissorY, 20);
             EXPECT_EQ(c.mScissorWidth, 100);
             EXPECT_EQ(c.mScissorHeight, -50);
         }},
        {"DepthProperty",
         [](const Encoder& e, FormatVersion) {
             // The stream order is enabled, function, writes, custom range, near, far, so the
             // function stands between two flags. Each of the three flags differs from its
             // default.
             return Bytes()
                 .add(e.byte(0))
                 .add(e.raw4(5))
                 .add(e.byte(0))
                 .add(e.byte(1))
                 .add(e.f32(0.25f))
                 .add(e.f32(0.75f));
         },
         [](const Property& p) {
             const auto& d = dynamic_cast<const DepthProperty&>(p);
             EXPECT_FALSE(d.mEnabled);
             EXPECT_EQ(d.mFunction, 5);
             EXPECT_FALSE(d.mWriteEnabled);
             EXPECT_TRUE(d.mCustomRange);
             EXPECT_EQ(d.mNear, 0.25f);
             EXPECT_EQ(d.mFar, 0.75f);
         }},
        {"PolygonProperty",
         [](const Encoder& e, FormatVersion) {
             return Bytes().add(e.raw4(0)).add(e.raw4(1)).add(e.i32(5)).add(e.f32(2.0f)).add(e.f32(-1.5f));
         },
         [](const Property& p) {
             const auto& g = dynamic_cast<const PolygonProperty&>(p);
             EXPECT_EQ(g.mFace, 0);
             EXPECT_EQ(g.mMode, 1);
             EXPECT_EQ(g.mOffsetModes, 5);
             EXPECT_EQ(g.mOffsetFactor, 2.0f);
             EXPECT_EQ(g.mOffsetUnits, -1.5f);
         }},
        {"TextureProperty", textureFields,
         [](const Property& p) {
             const auto& t = dynamic_cast<const TextureProperty&>(p);
             for (std::int32_t i = 0; i < TextureProperty::kStageCount; ++i) {
                 SCOPED_TRACE("stage " + std::to_string(i));
                 const texture::Stage& stage = *t.getStage(i);
                 // Expected texture per stage: 0 gives brick, 3 gives sky, and null stands for a
                 // stage that was not in the stream.
                 const char* name = i == 0 ? "brick" : i == 3 ? "sky" : nullptr;
                 // Both sides are compared as yes or no, so a missing and an unexpected texture
                 // both fail. The assertion leaves this lambda only, and the test that called it
                 // goes on.
                 ASSERT_EQ(stage.getTexture() != nullptr, name != nullptr);
                 if (name != nullptr) {
                     EXPECT_EQ(stage.getTexture()->getName(), name);
                 }
                 EXPECT_EQ(stage.getMode(), i == 3 ? 5 : 2);
                 EXPECT_EQ(stage.getMeaning(), 11 + i);
             }
         }},
    };
    return cases;
}

const char* formatName(FormatVersion format) {
    return format == core::kFormatVersion1000 ? "1.0.0.0" : format == core::kFormatVersion1001 ? "1.0.0.1" : "1.0.0.2";
}

class PropertyStreamTest : public PropertyTest {};

// Two byte orders, six kinds and three formats make 36 round trips.
TEST_F(PropertyStreamTest, EveryKindReadsInEveryFormatAndWritesBackByteIdentical) {
    for (bool swap : {false, true}) {
        const Encoder e(swap);
        for (const KindCase& c : kindCases()) {
            const Bytes current =
                e.record(c.type, 0, 2, e.propertyBody(c.type, "p", c.fields(e, core::kCurrentFormatVersion)));
            for (FormatVersion format : {core::kFormatVersion1002, core::kFormatVersion1001, core::kFormatVersion1000}) {
                SCOPED_TRACE(std::string(c.type) + " in " + formatName(format) + (swap ? ", swapped" : ""));
                reset();
                // The format goes to the fields, the body and the record alike, and all three have
                // to agree for the record to be well formed.
                const Bytes bytes = e.record(c.type, 0, 2, e.propertyBody(c.type, "p", c.fields(e, format), format), format);
                ReadResult read = readRecord(bytes.vec(), swap, format);
                auto* property = dynamic_cast<Property*>(read.object);
                ASSERT_NE(property, nullptr);
                EXPECT_STREQ(property->getType().getName(), c.type);
                EXPECT_EQ(property->getName(), "p");
                // The reader has to stop exactly at the end of the record, which matters when
                // records follow one another in a set.
                EXPECT_EQ(read.left, 0);
                c.check(*property);

                const Written first = writeShared(*property, swap);
                EXPECT_EQ(first.bytes, current.vec());
                // Every bookmark taken while writing has to be given back.
                EXPECT_EQ(first.bookmarksLeft, 0u);
                ReadResult again = readRecord(first.bytes, swap);
                auto* reread = dynamic_cast<Property*>(again.object);
                ASSERT_NE(reread, nullptr);
                c.check(*reread);
                // Writing the object read from this output must change nothing, so the bytes are
                // stable after the first write.
                EXPECT_EQ(writeShared(*reread, swap).bytes, first.bytes);
            }
        }
    }
}

TEST_F(PropertyStreamTest, DefaultsWriteTheirFieldsAndADefaultDepthReadsBackAsTheDefaults) {
    const Encoder e(false);
    const DepthProperty depth;
    // Default values are written out like others: 1, 3, 1, 0, 0.0 and 1.0, with none left out
    // because it equals the default.
    const Bytes expected = e.record(
        "DepthProperty", 0, 2,
        e.propertyBody("DepthProperty", "",
                       Bytes().add(e.byte(1)).add(e.raw4(3)).add(e.byte(1)).add(e.byte(0)).add(e.f32(0)).add(e.f32(1))));
    const Written written = writeShared(depth, false);
    EXPECT_EQ(written.bytes, expected.vec());
    ReadResult read = readRecord(written.bytes, false);
    const auto& back = dynamic_cast<const DepthProperty&>(*read.object);
    EXPECT_TRUE(back.mEnabled);
    EXPECT_TRUE(back.mWriteEnabled);
    EXPECT_FALSE(back.mCustomRange);
    EXPECT_EQ(back.mNear, 0.0f);
    EXPECT_EQ(back.mFar, 1.0f);
    EXPECT_EQ(back.mFunction, 3);

    // A texture property without textures writes a count of 0 and nothing else.
    const Written textures = writeShared(TextureProperty(), false);
    // The record ends with the count, since stages without a texture are not listed.
    EXPECT_EQ(textures.bytes, e.record("TextureProperty", 0, 2, e.propertyBody("TextureProperty", "", e.i32(0))).vec());
}

// "PropertySet" record: SUID 2, the Object part, then the count and entries.
Bytes setRecord(const Encoder& e, std::int32_t count, const Bytes& entries,
                FormatVersion format = core::kCurrentFormatVersion) {
    Bytes body;
    if (format == core::kFormatVersion1000) {
        body.add(e.str("PropertySet"));
    } else {
        if (format > core::kFormatVersion1001) {
            body.add(e.suid(2));
        }
        body.add(e.suid(2)).add(e.str("PropertySet"));
    }
    return e.record("PropertySet", 0, 2, body.add(e.i32(count)).add(entries), format);
}

// Every value differs from the cull defaults, so a field that was not read cannot pass for one
// that was.
Bytes cullFields(const Encoder& e) {
    return Bytes().add(e.byte(0)).add(e.raw4(0)).add(e.byte(1)).add(e.i32(1)).add(e.i32(2)).add(e.i32(3)).add(e.i32(4));
}

TEST_F(PropertyStreamTest, ANewSetWritesACountOfZeroWithoutTouchingTheBookmarks) {
    for (bool swap : {false, true}) {
        SCOPED_TRACE(swap ? "swapped" : "native");
        const Encoder e(swap);
        const PropertySet set;
        const Written written = writeShared(set, swap);
        EXPECT_EQ(written.bytes, setRecord(e, 0, {}).vec());

        // The body alone on a stream that cannot seek: patching a count would
        // have to seek back, so this only succeeds when none is patched.
        class ForwardOnly : public stream::MemoryStream {
        public:
            bool seek(std::int64_t, std::int32_t) override { return false; }
        } out;
        // The stream is driven directly here, so the byte order has to be set by hand before
        // anything is written.
        out.mSwapBytes = swap;
        auto serializer = core::Serializer::withRegisteredFactories();
        set.serialize(out, *serializer);
        // serialize() is called on the set itself, so the bytes start with the SUIDs, without a
        // record around them.
        EXPECT_EQ(bytesOf(out), Bytes().add(e.suid(2)).add(e.suid(2)).add(e.str("PropertySet")).add(e.i32(0)).vec());
        EXPECT_EQ(out.getBookmarkCount(), 0u);

        ReadResult read = readRecord(written.bytes, swap);
        const auto& back = dynamic_cast<const PropertySet&>(*read.object);
        for (std::int32_t kind = 0; kind < Property::kKindCount; ++kind) {
            EXPECT_FALSE(back.isSet(kind));
        }
    }
}

TEST_F(PropertyStreamTest, CullAndTextureWriteACountOfTwoInKindOrder) {
    for (bool swap : {false, true}) {
        for (FormatVersion format : {core::kFormatVersion1002, core::kFormatVersion1001, core::kFormatVersion1000}) {
            SCOPED_TRACE(std::string(formatName(format)) + (swap ? ", swapped" : ""));
            reset();
            const Encoder e(swap);
            // Used twice: with the current format for the expected output and with the loop's
            // format for the input. The ids 1 and 2 follow the set's own id 0.
            auto entries = [&](FormatVersion f) {
                return Bytes()
                    .add(e.record("CullProperty", 1, 2, e.propertyBody("CullProperty", "cull", cullFields(e), f), f))
                    .add(e.record("TextureProperty", 2, 2,
                                  e.propertyBody("TextureProperty", "tex",
                                                 Bytes().add(e.i32(1)).add(e.i32(0)).add(
                                                     e.stageRecord(2, 11, "brick", 3, f)),
                                                 f),
                                  f));
            };
            const Bytes current = setRecord(e, 2, entries(core::kCurrentFormatVersion));
            ReadResult read = readRecord(setRecord(e, 2, entries(format), format).vec(), swap, format);
            auto* set = dynamic_cast<PropertySet*>(read.object);
            ASSERT_NE(set, nullptr);
            EXPECT_EQ(read.left, 0);
            // Cull is kind 2 and texture kind 5; the other four stay at their defaults.
            const std::vector<bool> isSet = {false, false, true, false, false, true};
            for (std::int32_t kind = 0; kind < Property::kKindCount; ++kind) {
                EXPECT_EQ(set->isSet(kind), isSet[kind]) << "kind " << kind;
            }
            EXPECT_EQ(set->getProperty(Property::KIND_CULL)->getName(), "cull");
            const auto& textures = dynamic_cast<const TextureProperty&>(*set->getProperty(Property::KIND_TEXTURE));
            ASSERT_NE(textures.getStage(0)->getTexture(), nullptr);
            EXPECT_EQ(textures.getStage(0)->getTexture()->getName(), "brick");

            const Written first = writeShared(*set, swap);
            EXPECT_EQ(first.bytes, current.vec());
            EXPECT_EQ(first.bookmarksLeft, 0u);
            ReadResult again = readRecord(first.bytes, swap);
            EXPECT_EQ(writeShared(*again.object, swap).bytes, first.bytes);
        }
    }
}

TEST_F(PropertyStreamTest, SettingInAnyOrderStillWritesInKindOrder) {
    const Encoder e(false);
    PropertySet set;
    ::core::SmartPtr<TextureProperty> textures(new TextureProperty("tex"));
    ::core::SmartPtr<texture::Texture> brick(new texture::Texture("brick"));
    textures->getStage(3)->setTexture(brick.get());
    ::core::SmartPtr<CullProperty> cull(new CullProperty("cull"));
    // Kind 5 goes in before kind 2, the reverse of the order expected in the stream.
    set.setProperty(textures.get());
    set.setProperty(cull.get());

    const Written written = writeShared(set, false);
    ReadResult read = readRecord(written.bytes, false);
    const auto& back = dynamic_cast<const PropertySet&>(*read.object);
    // The name comparison below relies on these two: find() gives the largest value for a missing
    // text, so an absent texture record would pass it.
    ASSERT_TRUE(back.isSet(Property::KIND_CULL));
    ASSERT_TRUE(back.isSet(Property::KIND_TEXTURE));
    // The count, then the cull record (id 1) before the texture record (id 2).
    const std::vector<std::uint8_t>& bytes = written.bytes;
    // The record of an empty set ends with its 4-byte count, so its size less 4 is where the count
    // begins. The part in front has the same length whatever the set holds, so the offset fits
    // this record as well.
    const std::size_t countAt = setRecord(e, 0, {}).size() - 4;
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + countAt, bytes.begin() + countAt + 4),
              e.i32(2).vec());
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_LT(text.find("CullProperty"), text.find("TextureProperty"));
    // The texture property lists stage 3 alone.
    const auto& readTextures = dynamic_cast<const TextureProperty&>(*back.getProperty(Property::KIND_TEXTURE));
    for (std::int32_t i = 0; i < TextureProperty::kStageCount; ++i) {
        EXPECT_EQ(readTextures.getStage(i)->getTexture() != nullptr, i == 3) << "stage " << i;
    }
}

TEST_F(PropertyStreamTest, ALaterPropertyOfAKindReplacesTheEarlierAndNullRecordsAreSkipped) {
    for (bool swap : {false, true}) {
        SCOPED_TRACE(swap ? "swapped" : "native");
        const Encoder e(swap);
        // Both records have the same field values, so the name alone tells which property the slot
        // kept.
        const Bytes alphaFields =
            Bytes().add(e.byte(1)).add(e.raw4(6)).add(e.f32(0)).add(e.byte(0)).add(e.i32(6)).add(e.i32(8));
        const Bytes entries =
            Bytes()
                .add(e.record("AlphaProperty", 1, 2, e.propertyBody("AlphaProperty", "first", alphaFields)))
                .add(e.nullRecord())
                .add(e.record("AlphaProperty", 2, 2, e.propertyBody("AlphaProperty", "second", alphaFields)));
        // The count of 3 includes the null record, which takes up an entry although it fills no
        // slot.
        ReadResult read = readRecord(setRecord(e, 3, entries).vec(), swap);
        const auto& set = dynamic_cast<const PropertySet&>(*read.object);
        EXPECT_EQ(set.getProperty(Property::KIND_ALPHA)->getName(), "second");
        EXPECT_EQ(read.left, 0);

        // One entry remains, and it is numbered anew: id 1, although it was read as id 2.
        const Bytes expected = setRecord(
            e, 1, e.record("AlphaProperty", 1, 2, e.propertyBody("AlphaProperty", "second", alphaFields)));
        EXPECT_EQ(writeShared(set, swap).bytes, expected.vec());
    }
}

} // namespace
} // namespace norvo::test
