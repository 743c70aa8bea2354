// One frame through renderFrame on the recording OpenGL: the frames updated
// before anything is drawn, the skins' palettes recomputed, the frame timer
// ticked before the frame starts, then camera, clear, draws, read-back and
// the buffer swap, in that order.

#include "geometry/AttributeValues.h"
#include "FakeDevice.h"
#include "geometry/MeshData.h"
#include "model/BoneFrames.h"
#include "model/Mesh.h"
#include "model/RenderFrame.h"
#include "model/Skin.h"
#include "model/SkinData.h"
#include "renderer/GeometryData.h"
#include "renderer/RenderException.h"
#include "renderer/ShaderParameter.h"
#include "renderer/gl/GLRenderer.h"
#include "scene/Camera.h"
#include "scene/Node.h"
#include "shading/Material.h"
#include "shading/Shader.h"
#include "shading/SimpleMaterial.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using ::core::SmartPtr;
using norvo::geometry::MeshData;
using norvo::geometry::VertexAttribute;
using norvo::renderer::Material;
using norvo::renderer::Renderer;
using norvo::renderer::gl::GLRenderer;
using norvo::scene::Camera;
using norvo::scene::FrameRequest;
using norvo::scene::Mesh;
using norvo::scene::Node;
namespace geometry = norvo::geometry;
namespace scene = norvo::scene;

// The corners run counter-clockwise seen from +z, and the two index triples share the diagonal
// from corner 0 to corner 2, so four vertices give two triangles. The mask names exactly the two
// attributes filled here; one added later needs its bit too.
SmartPtr<MeshData> quadData() {
    SmartPtr<MeshData> data(new MeshData);
    norvo::testing::setValues<float>(data->getAttribute(geometry::POSITION), 3, VertexAttribute::FORMAT_FLOAT32,
                                     {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0});
    norvo::testing::setValues<std::uint16_t>(data->getAttribute(geometry::INDEX), 1,
                                             VertexAttribute::FORMAT_UINT16, {0, 1, 2, 0, 2, 3});
    data->setMask((1u << geometry::POSITION) | (1u << geometry::INDEX));
    return data;
}

// The data is shared rather than built here, so several meshes can hang on one quad. The material
// may be null, which the first test uses for a mesh that must not be drawn.
SmartPtr<Mesh> meshOf(const std::string& name, MeshData* data, Material* material) {
    SmartPtr<Mesh> mesh(new Mesh(name));
    mesh->setMeshData(data);
    // The sixes match the six indices of quadData; a quad with another index count needs other
    // range values, and the draw test looks for an element draw of 6.
    mesh->setRangeValues({0, 6, 6, 0, 0});
    mesh->setMaterial(material);
    return mesh;
}

// The renderer runs on the fake device and is held as a plain pointer to the singleton. TearDown
// shuts it down before the fixture's members are destroyed, so the device is still there for the
// calls that shutdown makes.
class RenderFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        GLRenderer::create({0, 1}, {}, device.windowing, device.driver);
        renderer = static_cast<GLRenderer*>(Renderer::getInstance());
        // Creation makes calls of its own. They are dropped from both logs because firstCall takes
        // the first match and swaps counts the whole log, so leftovers would shift the order or
        // the count.
        device.gl.clearCalls();
        device.driver.mCalls.clear();
    }
    void TearDown() override {
        // TearDown runs even after a failed SetUp, when there may be no renderer to shut down.
        if (Renderer::getInstance() != nullptr) {
            Renderer::getInstance()->shutdown();
        }
    }

    // Where the first call starting with prefix is in the log; the log's
    // size when there is none.
    std::size_t firstCall(const std::string& prefix) const {
        const auto& calls = device.gl.mCalls;
        // Searching backwards from position 0 can match nowhere but at the start of the line,
        // which makes rfind a prefix test.
        return static_cast<std::size_t>(
            std::find_if(calls.begin(), calls.end(), [&](const std::string& line) { return line.rfind(prefix, 0) == 0; }) -
            calls.begin());
    }
    // Swaps are logged by the driver, apart from the OpenGL calls, so their number can be checked
    // but not their place among those calls.
    std::size_t swaps() const {
        return static_cast<std::size_t>(std::count_if(device.driver.mCalls.begin(), device.driver.mCalls.end(),
                                                      [](const std::string& line) { return line.rfind("swapBuffers", 0) == 0; }));
    }

    norvo::testing::FakeDevice device;
    GLRenderer* renderer = nullptr;
};

TEST_F(RenderFrameTest, UpdatesTheFramesThenLoadsTheCameraClearsDrawsReadsBackAndPresentsInThatOrder) {
    SmartPtr<Node> root(new Node("root"));
    SmartPtr<MeshData> data = quadData();
    SmartPtr<Mesh> drawn = meshOf("drawn", data.get(), Material::sDefaultMaterial.get());
    // Under the root's shift of (0, 0, 1) this becomes (1, 2, 4) in world space, but not until the
    // frame updates its roots: nothing here calls update.
    drawn->setLocalTransform(scene::makeTranslation(1, 2, 3));
    SmartPtr<Mesh> noMaterial = meshOf("no material", data.get(), nullptr);
    SmartPtr<Camera> camera(new Camera("frame.camera"));
    camera->setLocalTransform(scene::makeLookAt({0, 0, 10}, {0, 0, 0}));
    root->attachChild(drawn.get());
    root->attachChild(noMaterial.get());
    root->attachChild(camera.get());
    root->setLocalTransform(scene::makeTranslation(0, 0, 1));

    FrameRequest request;
    request.mRoots = {root.get()};
    request.mCamera = camera.get();
    // The mesh without a material comes first, so passing over it must not end the loop. It shows
    // up neither among the drawn meshes nor among the failures.
    request.mMeshes = {noMaterial.get(), drawn.get()};
    request.mClearColor = {0.25f, 0.5f, 0.75f, 1.0f};
    request.mReadPixels = true;
    ASSERT_EQ(drawn->getGeometryData(), nullptr);
    const std::int32_t timeBefore = renderer->getFrameTimer().getCurrent();
    // The pause makes the timer's advance measurable: the reading is in milliseconds and must grow
    // by at least 20.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));

    const scene::FrameResult result = scene::renderFrame(*renderer, request);

    // Updated before drawing: the mesh drew with its world transform (the
    // renderer's copy of the world matrix it drew with).
    EXPECT_EQ(drawn->getWorldTransform(), scene::makeTranslation(1, 2, 4));
    const auto* world =
        norvo::renderer::GlobalParameters::instance().getAs<norvo::renderer::ShaderParameterMatrix4Ref>(6);
    ASSERT_NE(world, nullptr);
    // Matrices are row-vector, so the translation sits in the last four floats.
    EXPECT_EQ(std::vector<float>(world->getValueRef(), world->getValueRef() + 16),
              (std::vector<float>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 4, 1}));
    // The camera stands at z = 10 and the root adds 1.
    EXPECT_EQ(camera->getWorldTransform().mMatrix[3][2], 11.0f);
    EXPECT_EQ(result.mDrawn, (std::vector<Mesh*>{drawn.get()}));
    EXPECT_TRUE(result.mFailures.empty());
    // The geometry the draw made, as the renderer's interface, no cast.
    ASSERT_NE(drawn->getGeometryData(), nullptr);
    EXPECT_EQ(static_cast<norvo::core::Object*>(drawn->getGeometryData()), drawn->getRenderData());
    EXPECT_EQ(renderer->getFrameStatistics().mDrawCalls, 1u);
    EXPECT_EQ(renderer->getCamera(), camera.get());
    // The timer was ticked before beginFrame read it into the frame time.
    EXPECT_GE(renderer->getFrameTimer().getCurrent() - timeBefore, 20);
    const auto* frameTime =
        norvo::renderer::GlobalParameters::instance().getAs<norvo::renderer::ShaderParameterFloat>(
            norvo::renderer::PM_FRAME_TIME);
    ASSERT_NE(frameTime, nullptr);
    // Exact equality holds because both sides come from the same tick; a second tick during the
    // frame would make them differ.
    EXPECT_EQ(*frameTime->element(0), renderer->getFrameTimer().getCurrentSeconds());

    // Camera (the view into the model-view matrix), clear colour, clear,
    // draw, read-back.
    const std::size_t view = firstCall("glLoadMatrixf");
    const std::size_t clearColor = firstCall("glClearColor(0.25, 0.5, 0.75, 1)");
    // The open bracket keeps glClearColor from matching.
    const std::size_t clear = firstCall("glClear(");
    const std::size_t draw = firstCall("glDrawElements(GL_TRIANGLES, 6");
    const std::size_t read = firstCall("glReadPixels(0, 0, 800, 600, GL_RGBA, GL_UNSIGNED_BYTE");
    // A call that is missing yields the log's size. With the read-back known to be in the log, the
    // rising chain below proves that the other four are there as well.
    ASSERT_LT(read, device.gl.mCalls.size());
    EXPECT_LT(view, clearColor);
    EXPECT_LT(clearColor, clear);
    EXPECT_LT(clear, draw);
    EXPECT_LT(draw, read);
    EXPECT_EQ(device.gl.callsStartingWith("glDrawElements").size(), 1u);
    EXPECT_EQ(result.mImage.mWidth, 800u);
    EXPECT_EQ(result.mImage.mHeight, 600u);
    EXPECT_EQ(swaps(), 1u);
}

// A shader whose draw preparation fails, as a driver-side failure would.
class FailingShader : public norvo::renderer::Shader {
public:
    // Activation and deactivation do nothing, which leaves prepareDraw as the one step that fails.
    FailingShader() : Shader("failing.shader") { addPass(0); }
    void activate() override {}
    void deactivate() override {}
    void prepareDraw() override { throw norvo::renderer::RenderException("The test shader fails"); }
};

TEST_F(RenderFrameTest, OffScreenFramesDoNotPresentAndAMeshThatThrowsIsReportedAndSkipped) {
    SmartPtr<MeshData> data = quadData();
    SmartPtr<FailingShader> shader(new FailingShader);
    SmartPtr<Material> failing(new norvo::renderer::SimpleMaterial(shader.get()));
    SmartPtr<Mesh> first = meshOf("first", data.get(), failing.get());
    SmartPtr<Mesh> second = meshOf("second", data.get(), Material::sDefaultMaterial.get());
    FrameRequest request;
    request.mRoots = {first.get(), second.get()};
    // The failing mesh goes first, so the second one is drawn only if the frame carries on after
    // the exception.
    request.mMeshes = {first.get(), second.get()};
    request.mPresent = false;
    const scene::FrameResult result = scene::renderFrame(*renderer, request);
    EXPECT_EQ(result.mDrawn, (std::vector<Mesh*>{second.get()}));
    ASSERT_EQ(result.mFailures.size(), 1u);
    EXPECT_EQ(result.mFailures[0].mMesh, first.get());
    EXPECT_EQ(result.mFailures[0].mMessage, "The test shader fails");
    EXPECT_EQ(swaps(), 0u);
    EXPECT_TRUE(result.mImage.mPixels.empty());
    EXPECT_EQ(device.gl.callsStartingWith("glReadPixels").size(), 0u);
    // No camera asked for: the default camera.
    EXPECT_EQ(renderer->getCamera(), &Camera::getDefault());
}

TEST_F(RenderFrameTest, AFramesSkinsRecomputeTheirPalettesAfterTheBonesMoved) {
    SmartPtr<Node> root(new Node("root"));
    SmartPtr<scene::Frame> bone(new scene::Frame("bone"));
    root->attachChild(bone.get());
    root->update(0.0f, false);
    SmartPtr<geometry::BoneFrames> frames(new geometry::BoneFrames);
    frames->setCount(1);
    frames->setFrame(0, bone.get());
    SmartPtr<geometry::SkinData> skinData(new geometry::SkinData);
    skinData->setBoneCount(1);
    skinData->setMaxBonesPerPartition(1);
    SmartPtr<geometry::Skin> skin(new geometry::Skin);
    skin->setRootParent(root.get());
    skin->setBoneFrames(frames.get());
    skin->setSkinData(skinData.get());
    // As a skin read from a file: the palette made before the bone moved.
    skin->allocatePalette();
    // Clean at the start, so a flag left over from allocation cannot be what triggers the
    // recomputation.
    ASSERT_FALSE(skin->isPaletteDirty());
    ASSERT_EQ(skin->getPalette().size(), 1u);
    EXPECT_EQ(skin->getPalette()[0].mMatrix[3][0], 0.0f);

    SmartPtr<MeshData> data = quadData();
    SmartPtr<Mesh> mesh = meshOf("skinned", data.get(), Material::sDefaultMaterial.get());
    mesh->setSkin(skin.get());
    root->attachChild(mesh.get());
    // Moved after the palette was made and without an update, so the frame has to update the roots
    // first and the palette second; the other way round the entry would stay at 0 instead of 5.
    bone->setLocalTransform(scene::makeTranslation(5, 0, 0));

    FrameRequest request;
    request.mRoots = {root.get()};
    request.mMeshes = {mesh.get()};
    request.mPresent = false;
    scene::renderFrame(*renderer, request);
    EXPECT_EQ(skin->getPalette()[0].mMatrix[3][0], 5.0f);
    EXPECT_FALSE(skin->isPaletteDirty());
}

TEST_F(RenderFrameTest, ReadPixelsGivesTheViewportTopRowFirstTightlyPackedAndRestoresThePackAlignment) {
    device.gl.mFillReadPixels = true;
    // The viewport counts y from the top and OpenGL from the bottom: 600 - 0 - 2 = 598 is the
    // lowest row read.
    renderer->setViewport({3, 0, 4, 2, 2.0f, false});
    // Setting the viewport may log calls, and the count of four below covers readPixels alone.
    device.gl.clearCalls();
    const norvo::renderer::PixelImage image = renderer->readPixels();
    ASSERT_EQ(image.mWidth, 4u);
    ASSERT_EQ(image.mHeight, 2u);
    ASSERT_EQ(image.mPixels.size(), 32u);
    // The window is 600 high: the viewport's rows are 598 and 599 from the
    // bottom (x, y, 7, 255 as the fake fills them), the top one first.
    EXPECT_EQ(image.rgba(0, 0), (3u << 24) | (599u % 256 << 16) | 0x07FFu);
    // Column 3 of the image is window x = 3 + 3 = 6. Row 599 is stored in a byte as 599 - 512 =
    // 87, giving 0x065707FF.
    EXPECT_EQ(image.rgba(3, 0), (6u << 24) | (599u % 256 << 16) | 0x07FFu);
    // OpenGL delivers row 598 first, yet it must end up second: the rows are flipped after
    // reading.
    EXPECT_EQ(image.rgba(0, 1), (3u << 24) | (598u % 256 << 16) | 0x07FFu);
    ASSERT_EQ(device.gl.mCalls.size(), 4u);
    EXPECT_EQ(device.gl.mCalls[0], "glGetIntegerv(GL_PACK_ALIGNMENT)");
    EXPECT_EQ(device.gl.mCalls[1], "glPixelStorei(GL_PACK_ALIGNMENT, 1)");
    // Just the start is compared, since the buffer address that follows differs between runs.
    EXPECT_EQ(device.gl.mCalls[2].rfind("glReadPixels(3, 598, 4, 2, GL_RGBA, GL_UNSIGNED_BYTE, ", 0), 0u)
        << device.gl.mCalls[2];
    // 4 is OpenGL's initial pack alignment, the value the query at the start found.
    EXPECT_EQ(device.gl.mCalls[3], "glPixelStorei(GL_PACK_ALIGNMENT, 4)");
}

} // namespace
