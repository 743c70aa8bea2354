// Stages: copy and comparison, the three stream layouts, pool sharing of
// their textures while reading, and hostile field values.

#include "TextureTestSupport.h"
#include "object/IOException.h"
#include "object/ObjectTestSupport.h"
#include "renderer/LogCapture.h"
#include "texture/Stage.h"

#include <gtest/gtest.h>

#include <functional>

#include <thread>

namespace norvo::texture {
namespace {

using test::Bytes;
using test::floatBits;
using test::objectRecord;
using test::PoolTest;
using testing::LogCapture;

// Builds stage and texture records byte by byte, reads them through the registered factories, and
// checks the resulting fields, the bytes written back and the warnings logged. StageFields
// supplies the values, stageHead and stageBody lay them out for one of the three versions,
// objectRecord wraps the result, and readStage turns it into a stage. Reading a stage consults the
// texture pool by name, so what a test puts in the pool beforehand decides which texture the stage
// ends up with. The last two tests compare and copy stages in memory without a stream.
struct StageFields {
    std::int32_t mode = Stage::kModeAdd;
    std::int32_t scale = 2;
    std::uint32_t texgen = 0x00050302;
    std::int32_t uvSet = 3;
    bool matrixEnabled = true;
    float matrix[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 5, 6, 7, 1};
    float scaleXYZ[3] = {1.5f, 2.5f, 3.5f};
    std::int32_t meaning = 12;
};

// Everything before the texture name. Object part of each layout: 3 and 2
// carry the Object SUID, 1 is legacy.
Bytes stageHead(int version, const StageFields& f) {
    Bytes body;
    body.le32(static_cast<std::uint32_t>(version));
    if (version >= 2) {
        body.le32(2);
    }
    body.str("Stage");
    body.le32(static_cast<std::uint32_t>(f.mode)).le32(static_cast<std::uint32_t>(f.scale));
    body.le32(f.texgen).le32(static_cast<std::uint32_t>(f.uvSet));
    // The flag takes a single byte, not four as the integers around it do.
    body.add({static_cast<std::uint8_t>(f.matrixEnabled)});
    // Written as bit patterns in array order, row after row: element 12 is row 3, column 0. The
    // matrix is present even when the flag before it is false.
    for (float v : f.matrix) {
        body.le32(floatBits(v));
    }
    for (float v : f.scaleXYZ) {
        body.le32(floatBits(v));
    }
    // The last field of the newest layout; a reader of versions 1 and 2 must not expect it, or it
    // would take the texture name's bytes for it.
    if (version >= 3) {
        body.le32(static_cast<std::uint32_t>(f.meaning));
    }
    return body;
}

Bytes stageBody(int version, const StageFields& f, const std::string& textureName, const Bytes& textureRecord) {
    // The name precedes the record, so a reader can look in the pool before it reaches the texture
    // itself.
    return stageHead(version, f).str(textureName).add(textureRecord);
}

// Stands in the texture's place when there is none: the record can't be left out, as a stage
// without a texture writes these bytes too.
Bytes nullRecord() {
    return Bytes().tag("OCNT").le32(0xFFFFFFFF).le32(0).le32(0);
}

// A version-2 texture body with BF_RGB and default fields otherwise.
Bytes textureBody(const std::string& name, std::int32_t format) {
    Bytes body;
    body.le32(2).le32(2).le32(2).str("Texture").str(name);
    body.add({1}).le32(0).le32(1).le32(2).le32(static_cast<std::uint32_t>(format)).le16(21);
    body.le32(floatBits(0)).le32(floatBits(0)).le32(floatBits(0)).le32(floatBits(1));
    body.le32(16).le32(16).le32(0).le32(floatBits(1.0f)).add({0});
    return body;
}

struct Read {
    ::core::SmartPtr<Stage> stage;
    // Bytes the read left over; 0 means that it consumed the record exactly.
    std::int64_t left;
};

Read readStage(const std::vector<std::uint8_t>& bytes) {
    stream::MemoryStream in(bytes);
    // A new serializer for each call, so record ids from an earlier read can't be referred to in
    // this one.
    auto serializer = core::Serializer::withRegisteredFactories();
    ::core::SmartPtr<Stage> stage(core::readObjectAs<Stage>(*serializer, in));
    return {stage, in.available()};
}

// Starts with a new serializer, so the stage is its first object and gets id 0, and equal stages
// give equal bytes.
std::vector<std::uint8_t> written(const Stage& stage) {
    stream::MemoryStream out;
    core::Serializer serializer;
    core::writeObject(serializer, &stage, out, true);
    return test::bytesOf(out);
}

// The meaning is passed on its own because the older layouts don't carry it.
void expectFields(const Stage& stage, const StageFields& f, std::int32_t meaning) {
    EXPECT_EQ(stage.getMode(), f.mode);
    EXPECT_EQ(stage.getScale(), f.scale);
    EXPECT_EQ(stage.getTexgen().mFlags, f.texgen);
    EXPECT_EQ(stage.getUVSet(), f.uvSet);
    EXPECT_EQ(stage.getMatrixEnabled(), f.matrixEnabled);
    // Spot checks instead of all 16 elements: flat index 12 is [3][0] with the value 5, and 10 is
    // [2][2] with the value 4. Their values differ, so a transposed or shifted read would fail.
    EXPECT_EQ(stage.getMatrix().mMatrix[3][0], f.matrix[12]);
    EXPECT_EQ(stage.getMatrix().mMatrix[2][2], f.matrix[10]);
    EXPECT_EQ(stage.getMatrix().mScale[2], f.scaleXYZ[2]);
    EXPECT_EQ(stage.getMeaning(), meaning);
}

using StageStreamTest = PoolTest;

TEST_F(StageStreamTest, EveryVersionWrittenByHandIsRead) {
    const StageFields fields;
    for (int version : {1, 2, 3}) {
        SCOPED_TRACE(version);
        reset();
        const Read read = readStage(objectRecord("Stage", -1, version, stageBody(version, fields, "", nullRecord())).vec());
        ASSERT_TRUE(read.stage);
        // Together with the field checks this pins the length of each layout: one field too many
        // or too few would leave bytes over or run past the end.
        EXPECT_EQ(read.left, 0);
        // Versions before 3 leave the meaning at 0.
        expectFields(*read.stage, fields, version == 3 ? fields.meaning : 0);
        EXPECT_EQ(read.stage->getTexture(), nullptr);
    }
}

TEST_F(StageStreamTest, AStageWithoutTextureWritesTheHandWrittenBytes) {
    const StageFields f;
    ::core::SmartPtr<Stage> stage(new Stage());
    stage->setMode(f.mode);
    stage->setScale(f.scale);
    stage->setTexgen(f.texgen);
    stage->setUVSet(f.uvSet);
    stage->setMatrixEnabled(f.matrixEnabled);
    renderer::Transform matrix;
    // Copies the raw arrays, which relies on the transform keeping 16 and 3 packed floats in the
    // same order as the fixture.
    std::memcpy(matrix.mMatrix, f.matrix, sizeof f.matrix);
    std::memcpy(matrix.mScale, f.scaleXYZ, sizeof f.scaleXYZ);
    stage->setMatrix(matrix);
    stage->setMeaning(f.meaning);
    // Id 0, where the records made for reading use -1: a written object is numbered by its
    // serializer.
    EXPECT_EQ(written(*stage), objectRecord("Stage", 0, 3, stageBody(3, f, "", nullRecord())).vec());
}

TEST_F(StageStreamTest, AStageWithItsTextureRoundTripsByteIdentical) {
    ::core::SmartPtr<Stage> stage(new Stage());
    ::core::SmartPtr<Texture> texture(new Texture("wood"));
    texture->setFormat(BF_RGBA);
    texture->setExtents(8, 8);
    stage->setTexture(texture.get());
    stage->setMeaning(13);
    const std::vector<std::uint8_t> first = written(*stage);

    // A fresh pool: the texture comes from the stream and is registered.
    const Read read = readStage(first);
    ASSERT_TRUE(read.stage);
    ASSERT_NE(read.stage->getTexture(), nullptr);
    // Nothing was pooled under "wood", so reading has to create a texture of its own instead of
    // finding this one.
    EXPECT_NE(read.stage->getTexture(), texture.get());
    EXPECT_EQ(read.stage->getTexture()->getFormat(), BF_RGBA);
    EXPECT_EQ(read.stage->getMeaning(), 13);
    // The new texture is also entered in the pool, where later stages naming "wood" will find it.
    EXPECT_EQ(TexturePool::getInstance()->get("wood").get(), read.stage->getTexture());
    EXPECT_EQ(written(*read.stage), first);
}

TEST_F(StageStreamTest, ARegisteredTextureIsReadIntoAndKeptWithItsOwnFormat) {
    ::core::SmartPtr<Texture> wood(new Texture("wood"));
    wood->setFormat(BF_RGBA);
    // Set so that the format remains the one difference reported: exactly one warning is expected
    // below.
    wood->setExtents(16, 16);
    wood->setMaxAnisotropy(1.0f);
    TexturePool::getInstance()->put("wood", wood);
    const Bytes texture = objectRecord("Texture", 0, 2, textureBody("wood", BF_RGB));

    LogCapture log;
    const Read read = readStage(objectRecord("Stage", -1, 3, stageBody(3, StageFields{}, "wood", texture)).vec());
    ASSERT_TRUE(read.stage);
    // The pooled instance is used although the stream brings a full record. Its format stays
    // BF_RGBA; the stream's BF_RGB is merely reported.
    EXPECT_EQ(read.stage->getTexture(), wood.get());
    EXPECT_EQ(wood->getFormat(), BF_RGBA);
    EXPECT_EQ(log.at(logging::LEVEL_WARNING),
              (std::vector<std::string>{"Format mismatch for texture 'wood': BF_RGBA(expected)!=BF_RGB(found) "}));
}

TEST_F(StageStreamTest, AnEmptyTextureNameMeansNoTextureEvenWhenAnUnnamedOneIsPooled) {
    // An unnamed texture read earlier sits in the pool under "".
    ::core::SmartPtr<Texture> unnamed(new Texture(""));
    // Without a special case for the empty name, the lookup would find this texture and give it to
    // the stage.
    TexturePool::getInstance()->put("", unnamed);
    LogCapture log;
    const Read read = readStage(objectRecord("Stage", -1, 3, stageBody(3, StageFields{}, "", nullRecord())).vec());
    ASSERT_TRUE(read.stage);
    EXPECT_EQ(read.stage->getTexture(), nullptr);
    EXPECT_EQ(log.at(logging::LEVEL_WARNING), std::vector<std::string>{});
}

TEST_F(StageStreamTest, AnotherInstanceThanTheRegisteredOneIsReportedAndIgnored) {
    ::core::SmartPtr<Texture> wood(new Texture("wood"));
    TexturePool::getInstance()->put("wood", wood);
    // First a texture record (id 0) named "other", then a stage naming
    // "wood" whose texture is a back-reference to record 0.
    Bytes bytes = objectRecord("Texture", 0, 2, textureBody("other", BF_RGB));
    const Bytes reference = Bytes().tag("OREF").le32(0).le32(0);
    bytes.add(objectRecord("Stage", -1, 3, stageBody(3, StageFields{}, "wood", reference)));

    // Both reads share one stream and one serializer, since the back-reference is resolved through
    // the ids that this serializer has already met. readStage would start with a new one.
    stream::MemoryStream in(bytes.vec());
    auto serializer = core::Serializer::withRegisteredFactories();
    ::core::SmartPtr<Texture> other(core::readObjectAs<Texture>(*serializer, in));
    // Opened after the first read, so just the stage's own warnings are captured.
    LogCapture log;
    ::core::SmartPtr<Stage> stage(core::readObjectAs<Stage>(*serializer, in));
    ASSERT_TRUE(stage);
    // The name decides: the pooled "wood" is kept and the referenced "other" is dropped with a
    // warning.
    EXPECT_EQ(stage->getTexture(), wood.get());
    EXPECT_EQ(log.at(logging::LEVEL_WARNING),
              (std::vector<std::string>{"Deserialized texture mismatch! (different texture instance read)"}));
}

TEST_F(StageStreamTest, HostileFieldsAreKeptButReadThroughCheckedAccessors) {
    StageFields f;
    f.mode = 77;
    // Each coordinate has one byte, the lowest for coordinate 0. Here they are 0x06, 0xFF and
    // 0xFF, and modeOf turns all three into kOff.
    f.texgen = 0xFFFFFF06;
    f.uvSet = -5;
    f.meaning = 1000;
    const Read read = readStage(objectRecord("Stage", -1, 3, stageBody(3, f, "", nullRecord())).vec());
    ASSERT_TRUE(read.stage);
    // Stored as read, so writing gives the stream back.
    EXPECT_EQ(read.stage->getMode(), 77);
    EXPECT_EQ(read.stage->getMeaning(), 1000);
    // The table refuses the meaning instead of indexing with it.
    EXPECT_EQ(renderer::GlobalParameters::instance().get(read.stage->getMeaning()), nullptr);
    EXPECT_EQ(renderer::GlobalParameters::instance().stageBinding(read.stage->getMeaning()), nullptr);
    EXPECT_EQ(read.stage->getUVSet(), -5);
    // What the texture state and the geometry use.
    for (int coordinate = 0; coordinate < 3; ++coordinate) {
        EXPECT_EQ(read.stage->getTexgen().modeOf(coordinate), Stage::Texgen::kOff) << coordinate;
    }
    EXPECT_EQ(read.stage->getValidUVSet(), 0);
    // Sets 0 to 7 are valid. 8 is the first one beyond and falls back to 0, as -5 did, while
    // getUVSet keeps returning the raw number.
    read.stage->setUVSet(8);
    EXPECT_EQ(read.stage->getValidUVSet(), 0);
    read.stage->setUVSet(7);
    EXPECT_EQ(read.stage->getValidUVSet(), 7);
    // Read from the low byte upwards: 0x01 for coordinate 0, 0x04 for 1 and 0x05 for 2.
    read.stage->setTexgen(0x00050401);
    EXPECT_EQ(read.stage->getTexgen().modeOf(0), Stage::Texgen::kObjectLinear);
    EXPECT_EQ(read.stage->getTexgen().modeOf(1), Stage::Texgen::kNormalMap);
    EXPECT_EQ(read.stage->getTexgen().modeOf(2), Stage::Texgen::kReflectionMap);
}

TEST_F(StageStreamTest, AnUnreadableTextureNameThrowsAndReleasesThePoolLock) {
    // The name claims 2 GiB; nothing follows.
    const Bytes hostile = stageHead(3, StageFields{}).le32(0x7FFFFFF0);
    TexturePool& pool = *TexturePool::getInstance();
    EXPECT_THROW(readStage(objectRecord("Stage", -1, 3, hostile).vec()), stream::IOException);
    bool free = false;
    // The attempt must come from another thread: on the thread that did the read, a recursive lock
    // would be granted even if it were still held.
    std::thread other([&] {
        free = pool.getLock().try_lock();
        if (free) {
            pool.getLock().unlock();
        }
    });
    // Joining before the flag is read lets a plain bool carry the result between the threads.
    other.join();
    EXPECT_TRUE(free);
}

TEST(StageTest, CopyTakesTheMatrixOnlyWhenEnabledAndKeepsTheMeaning) {
    ::core::SmartPtr<Texture> texture(new Texture("t"));
    Stage source;
    source.setTexture(texture.get());
    source.setMode(Stage::kModeSubtract);
    source.setScale(3);
    source.setTexgen(0x010203);
    source.setUVSet(2);
    // Changed while the matrix is disabled, so the first copy must not take it over.
    source.getMatrix().mMatrix[3][1] = 9.0f;
    source.setMeaning(15);

    Stage target;
    target.setMeaning(11);
    target.copyFrom(source);
    EXPECT_EQ(target.getTexture(), texture.get());
    EXPECT_EQ(target.getMode(), Stage::kModeSubtract);
    EXPECT_EQ(target.getScale(), 3);
    EXPECT_EQ(target.getTexgen().mFlags, 0x010203u);
    EXPECT_EQ(target.getUVSet(), 2);
    EXPECT_EQ(target.getMeaning(), 11);
    // The target has the identity, not the source's 9, and yet both count as equal in the next
    // check.
    EXPECT_EQ(target.getMatrix(), renderer::Transform::identity());
    EXPECT_TRUE(target.equals(source));

    // The flag itself is compared, so switching it on is enough to make the stages differ.
    source.setMatrixEnabled(true);
    EXPECT_FALSE(target.equals(source));
    target.copyFrom(source);
    EXPECT_EQ(target.getMatrix().mMatrix[3][1], 9.0f);
    EXPECT_TRUE(target.equals(source));

    // Neither matrix nor meaning takes part in the comparison.
    target.getMatrix().mMatrix[0][0] = 5.0f;
    target.setMeaning(19);
    EXPECT_TRUE(target.equals(source));
    // Another instance with equal fields is another texture.
    ::core::SmartPtr<Texture> twin(new Texture("t"));
    target.setTexture(twin.get());
    EXPECT_FALSE(target.equals(source));
}

TEST(StageTest, EqualsSeesEachComparedFieldAlone) {
    ::core::SmartPtr<Texture> texture(new Texture("t"));
    ::core::SmartPtr<Texture> other(new Texture("u"));
    struct Case {
        const char* what;
        // Changes one field to a value that a new stage doesn't have; a change to the default
        // would leave the stages equal and fail the case.
        std::function<void(Stage&)> change;
    };
    const Case cases[] = {
        {"texture", [&](Stage& s) { s.setTexture(other.get()); }},
        {"mode", [](Stage& s) { s.setMode(Stage::kModeAdd); }},
        {"scale", [](Stage& s) { s.setScale(2); }},
        {"texgen", [](Stage& s) { s.setTexgen(0x000300); }},
        {"UV set", [](Stage& s) { s.setUVSet(1); }},
        {"matrix enabled", [](Stage& s) { s.setMatrixEnabled(true); }},
    };
    Stage base;
    base.setTexture(texture.get());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new stage for each case, so the change of one case can't hide a field that the next
        // one tests.
        Stage changed;
        changed.copyFrom(base);
        // Equality before the change proves that the difference found below comes from that one
        // field.
        ASSERT_TRUE(changed.equals(base));
        c.change(changed);
        EXPECT_FALSE(changed.equals(base));
        // Asked from both sides, since a comparison could miss a field in one direction.
        EXPECT_FALSE(base.equals(changed));
    }
}

} // namespace
} // namespace norvo::texture
