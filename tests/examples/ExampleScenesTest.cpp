// The example scenes of examples/: the writer gives the committed files byte
// for byte, and the engine reads them back into the scenes they were built
// as, with their textures found through the PNG resolver.

#include "renderer/LogCapture.h"
#include "support/TempDir.h"

#include "core/Layout.h"
#include "examples/scenes/ExampleScenes.h"
#include "geometry/MeshData.h"
#include "geometry/TriangleMeshData.h"
#include "model/BoneFrames.h"
#include "model/Mesh.h"
#include "model/Skin.h"
#include "model/SkinData.h"
#include "object/FileStream.h"
#include "object/Serializer.h"
#include "os/Images.h"
#include "scene/Camera.h"
#include "scene/FX.h"
#include "scene/Node.h"
#include "scene/properties/MaterialProperty.h"
#include "scene/properties/TextureProperty.h"
#include "shading/StandardMaterial.h"
#include "texture/BitMap.h"
#include "texture/PixelFormat.h"
#include "texture/PngTextureResolver.h"
#include "texture/Stage.h"
#include "texture/Texture.h"
#include "texture/TexturePool.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using ::core::SmartPtr;
using norvo::scene::Frame;
using norvo::scene::Node;
namespace examples = norvo::examples;
namespace geometry = norvo::geometry;
namespace properties = norvo::scene::properties;

// Two groups of tests share this folder as their reference. The plain tests run the writer into a
// temporary folder and compare its output with the committed files, then check sample pixels of
// the committed textures. The fixture tests go the other way: SetUp registers a PNG resolver with
// the process-wide texture pool, read() loads a committed scene and updates it, and the test
// inspects the resulting tree. TearDown undoes the pool changes, so no texture instance or
// resolver carries over to the next test.
const fs::path kCommitted = NORVO_EXAMPLES_DIR;

// Binary mode matters on Windows, where text mode would translate line endings and hide byte
// differences. A file that can't be opened gives an empty vector, not an error, so a caller has to
// tell that case apart itself.
std::vector<char> bytesOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A fresh folder below the system's temporary folder, removed afterwards.
class TempFolder : public norvo::test::TempDir {
public:
    TempFolder() : TempDir("examples") {}
};

// Also pins the list the writer returns: three scenes and then four textures, as paths below the
// folder it was given. A new example file has to be added to the expected list at the matching
// position.
TEST(ExampleScenesTest, TheWriterGivesTheCommittedFilesByteForByte) {
    TempFolder folder;
    const std::vector<fs::path> written = examples::writeExampleScenes(folder.path());

    const std::vector<std::string> expected = {"cube.norvo",           "arm.norvo",        "lights.norvo",
                                               "textures/checker.png", "textures/tile.png", "textures/reflection.png",
                                               "textures/mask.png"};
    // Stops the test here on a different count, since the loop indexes both lists with the same i.
    ASSERT_EQ(written.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(written[i], folder.path() / fs::path(expected[i]));
        const fs::path committed = kCommitted / fs::path(expected[i]);
        ASSERT_TRUE(fs::is_regular_file(committed)) << committed.string();
        const std::vector<char> mine = bytesOf(written[i]);
        // bytesOf gives an empty vector for an unreadable file, so without this check two
        // unreadable files would compare as equal.
        ASSERT_FALSE(mine.empty()) << expected[i];
        if (written[i].extension() == ".png") {
            // The same pixels on every system; the same bytes only from the
            // same encoder (libpng writes the committed ones, the Windows
            // build encodes through WIC).
            norvo::os::Image fromWriter;
            norvo::os::Image fromCommitted;
            std::string error;
            ASSERT_TRUE(norvo::os::Images::instance().readPng(written[i].string(), fromWriter, error)) << error;
            ASSERT_TRUE(norvo::os::Images::instance().readPng(committed.string(), fromCommitted, error)) << error;
            EXPECT_EQ(fromWriter.mWidth, fromCommitted.mWidth) << expected[i];
            EXPECT_EQ(fromWriter.mHeight, fromCommitted.mHeight) << expected[i];
            EXPECT_EQ(fromWriter.mChannels, fromCommitted.mChannels) << expected[i];
            // Comparing inside EXPECT_TRUE keeps the elements of two large vectors out of the
            // failure message; checker.png alone has 64 * 64 * 3 = 12288 of them.
            EXPECT_TRUE(fromWriter.mPixels == fromCommitted.mPixels) << expected[i] << ": pixels differ";
#ifndef _WIN32
            EXPECT_TRUE(mine == bytesOf(committed)) << expected[i] << ": bytes differ";
#endif
        } else {
            // The scene files go through no image encoder, so they must match byte for byte on
            // every system, Windows included.
            EXPECT_TRUE(mine == bytesOf(committed)) << expected[i] << ": bytes differ";
        }
    }
}

// Checks the committed textures by themselves, without the pool or a scene, so that wrong pixels
// in a file can be told from a fault in loading it through the engine.
TEST(ExampleScenesTest, TheTextureFilesHoldTheImagesTheScenesName) {
    struct Case {
        const char* name;
        std::int32_t width;
        std::int32_t height;
        std::int32_t channels;
        // The top-left pixel and one more, top row first.
        std::array<std::uint8_t, 4> topLeft;
        // Column and row of the second sample, counted from the image's top left. It lies in a
        // part of the picture with another colour than the corner, so a file filled with one
        // colour fails.
        std::int32_t x;
        std::int32_t y;
        std::array<std::uint8_t, 4> other;
    };
    // The fourth number is alpha only for mask.png. For the three-channel files it is 0 because
    // pixelAt leaves the missing channel at its initial zero, not because the pixel is
    // transparent.
    const Case cases[] = {
        {"checker.png", 64, 64, 3, {40, 80, 200, 0}, 20, 4, {245, 235, 210, 0}},
        {"tile.png", 32, 32, 3, {60, 64, 60, 0}, 5, 5, {130, 150, 140, 0}},
        {"reflection.png", 32, 32, 3, {40, 90, 240, 0}, 3, 25, {70, 60, 50, 0}},
        {"mask.png", 32, 32, 4, {255, 255, 255, 255}, 0, 9, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        norvo::os::Image image;
        std::string error;
        const fs::path path = kCommitted / examples::kTextureFolder / c.name;
        ASSERT_TRUE(norvo::os::Images::instance().readPng(path.string(), image, error)) << error;
        // Width, height and channels must be settled before pixelAt runs, because it computes its
        // offset from the expected values and reads mPixels without a bounds check.
        ASSERT_EQ(image.mWidth, c.width) << c.name;
        ASSERT_EQ(image.mHeight, c.height) << c.name;
        ASSERT_EQ(image.mChannels, c.channels) << c.name;
        const auto pixelAt = [&](std::int32_t x, std::int32_t y) {
            std::array<std::uint8_t, 4> rgba{};
            // Rows are packed without padding, so the offset is (y * width + x) * channels. For
            // checker.png at (20, 4) that is (4 * 64 + 20) * 3 = 828, and for mask.png at (0, 9)
            // it is (9 * 32 + 0) * 4 = 1152.
            const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(c.width) +
                                    static_cast<std::size_t>(x)) *
                                   static_cast<std::size_t>(c.channels);
            for (std::int32_t i = 0; i < c.channels; ++i) {
                rgba[static_cast<std::size_t>(i)] = image.mPixels[at + static_cast<std::size_t>(i)];
            }
            return rgba;
        };
        EXPECT_EQ(pixelAt(0, 0), c.topLeft) << c.name;
        EXPECT_EQ(pixelAt(c.x, c.y), c.other) << c.name;
    }
}

// Reads the committed scenes through a serializer of every registered
// class, with the committed textures folder behind a PNG resolver; checks
// that reading says nothing at warning level or above.
class ExampleSceneReadTest : public ::testing::Test {
protected:
    // The resolver has to be registered before read() runs, since the scene files give their
    // textures by name and the pool needs somewhere to find them.
    void SetUp() override {
        mResolver = SmartPtr<norvo::texture::PngTextureResolver>(
            new norvo::texture::PngTextureResolver({(kCommitted / examples::kTextureFolder).string()}));
        norvo::texture::TexturePool::getInstance()->addResolver(mResolver.get());
    }
    // The pool is one instance for the whole process, so whatever stays in it would be seen by
    // later tests. The same pointer that SetUp added is removed before the member lets go of it.
    // The lock is then held to the end of the method, so that the removals by name happen as one
    // step.
    void TearDown() override {
        norvo::texture::TexturePool& pool = *norvo::texture::TexturePool::getInstance();
        pool.removeResolver(mResolver.get());
        // Each test reads its own instances of the textures.
        std::lock_guard<::core::CriticalSection> lock(pool.getLock());
        for (const char* name : {examples::kCheckerTexture, examples::kTileTexture, examples::kReflectionTexture,
                                 examples::kMaskTexture}) {
            pool.remove(name);
        }
    }

    // meshes: how many meshes with a material the file holds; without a
    // material manager each says so once, and nothing else is a warning.
    SmartPtr<Node> read(const char* fileName, std::size_t meshes) {
        // The capture has to exist before the serializer and the file do, so that it sees what is
        // logged from the first step of reading.
        norvo::testing::LogCapture log;
        SmartPtr<norvo::core::Serializer> serializer = norvo::core::Serializer::withRegisteredFactories();
        norvo::stream::FileStream file(kCommitted / fileName, norvo::stream::FileStream::Mode::READ);
        SmartPtr<Node> root(norvo::core::readObjectAs<Node>(*serializer, file));
        // The scene must use up the whole file; bytes left over mean that the reader and the
        // writer disagree about the format even if a node came back.
        EXPECT_EQ(file.available(), 0) << fileName;
        std::vector<std::string> warnings;
        for (const auto& line : log.lines()) {
            if (line.level >= ::logging::LEVEL_WARNING) {
                warnings.push_back(line.message);
            }
        }
        // Compares the whole list, so one extra warning, a missing one or a changed text fails.
        // With meshes = 2, as for lights.norvo, exactly two copies of the message are expected.
        // The lines were collected before the updates below, so a warning logged by those isn't
        // counted.
        EXPECT_EQ(warnings,
                  std::vector<std::string>(meshes, "No MaterialManager exists yet. Trying direct deserialization!"))
            << fileName;
        // The tests ask for world transforms, effective properties and inherited effects, so the
        // tree is brought up to date before it is handed out. A null root skips this and is
        // returned as it is; callers check it with ASSERT_TRUE.
        if (root) {
            root->update(0.0f, false);
            root->updateProperties();
            root->updateEffects();
        }
        return root;
    }

    // The root's children by name, in order.
    static std::vector<std::string> childNames(const Node& node) {
        std::vector<std::string> names;
        for (const auto& child : node.getChildren()) {
            names.push_back(child->getName());
        }
        return names;
    }

    // Looks among the direct children only. The first one with the name decides: if it isn't a T
    // the result is null, and a later child of the same name isn't tried. The pointer is borrowed
    // from the node, so the root must outlive it.
    template <typename T>
    static T* child(const Node& node, const std::string& name) {
        for (const auto& frame : node.getChildren()) {
            if (frame->getName() == name) {
                return dynamic_cast<T*>(frame.get());
            }
        }
        return nullptr;
    }

    // Looks at the properties set on the frame itself, not the inherited ones, so a texture that
    // came from a parent wouldn't satisfy the tests. The result is null when there is no such
    // property.
    static const properties::TextureProperty* ownTextures(const Frame& frame) {
        return dynamic_cast<const properties::TextureProperty*>(
            frame.getOwnProperties().getProperty(norvo::scene::Property::KIND_TEXTURE));
    }

    // The stage itself must exist, since it is used unchecked. A stage without a texture gives
    // "(none)", which lets a test compare empty and filled stages in one list.
    static std::string stageTexture(const properties::TextureProperty& textures, std::int32_t stage) {
        const norvo::texture::Texture* texture = textures.getStage(stage)->getTexture();
        return texture == nullptr ? std::string("(none)") : texture->getName();
    }

    // The scene's meshes lit by exactly these lights, inherited from the root.
    static void expectLitBy(const Node& root, const std::vector<const norvo::scene::FX*>& lights) {
        // Two conditions per light: the root is a target, and it is the only one. A light attached
        // to a single mesh instead would fail the first. A null light ends only this helper, not
        // the test that called it.
        for (const norvo::scene::FX* light : lights) {
            ASSERT_NE(light, nullptr);
            EXPECT_TRUE(light->isTarget(root)) << light->getName();
            EXPECT_EQ(light->getTargets().size(), 1u) << light->getName();
        }
    }

    SmartPtr<norvo::texture::PngTextureResolver> mResolver;
};

TEST_F(ExampleSceneReadTest, TheCubeIsALitTexturedMeshSeenByItsCamera) {
    SmartPtr<Node> root = read("cube.norvo", 1);
    ASSERT_TRUE(root);
    EXPECT_EQ(root->getName(), "cube.scene");
    EXPECT_EQ(childNames(*root), (std::vector<std::string>{"cube.camera", "cube.sun", "cube"}));

    auto* camera = child<norvo::scene::Camera>(*root, "cube.camera");
    ASSERT_NE(camera, nullptr);
    EXPECT_FLOAT_EQ(camera->getFieldOfView(), 30.0f);
    EXPECT_FLOAT_EQ(camera->getNear(), 1.0f);
    EXPECT_FLOAT_EQ(camera->getFar(), 100.0f);
    EXPECT_EQ(camera->getWorldTransform().mMatrix[3][2], 8.0f);

    auto* sun = child<norvo::scene::FX>(*root, "cube.sun");
    ASSERT_NE(sun, nullptr);
    EXPECT_EQ(sun->getKind(), norvo::scene::Effect::KIND_DIRECTIONAL);
    expectLitBy(*root, {sun});

    auto* cube = child<norvo::scene::Mesh>(*root, "cube");
    ASSERT_NE(cube, nullptr);
    ASSERT_NE(dynamic_cast<geometry::TriangleMeshData*>(cube->getMeshData()), nullptr);
    const geometry::MeshData& data = *cube->getMeshData();
    // A cube drawn with 4 vertices for each of its 6 faces has 24, which lets the faces meeting at
    // a corner keep their own normals and texture coordinates. Two triangles per face give 6 * 2 *
    // 3 = 36 indices.
    EXPECT_EQ(data.getVertexCount(), 24);
    EXPECT_EQ(data.getIndexCount(), 36);
    // Equality rather than a test of single bits, so an additional attribute in the file fails
    // too.
    EXPECT_EQ(data.getMask(), (1u << geometry::POSITION) | (1u << geometry::NORMAL) | (1u << geometry::TEXCOORD0) |
                                  (1u << geometry::INDEX));
    EXPECT_EQ(data.getAttribute(geometry::TEXCOORD0).getLength(), 24);
    EXPECT_EQ(cube->getIndexCount(), 36);
    EXPECT_TRUE(cube->isIndexRangeValid());
    ASSERT_NE(dynamic_cast<norvo::renderer::StandardMaterial*>(cube->getMaterial()), nullptr);
    // The corner (1, 1, 1) turned 30 degrees about y, then 20 about x.
    const std::array<float, 3> corner = norvo::scene::transformPoint(cube->getWorldTransform(), {1, 1, 1});
    EXPECT_NEAR(corner[0], 1.3660254f, 1e-6f);
    EXPECT_NEAR(corner[1], 0.9396926f - 0.3660254f * 0.34202015f, 1e-6f);
    EXPECT_NEAR(corner[2], 0.9396926f * 0.3660254f + 0.34202015f, 1e-6f);

    const properties::TextureProperty* textures = ownTextures(*cube);
    ASSERT_NE(textures, nullptr);
    EXPECT_EQ(stageTexture(*textures, 0), "checker.png");
    // The file's pixels, bottom image row first: the blue cell of the
    // image's top left is at the end of the bitmap.
    const norvo::texture::Texture* checker = textures->getStage(0)->getTexture();
    EXPECT_TRUE(norvo::texture::TexturePool::isResolved(checker));
    ASSERT_NE(checker->getFirstBitMap(), nullptr);
    const norvo::texture::BitMap& pixels = *checker->getFirstBitMap();
    EXPECT_EQ(pixels.getFormat(), norvo::texture::BF_RGB);
    ASSERT_EQ(pixels.getDataSize(), 64u * 64u * 3u);
    // Start of the last of 64 rows: 63 * 64 * 3 = 12096 of 12288 bytes. The size check above keeps
    // this inside the data. If the rows were stored top first, the two colours compared below
    // would change places.
    const std::uint8_t* top = pixels.getData() + 63 * 64 * 3;
    EXPECT_EQ((std::array<int, 3>{top[0], top[1], top[2]}), (std::array<int, 3>{40, 80, 200}));
    EXPECT_EQ((std::array<int, 3>{pixels.getData()[0], pixels.getData()[1], pixels.getData()[2]}),
              (std::array<int, 3>{245, 235, 210}));

    // Asks for the effective properties, so the colours count whether they were set on the mesh or
    // on a parent.
    const auto* colours = dynamic_cast<const properties::MaterialProperty*>(
        cube->getEffectiveProperties().getProperty(norvo::scene::Property::KIND_MATERIAL));
    ASSERT_NE(colours, nullptr);
    EXPECT_EQ(colours->mSpecular[0], 0.0f);
    EXPECT_EQ(colours->mAmbient[0], 0.25f);
}

// Follows the skin from the file to its result: the bones point at the scene's own nodes, the
// vertices are split between them, and the palette computed from both moves points to where a 45
// degree bend puts them.
TEST_F(ExampleSceneReadTest, TheArmBendsAtItsSecondBone) {
    SmartPtr<Node> root = read("arm.norvo", 1);
    ASSERT_TRUE(root);
    EXPECT_EQ(childNames(*root), (std::vector<std::string>{"arm.camera", "arm.sun", "arm.shoulder", "arm.mesh"}));
    expectLitBy(*root, {child<norvo::scene::FX>(*root, "arm.sun")});

    auto* shoulder = child<Node>(*root, "arm.shoulder");
    ASSERT_NE(shoulder, nullptr);
    ASSERT_EQ(shoulder->getChildren().size(), 1u);
    Frame* elbow = shoulder->getChildren()[0].get();
    EXPECT_EQ(elbow->getName(), "arm.elbow");
    EXPECT_NE(elbow->asNode(), nullptr);

    auto* mesh = child<norvo::scene::Mesh>(*root, "arm.mesh");
    ASSERT_NE(mesh, nullptr);
    geometry::Skin* skin = mesh->getSkin();
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->getSkinningMode(), geometry::Skin::SKIN_NORMALS);
    EXPECT_EQ(skin->getRootParent(), root.get());
    ASSERT_NE(skin->getBoneFrames(), nullptr);
    ASSERT_EQ(skin->getBoneFrames()->getCount(), 2);
    // The bones are the scene's own nodes, not copies.
    EXPECT_EQ(skin->getBoneFrames()->getFrame(0), shoulder);
    EXPECT_EQ(skin->getBoneFrames()->getFrame(1), elbow);
    EXPECT_EQ(mesh->getMajorBone(), shoulder);
    EXPECT_TRUE(mesh->getMeshData()->isSkinned());

    const geometry::SkinData* skinData = skin->getSkinData();
    ASSERT_NE(skinData, nullptr);
    ASSERT_EQ(skinData->getBoneCount(), 2);
    EXPECT_EQ(skinData->getBone(0).getVertexCount(), 24);
    EXPECT_EQ(skinData->getBone(1).getVertexCount(), 24);
    // Bone 0 has the first 24 vertices and bone 1 the next 24, so bone 1's list starts at vertex
    // 24.
    EXPECT_EQ(skinData->getBone(1).mVertexData.front().mIndex, 24);
    const geometry::VertexAttribute& boneIndices = skinData->getBoneIndices();
    ASSERT_EQ(boneIndices.getLength(), 48);
    const std::uint8_t* boneIndexBytes = boneIndices.getHostData();
    ASSERT_NE(boneIndexBytes, nullptr);
    // One byte per vertex holds its bone. Elements 23 and 24 are the two sides of the border
    // between the bones, where a split shifted by one would show.
    EXPECT_EQ(boneIndexBytes[23], 0);
    EXPECT_EQ(boneIndexBytes[24], 1);
    const geometry::SkinPartitionList* partitions = skinData->findPartitionList(0);
    ASSERT_NE(partitions, nullptr);
    ASSERT_EQ(partitions->getPartitions().size(), 1u);
    const geometry::SkinPartition& partition = *partitions->getPartitions()[0];
    EXPECT_EQ(partition.getBoneIndexList().values(), (std::vector<std::int32_t>{0, 1}));
    EXPECT_EQ(partition.getTriangleIndexStart(), 0);
    // The same triangles counted in two ways: 72 indices here, and 72 / 3 = 24 entries in the
    // triangle list below.
    EXPECT_EQ(partition.getTriangleIndexCount(), 72);
    EXPECT_EQ(partition.getTriangleIndexList().values().size(), 24u);

    // The palette: the upper arm stays, the forearm turns 45 degrees about
    // the elbow at (4, 0, 0), so the hand at (8, 0, 0) rises to
    // (4 + 2 sqrt 2, 2 sqrt 2, 0).
    skin->allocatePalette();
    ASSERT_EQ(skin->getPalette().size(), 2u);
    const std::array<float, 3> wrist = norvo::scene::transformPoint(skin->getPalette()[0], {4, 0.5f, 0});
    EXPECT_EQ(wrist, (std::array<float, 3>{4, 0.5f, 0}));
    const std::array<float, 3> hand = norvo::scene::transformPoint(skin->getPalette()[1], {8, 0, 0});
    EXPECT_NEAR(hand[0], 6.8284271f, 1e-5f);
    EXPECT_NEAR(hand[1], 2.8284271f, 1e-5f);
    EXPECT_NEAR(hand[2], 0.0f, 1e-6f);
    // The elbow is the point the forearm turns about, so it must stay where it is. A turn about
    // the origin would carry it to about (2.83, 2.83, 0) instead, which tells a wrong pivot from a
    // wrong angle.
    const std::array<float, 3> joint = norvo::scene::transformPoint(skin->getPalette()[1], {4, 0, 0});
    EXPECT_NEAR(joint[0], 4.0f, 1e-6f);
    EXPECT_NEAR(joint[1], 0.0f, 1e-6f);

    const properties::TextureProperty* textures = ownTextures(*mesh);
    ASSERT_NE(textures, nullptr);
    EXPECT_EQ(stageTexture(*textures, 0), "tile.png");
    EXPECT_TRUE(norvo::texture::TexturePool::isResolved(textures->getStage(0)->getTexture()));
}

TEST_F(ExampleSceneReadTest, TheBlockHasAReflectionAndAMaskUnderTwoLights) {
    SmartPtr<Node> root = read("lights.norvo", 2);
    ASSERT_TRUE(root);
    EXPECT_EQ(childNames(*root), (std::vector<std::string>{"lights.camera", "lights.sun", "lights.lamp",
                                                           "lights.floor", "lights.block"}));
    auto* sun = child<norvo::scene::FX>(*root, "lights.sun");
    auto* lamp = child<norvo::scene::FX>(*root, "lights.lamp");
    expectLitBy(*root, {sun, lamp});
    ASSERT_NE(lamp, nullptr);
    EXPECT_EQ(sun->getKind(), norvo::scene::Effect::KIND_DIRECTIONAL);
    EXPECT_EQ(lamp->getKind(), norvo::scene::Effect::KIND_POINT);
    // Row 3 of the matrix holds the translation, with x in column 0 and y in column 1, so the lamp
    // is at x = -3 and y = 3.
    EXPECT_EQ(lamp->getWorldTransform().mMatrix[3][0], -3.0f);
    EXPECT_EQ(lamp->getWorldTransform().mMatrix[3][1], 3.0f);

    auto* block = child<norvo::scene::Mesh>(*root, "lights.block");
    auto* floorMesh = child<norvo::scene::Mesh>(*root, "lights.floor");
    ASSERT_NE(block, nullptr);
    ASSERT_NE(floorMesh, nullptr);
    // Both meshes inherit both lights from the root.
    for (const norvo::scene::Mesh* mesh : {block, floorMesh}) {
        // expectLitBy looks at the lights' targets; this looks from the other end, at what reached
        // each mesh after updateEffects.
        EXPECT_EQ(mesh->getInheritedEffects().size(), 2u) << mesh->getName();
        ASSERT_NE(dynamic_cast<norvo::renderer::StandardMaterial*>(mesh->getMaterial()), nullptr);
    }

    const properties::TextureProperty* blockTextures = ownTextures(*block);
    ASSERT_NE(blockTextures, nullptr);
    // Stage 1 comes last as the one expected to be empty, which shows that the textures sit on
    // stages 0, 4 and 6 and weren't packed together.
    const std::vector<std::string> stages = {stageTexture(*blockTextures, 0), stageTexture(*blockTextures, 4),
                                             stageTexture(*blockTextures, 6), stageTexture(*blockTextures, 1)};
    EXPECT_EQ(stages, (std::vector<std::string>{"checker.png", "reflection.png", "mask.png", "(none)"}));
    for (std::int32_t stage : {0, 4, 6}) {
        EXPECT_TRUE(norvo::texture::TexturePool::isResolved(blockTextures->getStage(stage)->getTexture()))
            << "stage " << stage;
    }
    // The mask needs its alpha channel to survive loading; mask.png has four channels, the other
    // textures three.
    EXPECT_EQ(blockTextures->getStage(6)->getTexture()->getFormat(), norvo::texture::BF_RGBA);

    const properties::TextureProperty* floorTextures = ownTextures(*floorMesh);
    ASSERT_NE(floorTextures, nullptr);
    EXPECT_EQ(stageTexture(*floorTextures, 0), "tile.png");
    EXPECT_EQ(stageTexture(*floorTextures, 4), "(none)");
    // The tile repeats four times across the floor.
    const geometry::VertexAttribute& uv = floorMesh->getMeshData()->getAttribute(geometry::TEXCOORD0);
    ASSERT_EQ(uv.getLength(), 4);
    float third[2] = {0, 0};
    // The host data is plain bytes, so the two floats are copied out rather than read through a
    // cast pointer. Stepping by the stride finds the third vertex even if other attributes lie
    // between the coordinates. Its (4, 4) is the corner where the tile has repeated four times
    // both ways.
    std::memcpy(third, uv.getHostData() + 2 * uv.getStride(), sizeof third);
    EXPECT_EQ(third[0], 4.0f);
    EXPECT_EQ(third[1], 4.0f);
}

} // namespace
