// A root and one bone with known transforms: the palette row by row, software
// deformation of two vertices and a normal in every skinning mode, what a
// hostile layout or bone index does, the partition palette, and a skin
// written, read and written again.

#include "SkinTestSupport.h"
#include "SkinStreams.h"

#include "geometry/MeshData.h"
#include "model/BoneFrames.h"
#include "model/Skin.h"
#include "model/SkinData.h"
#include "object/MemoryStream.h"
#include "object/Serializer.h"
#include "scene/Node.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace norvo::test {
namespace {

using geometry::BoneFrames;
using geometry::NORMAL;
using geometry::POSITION;
using geometry::Skin;
using geometry::SkinData;
using geometry::TANGENT;
using geometry::VertexAttribute;
using scene::Transform;

// Fills the destination arrays before a deformation. No expected result contains 99, so finding it
// afterwards proves that the element was not written.
constexpr float kSentinel = 99.0f;

// Fills the matrix row by row and leaves the scale at its default. The list must hold sixteen
// values, because the iterator is advanced once per cell without a check against the end.
Transform matrix(std::initializer_list<float> rows) {
    Transform t;
    auto value = rows.begin();
    for (auto& row : t.mMatrix) {
        for (float& cell : row) {
            cell = *value++;
        }
    }
    return t;
}

// root at x = 10; its child bone turned 90 degrees about z (x goes to y) at
// (0, 5, 0) in the root; bone 0's skin-to-bone moves z by 2 and scales x by
// 2. Bone 1 has no frame.
struct Rig {
    ::core::SmartPtr<scene::Node> root{new scene::Node("root")};
    ::core::SmartPtr<scene::Node> bone{new scene::Node("bone")};
    ::core::SmartPtr<BoneFrames> frames{new BoneFrames()};
    ::core::SmartPtr<SkinData> data{new SkinData()};
    ::core::SmartPtr<Skin> skin{new Skin()};

    // Four index bytes per vertex. By default vertex 0 starts with bone 0 and vertex 1 with bone
    // 1, and the expected results follow that first index; the 1 in second place for vertex 0 has
    // no influence. Tests pass other bytes to send a vertex elsewhere or to shorten the array.
    explicit Rig(std::vector<std::uint8_t> boneIndices = {0, 1, 0, 0, 1, 0, 0, 0}) {
        root->setLocalTransform(scene::makeTranslation(10, 0, 0));
        bone->setLocalTransform(matrix({0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 5, 0, 1}));
        root->attachChild(bone.get());
        // World transforms come from this update, and the palette is computed from them, so it has
        // to run after attaching the bone and before the palette is allocated. The bone ends up at
        // (10, 5, 0).
        root->update(0.0f, false);
        frames->setCount(1);
        frames->setFrame(0, bone.get());
        // Two bones against a single frame: bone 1 deliberately has nothing to drive it.
        data->setBoneCount(2);
        Transform skinToBone = scene::makeTranslation(0, 0, 2);
        skinToBone.mScale[0] = 2.0f;
        data->getBone(0).mSkinToBone = skinToBone;
        VertexAttribute& indices = data->getBoneIndices();
        // The layout comes before the copy because it determines the host array written to. Length
        // times stride equals the size of the vector, so eight bytes make two vertices and four
        // bytes make one.
        indices.setLayout(static_cast<std::int32_t>(boneIndices.size() / 4), 4, 4, VertexAttribute::FORMAT_UINT8);
        std::copy(boneIndices.begin(), boneIndices.end(), indices.getHostData());
        skin->setRootParent(root.get());
        skin->setBoneFrames(frames.get());
        skin->setSkinData(data.get());
        // Comes last, as the palette depends on the root parent, the frames and the skin data
        // together.
        skin->allocatePalette();
    }
};

// Palette entry 0 worked by hand: skin-to-bone x bone world x inverse(root
// world) = T(0,0,2) x [Rz90 at (10,5,0)] x T(-10,0,0).
const Transform kBoneZero = [] {
    // Following the origin: skin-to-bone takes it to (0, 0, 2), the bone's world transform to (10,
    // 5, 2), and the inverse root to (0, 5, 2), which is the last row. The upper rows are the
    // quarter turn unchanged.
    Transform t = matrix({0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 5, 2, 1});
    // The scale is kept beside the matrix and is not multiplied into its rows.
    t.mScale[0] = 2.0f;
    return t;
}();

// Follows one palette through three computations: the initial pose, a moved bone, and a skin
// without a root parent.
TEST(SkinTest, PaletteIsSkinToBoneTimesBoneWorldTimesInverseRoot) {
    Rig rig;
    const std::vector<Transform>& palette = rig.skin->getPalette();
    ASSERT_EQ(palette.size(), 2u);
    // Compared cell by cell first so that a failure names its row and column; the comparison of
    // the whole transform afterwards adds the scale.
    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE(row);
        for (int column = 0; column < 4; ++column) {
            EXPECT_EQ(palette[0].mMatrix[row][column], kBoneZero.mMatrix[row][column]) << column;
        }
    }
    EXPECT_EQ(palette[0], kBoneZero);
    // No frame drives bone 1.
    EXPECT_EQ(palette[1], Transform{});
    EXPECT_FALSE(rig.skin->isPaletteDirty());

    // A moved bone changes nothing until the palette is computed again.
    rig.bone->setLocalTransform(Transform{});
    // Updating the scene gives the bone a new world transform, yet the palette keeps the old entry
    // until computePalette is called.
    rig.root->update(0.0f, false);
    EXPECT_EQ(rig.skin->getPalette()[0], kBoneZero);
    rig.skin->computePalette();
    // With an identity local transform the bone sits at the root, so the shift by 10 and its
    // inverse cancel and skin-to-bone alone remains.
    Transform moved = scene::makeTranslation(0, 0, 2);
    moved.mScale[0] = 2.0f;
    EXPECT_EQ(rig.skin->getPalette()[0], moved);

    // Without a root parent the root counts as the identity.
    rig.skin->setRootParent(nullptr);
    rig.skin->computePalette();
    // No inverse root takes the 10 away any more, so entry 0 now moves x by 10 and z by 2.
    EXPECT_EQ(rig.skin->getPalette()[0], scene::composeFull(moved, scene::makeTranslation(10, 0, 0)));
}

// Neither the bone frames nor the skin keep the nodes alive: once the last owner is gone, both
// report null. The palette entry then becomes the plain identity, without even the bone's
// skin-to-bone transform.
TEST(SkinTest, DestroyedFramesGiveTheIdentity) {
    Rig rig;
    BoneFrames* frames = rig.frames.get();
    // The parent owns its children too, so clearing rig.bone alone would not destroy the node.
    rig.root->detachChild(rig.bone.get());
    rig.bone = nullptr;
    EXPECT_EQ(frames->getFrame(0), nullptr);
    rig.root = nullptr;
    EXPECT_EQ(rig.skin->getRootParent(), nullptr);
    rig.skin->computePalette();
    EXPECT_EQ(rig.skin->getPalette()[0], Transform{});
}

// Two vertices: v0 follows bone 0, v1 bone 1 (identity).
struct Buffers {
    ::core::SmartPtr<TestVertexBuffer> source{new TestVertexBuffer()};
    ::core::SmartPtr<TestVertexBuffer> destination{new TestVertexBuffer()};

    // Two vertices with three floats each, 12 bytes apart. The destination gets arrays of its own
    // for the same three attributes, filled with the sentinel, so reads and writes can be told
    // apart.
    Buffers() {
        source->addFloats(POSITION, {1, 0, 0, 3, 4, 5}, 3, 12);
        source->addFloats(NORMAL, {1, 0, 0, 0, 0, 1}, 3, 12);
        source->addFloats(TANGENT, {0, 1, 0, 0, 1, 0}, 3, 12);
        for (const auto mapping : {POSITION, NORMAL, TANGENT}) {
            destination->addFloats(mapping, std::vector<float>(6, kSentinel), 3, 12);
        }
    }
};

// Vertex 0 at (1, 0, 0) is turned to (0, 1, 0) and moved by (0, 5, 2), giving (0, 6, 2). The
// palette's x scale of 2 is not applied, or y would be 7. Vertex 1 follows the identity and stays
// at (3, 4, 5).
const std::vector<float> kSkinnedPositions = {0, 6, 2, 3, 4, 5};
// Directions are turned but not moved: (1, 0, 0) becomes (0, 1, 0) without the 5 and 2 that
// positions receive.
const std::vector<float> kSkinnedNormals = {0, 1, 0, 0, 0, 1};
// The tangent (0, 1, 0) picks out the second matrix row, (-1, 0, 0).
const std::vector<float> kSkinnedTangents = {-1, 0, 0, 0, 1, 0};
const std::vector<float> kUntouched(6, kSentinel);

// Higher modes add attributes to the lower ones. The uploads record the order in which the
// attributes are announced, with positions last, so a change in that order fails even if the
// numbers are right.
TEST(SkinTest, EachModeDeformsItsAttributesAndAnnouncesThemInOrder) {
    struct Case {
        std::int32_t mode;
        std::vector<float> positions;
        std::vector<float> normals;
        std::vector<float> tangents;
        std::vector<std::int32_t> uploads;
    };
    const Case cases[] = {
        {1, kSkinnedPositions, kUntouched, kUntouched, {POSITION}},
        {2, kSkinnedPositions, kSkinnedNormals, kUntouched, {NORMAL, POSITION}},
        {3, kSkinnedPositions, kSkinnedNormals, kSkinnedTangents, {TANGENT, NORMAL, POSITION}},
        // An unknown mode has no private copies to write into.
        {0, kUntouched, kUntouched, kUntouched, {}},
        {4, kUntouched, kUntouched, kUntouched, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // Rebuilt for each mode, since deform writes into the destination and adds to its uploads.
        Rig rig;
        Buffers buffers;
        rig.skin->setSkinningMode(static_cast<Skin::SkinningMode>(c.mode));
        rig.skin->deform(*buffers.source, *buffers.destination);
        EXPECT_EQ(buffers.destination->floats(POSITION), c.positions);
        EXPECT_EQ(buffers.destination->floats(NORMAL), c.normals);
        EXPECT_EQ(buffers.destination->floats(TANGENT), c.tangents);
        EXPECT_EQ(buffers.destination->mUploads, c.uploads);
    }
}

TEST(SkinTest, DeformationStaysInsideWhatTheArraysHold) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> boneIndices;
        std::function<void(Buffers&)> change;
        std::vector<float> positions;
        std::vector<float> normals;
        std::vector<std::int32_t> uploads;
    };
    const Case cases[] = {
        // A bone index beyond the palette (two entries) leaves the vertex.
        {"bone 200", {200, 0, 0, 0, 0, 0, 0, 0}, [](Buffers&) {},
         {kSentinel, kSentinel, kSentinel, -4, 8, 7}, {kSentinel, kSentinel, kSentinel, 0, 0, 1}, {NORMAL, POSITION}},
        // The palette's size itself is one past its last entry.
        {"bone 2 of a palette of two", {2, 0, 0, 0, 0, 0, 0, 0}, [](Buffers&) {},
         {kSentinel, kSentinel, kSentinel, -4, 8, 7}, {kSentinel, kSentinel, kSentinel, 0, 0, 1}, {NORMAL, POSITION}},
        // Bones for one vertex only: one vertex deformed.
        {"one bone index", {0, 0, 0, 0}, [](Buffers&) {},
         {0, 6, 2, kSentinel, kSentinel, kSentinel}, {0, 1, 0, kSentinel, kSentinel, kSentinel}, {NORMAL, POSITION}},
        // A shorter destination takes as many vertices as it holds.
        {"short destination", {0, 0, 0, 0, 1, 0, 0, 0},
         [](Buffers& b) { b.destination->addFloats(NORMAL, {kSentinel, kSentinel, kSentinel}, 3, 12); },
         kSkinnedPositions, {0, 1, 0}, {NORMAL, POSITION}},
        // Positions in a wider source stride, normals for one vertex: the
        // second position is skinned alone, at its own stride.
        {"wide source stride", {0, 0, 0, 0, 1, 0, 0, 0},
         [](Buffers& b) {
             b.source->addFloats(POSITION, {1, 0, 0, 3, 4, 5}, 3, 16);
             b.destination->addFloats(NORMAL, {kSentinel, kSentinel, kSentinel}, 3, 12);
         },
         kSkinnedPositions, {0, 1, 0}, {NORMAL, POSITION}},
        // Components wider than the stride: the normals are not touched.
        {"components over stride", {0, 0, 0, 0, 1, 0, 0, 0},
         [](Buffers& b) { b.source->addFloats(NORMAL, {1, 0, 0, 0, 0, 0, 1, 0}, 4, 12); }, kSkinnedPositions,
         kUntouched, {POSITION}},
        // Normals shared with the source (no private copy) are not skinned
        // in place.
        {"shared normals", {0, 0, 0, 0, 1, 0, 0, 0},
         [](Buffers& b) { b.destination->share(NORMAL, b.source->getAttribute(NORMAL)); }, kSkinnedPositions,
         {1, 0, 0, 0, 0, 1}, {POSITION}},
        // Two components are no vector.
        {"two components", {0, 0, 0, 0, 1, 0, 0, 0},
         [](Buffers& b) { b.source->addFloats(NORMAL, {1, 0, 0, 1}, 2, 8); }, kSkinnedPositions, kUntouched,
         {POSITION}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig(c.boneIndices);
        Buffers buffers;
        c.change(buffers);
        rig.skin->setSkinningMode(Skin::SKIN_NORMALS);
        rig.skin->deform(*buffers.source, *buffers.destination);
        EXPECT_EQ(buffers.destination->floats(POSITION), c.positions);
        EXPECT_EQ(buffers.destination->floats(NORMAL), c.normals);
        EXPECT_EQ(buffers.destination->mUploads, c.uploads);
    }

    // Bone indices with components wider than their stride deform nothing.
    Rig rig;
    rig.data->getBoneIndices().setLayout(2, 8, 4, VertexAttribute::FORMAT_UINT8);
    Buffers buffers;
    rig.skin->deform(*buffers.source, *buffers.destination);
    EXPECT_EQ(buffers.destination->floats(POSITION), kUntouched);
    EXPECT_TRUE(buffers.destination->mUploads.empty());
}

// The mask 0x5 covers positions and normals, the two attributes this mode deforms. The mesh has a
// further bit, 0x80, set, and marking must leave the tangents alone because this mode does not
// touch them.
TEST(SkinTest, MarkingKeepsTheHostCopiesOfTheDeformedAttributes) {
    Rig rig;
    rig.skin->setSkinningMode(Skin::SKIN_NORMALS);
    EXPECT_EQ(rig.skin->getDeformedMask(), 0x5u);
    geometry::MeshData mesh;
    mesh.setMask(0x1 | 0x4 | 0x80);
    rig.skin->markDeformedAttributes(mesh);
    EXPECT_TRUE(mesh.getAttribute(NORMAL).keepHostData());
    EXPECT_FALSE(mesh.getAttribute(TANGENT).keepHostData());
    // For a mode outside the known ones the mask is empty, matching deform, which writes nothing
    // then.
    rig.skin->setSkinningMode(static_cast<Skin::SkinningMode>(7));
    EXPECT_EQ(rig.skin->getDeformedMask(), 0u);
}

TEST(SkinTest, PartitionPaletteFollowsTheListAndStaysInsideThePaletteAndTheCapacity) {
    Rig rig;
    geometry::SkinPartition partition;
    // The palette has two entries, so 1 and 0 are valid while 5 and -1 lie beyond either end. The
    // invalid ones still take up a slot, filled with the identity, so the following matrices keep
    // their positions.
    partition.getBoneIndexList().values() = {1, 0, 5, -1};
    std::vector<float> out(16 * 4, kSentinel);
    // The capacity is counted in matrices of 16 floats, not in floats, and the return value is the
    // number of matrices written.
    ASSERT_EQ(rig.skin->writePartitionPalette(partition, out.data(), 4), 4u);
    auto entry = [&](std::size_t i) { return std::vector<float>(out.begin() + 16 * i, out.begin() + 16 * (i + 1)); };
    const std::vector<float> identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // The matrix of kBoneZero alone; its x scale of 2 does not appear in the 16 floats.
    const std::vector<float> zero = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 5, 2, 1};
    EXPECT_EQ(entry(0), identity);
    EXPECT_EQ(entry(1), zero);
    EXPECT_EQ(entry(2), identity);
    EXPECT_EQ(entry(3), identity);

    // Room for two matrices but a stated capacity of one: the second half must keep its sentinels,
    // which shows that the writer obeys the capacity and not the length of the bone list.
    std::vector<float> small(16 * 2, kSentinel);
    EXPECT_EQ(rig.skin->writePartitionPalette(partition, small.data(), 1), 1u);
    EXPECT_EQ(std::vector<float>(small.begin() + 16, small.end()), std::vector<float>(16, kSentinel));
}

std::vector<std::uint8_t> writeShared(const core::Serializable& object) {
    stream::MemoryStream out;
    core::Serializer serializer;
    core::writeObject(serializer, &object, out, true);
    return bytesOf(out);
}

// Checks a skin with its root, frames and skin data through a full round trip, including the
// palette, which is computed from the parts once they have been read.
TEST(SkinTest, ASkinWrittenAndReadBackWritesTheSameBytes) {
    Rig rig;
    // The empty name is set on purpose: the root is expected to come back as "__rootParent__".
    rig.root->setName("");
    rig.skin->setSkinningMode(Skin::SKIN_TANGENTS);
    rig.skin->setFlag(2);
    // Must outlive the stream below, which reads straight from this vector.
    const std::vector<std::uint8_t> first = writeShared(*rig.skin);

    stream::MemoryStream in(stream::MemoryStream::kView, first.data(), first.size());
    auto serializer = core::Serializer::withRegisteredFactories();
    ::core::SmartPtr<Skin> read(core::readObjectAs<Skin>(*serializer, in));
    ASSERT_NE(read.get(), nullptr);
    EXPECT_EQ(in.available(), 0);
    EXPECT_EQ(read->getSkinningMode(), Skin::SKIN_TANGENTS);
    EXPECT_EQ(read->getFlag(), 2);
    ASSERT_NE(read->getRootParent(), nullptr);
    EXPECT_EQ(read->getRootParent()->getName(), "__rootParent__");
    ASSERT_NE(read->getBoneFrames(), nullptr);
    ASSERT_EQ(read->getBoneFrames()->getCount(), 1);
    // The bone frame is the root's child, read once and referred to.
    ASSERT_NE(read->getRootParent()->asNode(), nullptr);
    EXPECT_EQ(read->getRootParent()->asNode()->getChildren().at(0).get(), read->getBoneFrames()->getFrame(0));
    ASSERT_NE(read->getSkinData(), nullptr);
    EXPECT_EQ(read->getSkinData()->getBoneCount(), 2);
    // The palette is computed as the skin is read, from the world
    // transforms the frames have then: none updated yet, so the identity.
    ASSERT_EQ(read->getPalette().size(), 2u);
    Transform skinToBone = scene::makeTranslation(0, 0, 2);
    skinToBone.mScale[0] = 2.0f;
    EXPECT_EQ(read->getPalette()[0], skinToBone);
    EXPECT_FALSE(read->isPaletteDirty());
    // The transforms read from the stream become world transforms here. Computing the palette
    // again then yields the same entry as in the original rig.
    read->getRootParent()->update(0.0f, false);
    read->computePalette();
    EXPECT_EQ(read->getPalette()[0], kBoneZero);

    // The root that was read has a name by now, so the original gets the same one; otherwise the
    // two outputs would differ in that string. This is also why the comparison writes the rig
    // again instead of using the first bytes.
    rig.root->setName("__rootParent__");
    EXPECT_EQ(writeShared(*read), writeShared(*rig.skin));
}

// The three null records stand for the missing parts. The skin must still read, keep its mode and
// flag, and report an empty palette.
TEST(SkinTest, ASkinWithoutFramesOrSkinDataReadsAndHasNoPalette) {
    for (const core::FormatVersion format :
         {core::kFormatVersion1000, core::kFormatVersion1001, core::kFormatVersion1002}) {
        for (const bool swap : {false, true}) {
            SCOPED_TRACE(::testing::Message() << int(format.mBytes[3]) << swap);
            const bool legacy = format == core::kFormatVersion1000;
            Fields body(swap);
            if (bodyHasSUID(format)) {
                body.suid(2);
            }
            // The value 2 is the mode expected back as SKIN_NORMALS, and the byte 1 is the flag.
            body.objectPart("Skin", legacy).raw32(2).byte(1);
            body.add(nullRecord(swap, format)).add(nullRecord(swap, format)).add(nullRecord(swap, format));
            const ::core::SmartPtr<core::Object> object = readTop(record(swap, format, "Skin", 2, body), format);
            auto* skin = dynamic_cast<Skin*>(object.get());
            ASSERT_NE(skin, nullptr);
            EXPECT_EQ(skin->getSkinningMode(), Skin::SKIN_NORMALS);
            EXPECT_EQ(skin->getFlag(), 1);
            EXPECT_TRUE(skin->getPalette().empty());
            // The expected record is built on the spot in kFormatVersion1002, with a SUID in the
            // body and the current object part, whatever format was read.
            EXPECT_EQ(written(*skin, swap), record(swap, core::kFormatVersion1002, "Skin", 2, [&] {
                                                  Fields current(swap);
                                                  current.suid(2).objectPart("Skin", false).raw32(2).byte(1);
                                                  for (int i = 0; i < 3; ++i) {
                                                      current.add(nullRecord(swap, core::kFormatVersion1002));
                                                  }
                                                  return current;
                                              }())
                                                  .bytes()
                                                  .vec());
        }
    }
}

} // namespace
} // namespace norvo::test
