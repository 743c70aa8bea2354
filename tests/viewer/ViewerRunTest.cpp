// norvo-view end to end on the display's OpenGL: a scene written with the
// engine's own writers, drawn into a PNG that is read back pixel by pixel;
// its report; and the files and names it refuses. Skipped without a display.

#include "geometry/AttributeValues.h"
#include "geometry/MeshData.h"
#include "geometry/TriangleMeshData.h"
#include "model/Mesh.h"
#include "object/FileStream.h"
#include "object/Serializer.h"
#include "os/Images.h"
#include "scene/Camera.h"
#include "scene/FX.h"
#include "scene/Node.h"
#include "scene/Transform.h"
#include "scene/properties/MaterialProperty.h"
#include "scene/properties/TextureProperty.h"
#include "shading/StandardMaterial.h"
#include "texture/Texture.h"
#include "support/TempDir.h"
#include "viewer/Viewer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using ::core::SmartPtr;
using norvo::geometry::VertexAttribute;
using norvo::renderer::Transform;
using norvo::scene::Mesh;
using Rgba = std::array<int, 4>;
namespace fs = std::filesystem;
namespace geometry = norvo::geometry;

// On Windows a display is taken for granted. Elsewhere an unset DISPLAY and an empty one count the
// same, and the null test must come first because the second test reads the string.
bool displayMissing() {
#if defined(_WIN32)
    return false;
#else
    const char* display = std::getenv("DISPLAY");
    return display == nullptr || *display == '\0';
#endif
}

using norvo::testing::setValues;

// What goes into the test scene.
struct SceneContents {
    // Also decides the colour: only a lit square gets the diffuse values, while an unlit one keeps
    // the property's own defaults.
    bool lit = true;
    // Names of the textures of stages 0 and up.
    std::vector<std::string> textures;
    // The square without a material: read, but never drawn.
    bool material = true;
    // A second camera after the first, looking away from the square.
    bool secondCamera = false;
    // A second square without a material, after the first.
    bool undrawnSquare = false;
};

// A node holding a camera at (0, 0, -10) looking along +z, a light shining
// along +z, and a 10 x 10 square at the origin facing the camera (both
// windings, so culling keeps one), diffuse (0.8, 0.4, 0.2) or unlit white.
void writeScene(const fs::path& path, const SceneContents& contents) {
    SmartPtr<norvo::scene::Node> root(new norvo::scene::Node("view.scene"));
    SmartPtr<norvo::scene::Camera> camera(new norvo::scene::Camera("view.camera"));
    // At distance 10 a vertical field of 90 degrees shows 10 units to each side of the middle, and
    // 13.33 horizontally at 4:3. The square reaches 5 units, so it fills half the height and 5 /
    // 13.33 = 3/8 of the width; the pixel positions in the tests rest on this.
    camera->setPerspective(90.0f, 4.0f / 3.0f, 1.0f, 100.0f);
    Transform placement;
    placement.mMatrix[3][2] = -10.0f;
    camera->setLocalTransform(placement);
    // The light keeps its default placement and so shines straight against the normals (0, 0, -1).
    // The diffuse colour then arrives at full strength: 0.8, 0.4 and 0.2 of 255 are 204, 102 and
    // 51.
    SmartPtr<norvo::scene::FX> light(new norvo::scene::FX("view.light", norvo::scene::Effect::KIND_DIRECTIONAL));

    SmartPtr<geometry::TriangleMeshData> data(new geometry::TriangleMeshData);
    setValues<float>(data->getAttribute(geometry::POSITION), 3, VertexAttribute::FORMAT_FLOAT32,
                     {-5, -5, 0, 5, -5, 0, 5, 5, 0, -5, 5, 0});
    setValues<float>(data->getAttribute(geometry::NORMAL), 3, VertexAttribute::FORMAT_FLOAT32,
                     {0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1});
    // The second coordinate is 1 at the upper edge of the square (y = 5), which is where the first
    // row of a texture file is expected to appear.
    setValues<float>(data->getAttribute(geometry::TEXCOORD0), 2, VertexAttribute::FORMAT_FLOAT32,
                     {0, 0, 1, 0, 1, 1, 0, 1});
    // Two triangles, then the same two with their corners in reverse order. That makes 12 indices
    // and so the 4 triangles of the report, although only two of them face the camera.
    setValues<std::uint16_t>(data->getAttribute(geometry::INDEX), 1, VertexAttribute::FORMAT_UINT16,
                             {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2});
    // Each attribute filled above needs its bit in the mask, so a new attribute has to be added
    // here as well.
    data->setMask((1u << geometry::POSITION) | (1u << geometry::NORMAL) | (1u << geometry::TEXCOORD0) |
                  (1u << geometry::INDEX));
    SmartPtr<Mesh> square(new Mesh("view.square"));
    square->setMeshData(data.get());
    square->setRangeValues({0, 12, 12, 0, 0});
    SmartPtr<norvo::renderer::Material> material(new norvo::renderer::StandardMaterial);
    // Only the material is left out when it is not wanted. The colour property below is set in
    // either case, so a square without a material differs in nothing else.
    if (contents.material) {
        square->setMaterial(material.get());
    }
    auto* colours = new norvo::scene::properties::MaterialProperty("view.square.material");
    colours->mLighting = contents.lit;
    const float diffuse[4] = {0.8f, 0.4f, 0.2f, 1.0f};
    if (contents.lit) {
        std::copy(diffuse, diffuse + 4, colours->mDiffuse);
    }
    // Without a specular part the lit pixels are the plain diffuse colour, which the tests compare
    // to within one step.
    std::fill(colours->mSpecular, colours->mSpecular + 3, 0.0f);
    square->setProperty(colours);
    if (!contents.textures.empty()) {
        auto* textures = new norvo::scene::properties::TextureProperty("view.square.textures");
        for (std::size_t i = 0; i < contents.textures.size(); ++i) {
            // Only the name goes into the scene. No image is loaded here; finding the file is left
            // to the viewer, which is what the texture tests examine.
            SmartPtr<norvo::texture::Texture> texture(new norvo::texture::Texture(contents.textures[i]));
            textures->getStage(static_cast<std::int32_t>(i))->setTexture(texture.get());
        }
        square->setProperty(textures);
    }
    // The camera is attached first, and the test for the default camera relies on that order. The
    // casts give the list a single element type, which the three different pointers do not have by
    // themselves.
    for (norvo::scene::Frame* frame : {static_cast<norvo::scene::Frame*>(camera.get()),
                                       static_cast<norvo::scene::Frame*>(light.get()),
                                       static_cast<norvo::scene::Frame*>(square.get())}) {
        // ASSERT_TRUE needs a function that returns void. A failure leaves writeScene() at once,
        // before the file is written, but does not stop the test that called it.
        ASSERT_TRUE(root->attachChild(frame));
    }
    if (contents.secondCamera) {
        SmartPtr<norvo::scene::Camera> away(new norvo::scene::Camera("away.camera"));
        away->setPerspective(90.0f, 4.0f / 3.0f, 1.0f, 100.0f);
        // From the same place as the first camera but towards z = -20, so the square at z = 0 lies
        // behind it.
        away->setLocalTransform(norvo::scene::makeLookAt({0, 0, -10}, {0, 0, -20}));
        ASSERT_TRUE(root->attachChild(away.get()));
    }
    if (contents.undrawnSquare) {
        // Shares the mesh data of the first square and lacks only the material, so it is found as
        // a mesh but gives no draw.
        SmartPtr<Mesh> bare(new Mesh("view.bare"));
        bare->setMeshData(data.get());
        bare->setRangeValues({0, 12, 12, 0, 0});
        ASSERT_TRUE(root->attachChild(bare.get()));
    }
    ASSERT_TRUE(light->addTarget(*square));

    SmartPtr<norvo::core::Serializer> serializer(new norvo::core::Serializer);
    // The stream is local and is gone when this function returns, before a caller runs the viewer
    // on the path.
    norvo::stream::FileStream file(path, norvo::stream::FileStream::Mode::WRITE);
    norvo::core::writeObject(*serializer, root.get(), file, true);
}

// Each test gets its own temporary folder and a pair of string streams that stand in for the
// console. A test writes a scene into the folder, passes the command line to run(), and then
// checks the status, the two texts and the PNG.
class ViewerRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (displayMissing()) {
            // The skip returns from SetUp() before the folder is made, and GoogleTest then leaves
            // out the test body but still calls TearDown(). The reset there must therefore work on
            // an empty optional, which it does.
            GTEST_SKIP() << "no display";
        }
        temp.emplace("view-test");
        folder = temp->path();
        fs::create_directories(folder / "textures");
    }
    void TearDown() override { temp.reset(); }

    // Both streams are emptied first, so out and err hold the text of the latest run only. Check
    // them before calling run() again.
    int run(const std::vector<std::string>& args) {
        out.str({});
        err.str({});
        return norvo::viewer::runViewer(args, out, err);
    }

    norvo::os::Image readImage(const fs::path& path) {
        norvo::os::Image image;
        std::string error;
        // ASSERT_TRUE cannot be used in a function that returns a value, so after a failed read
        // the test goes on with whatever image is there; the size checks and the bounds test in
        // pixel() deal with that.
        EXPECT_TRUE(norvo::os::Images::instance().readPng(path.string(), image, error)) << error;
        return image;
    }

    // The offset is (y * width + x) * channels, with row 0 at the top: in a 64 pixel wide image
    // with 4 channels, (32, 24) starts at (24 * 64 + 32) * 4 = 6272.
    static Rgba pixel(const norvo::os::Image& image, int x, int y) {
        const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.mWidth) +
                                static_cast<std::size_t>(x)) *
                               static_cast<std::size_t>(image.mChannels);
        // A position past the end gives -1 in each channel, a value no real pixel has, so the
        // comparison fails instead of reading beyond the data. An image without alpha counts as
        // opaque.
        if (image.mChannels < 3 || at + 2 >= image.mPixels.size()) {
            return {-1, -1, -1, -1};
        }
        return {image.mPixels[at], image.mPixels[at + 1], image.mPixels[at + 2],
                image.mChannels == 4 ? image.mPixels[at + 3] : 255};
    }

    // Optional so that the folder is created only once a display is known to exist.
    std::optional<norvo::test::TempDir> temp;
    fs::path folder;
    std::ostringstream out;
    std::ostringstream err;
};

TEST_F(ViewerRunTest, ALitSquareIsDrawnIntoAnUprightPngAndReported) {
    const fs::path scene = folder / "square.norvo";
    writeScene(scene, {});
    const fs::path image = folder / "square.png";
    ASSERT_EQ(run({scene.string(), "--out", image.string(), "--size", "64x48"}), norvo::viewer::kStatusOk)
        << err.str();
    // The whole text is compared, so the singular "mesh" and the line order are part of the check.
    // The triangles are those submitted, 12 / 3 = 4, including the two that culling removes.
    EXPECT_EQ(out.str(), "Drew 1 of 1 mesh (4 triangles) from camera 'view.camera' into " + image.string() +
                             " (64x48)\nTextures: 0 resolved, 0 unresolved\n");
    EXPECT_EQ(err.str(), "");

    const norvo::os::Image png = readImage(image);
    ASSERT_EQ(png.mWidth, 64);
    ASSERT_EQ(png.mHeight, 48);
    // The square covers the middle: half the height, 3/8 of the width.
    const Rgba lit{204, 102, 51, 255};
    const Rgba black{0, 0, 0, 255};
    // At 64x48 the square spans x 20 to 44 and y 12 to 36. Two of the points lie just inside
    // opposite corners, so a shifted or shrunken square would be noticed.
    for (const auto& [x, y] : {std::pair{32, 24}, std::pair{22, 14}, std::pair{41, 33}}) {
        const Rgba actual = pixel(png, x, y);
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_NEAR(actual[i], lit[i], 1) << x << "," << y;
        }
    }
    // Two corners of the image, then a point above the square and one beside it, all of which must
    // show the plain background.
    for (const auto& [x, y] : {std::pair{2, 2}, std::pair{61, 45}, std::pair{32, 3}, std::pair{5, 24}}) {
        EXPECT_EQ(pixel(png, x, y), black) << x << "," << y;
    }
}

TEST_F(ViewerRunTest, PngTexturesComeFromTheFoldersAndMissingOnesAreNamed) {
    // 4 x 4: two rows of blue at the top (the top row first in the file), two
    // of green below, so that filtering between neighbours keeps each colour.
    std::vector<std::uint8_t> texels;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            // Rows 0 and 1 are blue and rows 2 and 3 green, all opaque. Four texels of four bytes
            // make the 16 bytes of a row given to writePng() below.
            const std::uint8_t rgba[] = {0, static_cast<std::uint8_t>(row < 2 ? 0 : 255),
                                         static_cast<std::uint8_t>(row < 2 ? 255 : 0), 255};
            texels.insert(texels.end(), rgba, rgba + 4);
        }
    }
    std::string error;
    ASSERT_TRUE(norvo::os::Images::instance().writePng((folder / "textures" / "tile.png").string(),
                                                        {texels.data(), 4, 4, 16, 4}, error))
        << error;
    const fs::path scene = folder / "textured.norvo";
    // Unlit, so the white base colour lets the texture through unchanged and the pixels can be
    // compared exactly.
    writeScene(scene, {false, {"tile.png"}});
    const fs::path image = folder / "textured.png";
    ASSERT_EQ(run({scene.string(), "--out", image.string(), "--size", "64x48", "--textures",
                   (folder / "textures").string()}),
              norvo::viewer::kStatusOk)
        << err.str();
    EXPECT_NE(out.str().find("\nTextures: 1 resolved, 0 unresolved\n"), std::string::npos) << out.str();
    const norvo::os::Image png = readImage(image);
    // The image's top rows show the texture's top row.
    EXPECT_EQ(pixel(png, 32, 16), (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(pixel(png, 32, 31), (Rgba{0, 255, 0, 255}));

    const fs::path missing = folder / "missing.norvo";
    writeScene(missing, {false, {"absent.png"}});
    // A texture that is not found is no error: the run still succeeds and writes its image, and
    // only the report names the file.
    ASSERT_EQ(run({missing.string(), "--out", (folder / "missing.png").string(), "--size", "16x12", "--textures",
                   (folder / "textures").string()}),
              norvo::viewer::kStatusOk)
        << err.str();
    EXPECT_NE(out.str().find("\nTextures: 0 resolved, 1 unresolved ('absent.png')\n"), std::string::npos)
        << out.str();
}

TEST_F(ViewerRunTest, FilesItCannotReadAndUnknownCamerasFailWithAMessage) {
    const fs::path garbage = folder / "garbage.norvo";
    {
        // The inner block closes the file, so its bytes are on disk before the viewer opens it.
        std::ofstream file(garbage, std::ios::binary);
        file << "OCNT\x7f\x7f\x7f\x7f this is not a scene";
    }
    // The refused runs share this path, so the later checks that it does not exist cover the runs
    // before them too.
    const fs::path image = folder / "never.png";
    EXPECT_EQ(run({garbage.string(), "--out", image.string()}), norvo::viewer::kStatusUnreadableScene);
    // rfind() with position 0 tests for a prefix. The reason after the colon is left open, whereas
    // the two cases below have fixed texts.
    EXPECT_EQ(err.str().rfind("norvo-view: cannot read scene '" + garbage.string() + "': ", 0), 0u) << err.str();
    EXPECT_FALSE(fs::exists(image));

    const fs::path nowhere = folder / "nowhere.norvo";
    EXPECT_EQ(run({nowhere.string(), "--out", image.string()}), norvo::viewer::kStatusUnreadableScene);
    EXPECT_EQ(err.str(), "norvo-view: cannot read scene '" + nowhere.string() + "': no such file\n");
    // An existing path that is a folder gets a message of its own, with the same status as a path
    // that does not exist.
    EXPECT_EQ(run({folder.string(), "--out", image.string()}), norvo::viewer::kStatusUnreadableScene);
    EXPECT_EQ(err.str(), "norvo-view: cannot read scene '" + folder.string() + "': not a file\n");

    const fs::path scene = folder / "square.norvo";
    writeScene(scene, {});
    // The command line itself is well formed and the name can only be refused once the scene is
    // read, yet the status is the one for wrong usage.
    EXPECT_EQ(run({scene.string(), "--out", image.string(), "--camera", "side"}), norvo::viewer::kStatusUsage);
    EXPECT_EQ(err.str(), "norvo-view: the scene has no camera named 'side'\n");
    EXPECT_FALSE(fs::exists(image));

    // A parse problem is followed by the usage text, of which only the beginning is compared.
    EXPECT_EQ(run({scene.string()}), norvo::viewer::kStatusUsage);
    EXPECT_EQ(err.str().rfind("norvo-view: no --out IMAGE.png given\nusage: norvo-view SCENE", 0), 0u);

    // An image that cannot be written.
    EXPECT_EQ(run({scene.string(), "--out", (folder / "no" / "such" / "dir.png").string()}),
              norvo::viewer::kStatusNoImage);
    // The viewer does not create the folders on the way to the image. The scene is fine here, so
    // the failure has a status of its own.
    EXPECT_EQ(err.str().rfind("norvo-view: Unable to write PNG file '", 0), 0u) << err.str();
}

TEST_F(ViewerRunTest, ThePictureKeepsTheScenesProportionsAtAnyImageSize) {
    const fs::path scene = folder / "square.norvo";
    writeScene(scene, {});
    const fs::path image = folder / "wide.png";
    // The camera is made for 4:3; at 480x120 (4:1) the 10 x 10 square stays
    // square: half the height (60 pixels) and 60 of the 480 pixels wide.
    ASSERT_EQ(run({scene.string(), "--out", image.string(), "--size", "480x120"}), norvo::viewer::kStatusOk)
        << err.str();
    const norvo::os::Image png = readImage(image);
    ASSERT_EQ(png.mWidth, 480);
    ASSERT_EQ(png.mHeight, 120);
    const Rgba lit{204, 102, 51, 255};
    const Rgba black{0, 0, 0, 255};
    // The height decides the scale: 120 pixels for 20 units are 6 per unit, so the square covers x
    // 210 to 270 and y 30 to 90. These points lie up to three pixels inside its edges.
    for (const auto& [x, y] : {std::pair{240, 60}, std::pair{212, 60}, std::pair{267, 60}, std::pair{240, 32},
                               std::pair{240, 87}}) {
        const Rgba actual = pixel(png, x, y);
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_NEAR(actual[i], lit[i], 1) << x << "," << y;
        }
    }
    // Squashed to the 4:3 picture it would reach x 150 to 330.
    for (const auto& [x, y] : {std::pair{207, 60}, std::pair{273, 60}, std::pair{160, 60}, std::pair{320, 60},
                               std::pair{240, 27}, std::pair{240, 93}}) {
        // The nearest points are three pixels outside the edges. Those at x 160 and 320 would be
        // lit if the picture were stretched to the image's width.
        EXPECT_EQ(pixel(png, x, y), black) << x << "," << y;
    }
    // The same scene at 4:3 still fills 3/8 of the width, as before.
    ASSERT_EQ(run({scene.string(), "--out", image.string(), "--size", "64x48"}), norvo::viewer::kStatusOk);
    // The second run wrote to the same path, so this also shows that an existing image is
    // replaced. The left edge is at x = 20, between the two columns tested here.
    const norvo::os::Image narrow = readImage(image);
    EXPECT_NEAR(pixel(narrow, 21, 24)[0], 204, 1);
    EXPECT_EQ(pixel(narrow, 19, 24), black);
}

TEST_F(ViewerRunTest, AScenesWithNothingToDrawSaysSoAndWritesNoImage) {
    const fs::path image = folder / "nothing.png";
    const fs::path empty = folder / "empty.norvo";
    {
        // The block ends the life of the stream before the viewer reads the file, and the scene
        // holds just a camera, so there is no mesh to count.
        SmartPtr<norvo::scene::Node> root(new norvo::scene::Node("empty.scene"));
        SmartPtr<norvo::scene::Camera> camera(new norvo::scene::Camera("empty.camera"));
        ASSERT_TRUE(root->attachChild(camera.get()));
        SmartPtr<norvo::core::Serializer> serializer(new norvo::core::Serializer);
        norvo::stream::FileStream file(empty, norvo::stream::FileStream::Mode::WRITE);
        norvo::core::writeObject(*serializer, root.get(), file, true);
    }
    EXPECT_EQ(run({empty.string(), "--out", image.string()}), norvo::viewer::kStatusNothingDrawn);
    EXPECT_EQ(err.str(), "norvo-view: the scene '" + empty.string() + "' has no meshes to draw; no image written\n");
    // A run that draws nothing prints no report, only the message on the error stream.
    EXPECT_EQ(out.str(), "");
    EXPECT_FALSE(fs::exists(image));

    const fs::path bare = folder / "bare.norvo";
    // The third value leaves out the material. The mesh is then counted but not drawn, which gives
    // the same status as an empty scene with a different message.
    writeScene(bare, {true, {}, false});
    EXPECT_EQ(run({bare.string(), "--out", image.string()}), norvo::viewer::kStatusNothingDrawn);
    EXPECT_EQ(err.str(), "norvo-view: none of the scene's 1 mesh could be drawn (no material, no index data or a "
                         "failed draw); no image written\n");
    EXPECT_FALSE(fs::exists(image));
}

TEST_F(ViewerRunTest, TheFirstCameraOfTheFileIsTheDefaultAndMeshesWithoutADrawAreNotCounted) {
    const fs::path scene = folder / "two.norvo";
    SceneContents contents;
    contents.secondCamera = true;
    contents.undrawnSquare = true;
    writeScene(scene, contents);
    const fs::path image = folder / "two.png";
    ASSERT_EQ(run({scene.string(), "--out", image.string(), "--size", "64x48"}), norvo::viewer::kStatusOk)
        << err.str();
    // Two meshes, one without a material: drawn is the one that drew.
    EXPECT_EQ(out.str(), "Drew 1 of 2 meshes (4 triangles) from camera 'view.camera' into " + image.string() +
                             " (64x48)\nTextures: 0 resolved, 0 unresolved\n");
    // 204 is the red of the lit square, so the picture really was taken with the first camera and
    // not just reported that way.
    EXPECT_NEAR(pixel(readImage(image), 32, 24)[0], 204, 1);
    // The last camera looks away from the square.
    ASSERT_EQ(run({scene.string(), "--out", image.string(), "--size", "64x48", "--camera", "away.camera"}),
              norvo::viewer::kStatusOk);
    // The picture is black, yet the run succeeded: a mesh outside the view still counts as drawn,
    // and the status for nothing drawn is kept for scenes where no draw took place.
    EXPECT_EQ(pixel(readImage(image), 32, 24), (Rgba{0, 0, 0, 255}));
}

TEST_F(ViewerRunTest, WithoutTexturesFoldersTheScenesOwnFolderIsSearched) {
    // 4 x 4 texels of 4 bytes, all opaque white. The colour does not matter, since this test looks
    // only at the report.
    std::vector<std::uint8_t> texels(4 * 4 * 4, 255);
    std::string error;
    ASSERT_TRUE(
        norvo::os::Images::instance().writePng((folder / "beside.png").string(), {texels.data(), 4, 4, 16, 4}, error))
        << error;
    const fs::path scene = folder / "beside.norvo";
    writeScene(scene, {false, {"beside.png"}});
    // No --textures here, so the file can only be found because it lies next to the scene.
    ASSERT_EQ(run({scene.string(), "--out", (folder / "beside-view.png").string(), "--size", "16x12"}),
              norvo::viewer::kStatusOk)
        << err.str();
    EXPECT_NE(out.str().find("\nTextures: 1 resolved, 0 unresolved\n"), std::string::npos) << out.str();
    // A folder given replaces the scene's own. (Another name: the pool of
    // this process keeps the texture resolved above.)
    ASSERT_TRUE(norvo::os::Images::instance().writePng((folder / "elsewhere.png").string(),
                                                        {texels.data(), 4, 4, 16, 4}, error))
        << error;
    const fs::path other = folder / "elsewhere.norvo";
    writeScene(other, {false, {"elsewhere.png"}});
    // The image lies beside the scene while the folder given is the empty one below it. Were the
    // scene's own folder still searched, the texture would be resolved.
    ASSERT_EQ(run({other.string(), "--out", (folder / "beside-view.png").string(), "--size", "16x12", "--textures",
                   (folder / "textures").string()}),
              norvo::viewer::kStatusOk);
    EXPECT_NE(out.str().find("\nTextures: 0 resolved, 1 unresolved ('elsewhere.png')\n"), std::string::npos)
        << out.str();
}

} // namespace
