// Drawing on the machine's real OpenGL (Mesa under Xvfb, opengl32 under
// Wine) into an off-screen frame buffer, read back pixel by pixel. Skips
// without a display or without frame-buffer objects. (Suites run in reverse
// file order on Windows, and no real renderer can be made after the
// capability probe's: the name sorts after GLRendererGLTest.cpp.)

#include "geometry/AttributeValues.h"
#include "PixelSquare.h"
#include "RealRendererTest.h"
#include "TwoBoneSkin.h"
#include "geometry/MeshData.h"
#include "model/Mesh.h"
#include "renderer/gl/GLGeometryData.h"
#include "scene/FX.h"
#include "scene/properties/MaterialProperty.h"
#include "scene/properties/TextureProperty.h"
#include "texture/Texture.h"
#include "texture/TexturePool.h"
#include "shading/Material.h"
#include "renderer/RenderBuffer.h"
#include "renderer/gl/GLFrameBuffer.h"
#include "renderer/gl/GLRenderer.h"
#include "renderer/gl/GLStateSet.h"
#include "scene/Camera.h"
#include "texture/PixelFormat.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using ::core::SmartPtr;
using norvo::renderer::FrameBuffer;
using norvo::renderer::RenderBuffer;
using norvo::renderer::Renderer;
using norvo::renderer::Transform;
using norvo::renderer::gl::GLFrameBuffer;
using norvo::geometry::MeshData;
using norvo::geometry::VertexAttribute;
using norvo::renderer::Material;
using norvo::scene::Camera;
using norvo::scene::FX;
using norvo::scene::Mesh;
using Rgba = std::array<int, 4>;
namespace geometry = norvo::geometry;

// The square takes the middle 32 x 32 pixels, which leaves a margin of 16 on each side for
// checking that nothing is drawn outside it.
constexpr std::uint32_t kSize = 64;

// With false the data comes without texture coordinates; the textured case below adds its own.
SmartPtr<MeshData> squareData(std::uint32_t storage) {
    return norvo::testing::squareData(storage, false);
}

// Units are pixels, counted from the middle of the target. A mesh moved by (3, -5) therefore
// covers 19 to 51 across and 11 to 43 up, and its centre lands on pixel (35, 27).
Transform pixelProjection() {
    return norvo::testing::pixelProjection(kSize);
}

// Lit, diffuse white, with no ambient, emission or highlight of its own:
// a pixel shows the light's colour times the cosine of its angle.
SmartPtr<Mesh> litSquare(MeshData* data) {
    SmartPtr<Mesh> mesh(new Mesh("square"));
    mesh->setMeshData(data);
    mesh->setRangeValues({0, 6, 6, 0, 0});
    mesh->setMaterial(Material::sDefaultMaterial.get());
    auto* material = new norvo::scene::properties::MaterialProperty("square.material");
    for (float* colour : {material->mAmbient, material->mSpecular}) {
        std::fill(colour, colour + 3, 0.0f);
    }
    mesh->setProperty(material);
    return mesh;
}

// A directional light shining along -direction (direction points at the light).
SmartPtr<FX> sun(std::array<float, 3> direction, std::array<float, 3> colour) {
    SmartPtr<FX> fx(new FX("sun", FX::KIND_DIRECTIONAL));
    Transform local;
    for (std::size_t c = 0; c < 3; ++c) {
        // The third row is the direction in which the light travels, hence the minus: for a sun at
        // (0, 0.8, 0.6) it becomes (0, -0.8, -0.6). The other rows are left as constructed.
        local.mMatrix[2][c] = -direction[c];
    }
    fx->setLocalTransform(local);
    std::copy(colour.begin(), colour.end(), fx->getLightParameters().mColour);
    fx->update(0.0f, false);
    return fx;
}

class SceneDrawingGLTest : public norvo::testing::FramebufferRendererTest {
protected:
    void SetUp() override {
        FramebufferRendererTest::SetUp();
        // Returning from the base's SetUp() does not end this one, so a skip or a fatal failure
        // has to be checked before the renderer is used.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        SmartPtr<FrameBuffer> buffer = renderer->createFrameBuffer(kSize, kSize);
        target = SmartPtr<GLFrameBuffer>(static_cast<GLFrameBuffer*>(buffer.get()));
        color = renderer->createRenderBuffer(norvo::texture::BF_RGBA, kSize, kSize);
        depth = renderer->createRenderBuffer(norvo::texture::BF_DEPTH24, kSize, kSize);
        // Attached while bound: the target's size becomes the viewport.
        target->bind();
        target->attach(0, color.get());
        target->attach(FrameBuffer::kDepthAttachment, depth.get());
        ASSERT_EQ(target->validate(), FrameBuffer::kComplete);

        camera = SmartPtr<Camera>(new Camera("pixel.camera"));
        camera->setProjection(pixelProjection());
        camera->update(0.0f, false);
        renderer->setCamera(camera.get());
        renderer->setClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        // The frame begins here, once per test, so the statistics read later count from this point
        // over all the draws of the test.
        renderer->beginFrame();
        renderer->clear(Renderer::kClearColor | Renderer::kClearDepth);
    }
    void TearDown() override {
        // This runs after a skipped SetUp() too, hence the check for null. The renderer lets go of
        // the camera before the fixture releases it.
        if (renderer != nullptr) {
            renderer->setCamera(nullptr);
        }
        camera = nullptr;
        target = nullptr;
        color = nullptr;
        depth = nullptr;
        RealRendererTest::TearDown();
    }

    // The whole target as 64 x 64 x 4 = 16384 bytes, bottom row first. A row is 256 bytes, a
    // multiple of 4, so the default pack alignment adds no padding and the vector is exactly large
    // enough.
    std::vector<std::uint8_t> frame() const {
        std::vector<std::uint8_t> pixels(kSize * kSize * 4);
        gl().ReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    Rgba pixel(int x, int y) const {
        GLubyte rgba[4] = {0, 0, 0, 0};
        gl().ReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return {rgba[0], rgba[1], rgba[2], rgba[3]};
    }

    SmartPtr<GLFrameBuffer> target;
    SmartPtr<RenderBuffer> color;
    SmartPtr<RenderBuffer> depth;
    SmartPtr<Camera> camera;
};

TEST_F(SceneDrawingGLTest, AxesAreRedAlongXAndGreenAlongY) {
    renderer->drawAxes();
    const Rgba red{255, 0, 0, 255};
    const Rgba green{0, 255, 0, 255};
    const Rgba black{0, 0, 0, 255};
    // Starts at 34 to stay clear of the origin, where both lines meet and either colour could win.
    // The second loop stops before 30 for the same reason, and shows that the axes have no
    // negative half.
    for (int i = 34; i < 64; i += 3) {
        EXPECT_EQ(pixel(i, 32), red) << "x " << i;
        EXPECT_EQ(pixel(32, i), green) << "y " << i;
    }
    for (int i = 0; i < 30; i += 3) {
        EXPECT_EQ(pixel(i, 32), black) << "x " << i;
        EXPECT_EQ(pixel(32, i), black) << "y " << i;
        EXPECT_EQ(pixel(i, 40), black) << "off the axes " << i;
    }
    EXPECT_EQ(gl().GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(SceneDrawingGLTest, ALitSquareShowsTheLightsColourByTheCosineOfItsAngle) {
    struct Case {
        std::array<float, 3> toLight;
        Rgba centre;
    };
    // Straight on, then at cos = 0.6.
    const Case cases[] = {{{0, 0, 1}, {204, 102, 51, 255}}, {{0, 0.8f, 0.6f}, {122, 61, 31, 255}}};
    for (const Case& c : cases) {
        SmartPtr<MeshData> data = squareData(VertexAttribute::STORAGE_HARDWARE);
        SmartPtr<Mesh> mesh = litSquare(data.get());
        SmartPtr<FX> light = sun(c.toLight, {0.8f, 0.4f, 0.2f});
        ASSERT_TRUE(light->addTarget(*mesh));
        mesh->update(0.0f, false);
        mesh->updateProperties();
        mesh->updateEffects();
        // Removes the previous case's square with its depth; the new one lies in the same place.
        renderer->clear(Renderer::kClearColor | Renderer::kClearDepth);
        renderer->drawMesh(*mesh);
        // A directional light on a flat square gives one colour all over, so points near the
        // corners must agree with the centre. The tolerance of 1 allows for a driver that rounds
        // the products differently.
        for (const auto& [x, y] : {std::pair{32, 32}, std::pair{17, 17}, std::pair{46, 46}, std::pair{20, 44}}) {
            const Rgba actual = pixel(x, y);
            for (std::size_t i = 0; i < 4; ++i) {
                EXPECT_NEAR(actual[i], c.centre[i], 1) << x << "," << y << " channel " << i;
            }
        }
        EXPECT_EQ(pixel(5, 5), (Rgba{0, 0, 0, 255}));
        EXPECT_EQ(pixel(58, 32), (Rgba{0, 0, 0, 255}));
        // The light is detached before the loop's end destroys both, the light first as it was
        // declared last.
        light->removeTarget(*mesh);
    }
    EXPECT_EQ(gl().GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(SceneDrawingGLTest, BufferObjectsAndHostMemoryDrawTheSameFrameAndArraysAreSetUpOncePerMesh) {
    SmartPtr<MeshData> device = squareData(VertexAttribute::STORAGE_HARDWARE);
    SmartPtr<MeshData> host = squareData(VertexAttribute::STORAGE_KEEP_HOST);
    SmartPtr<Mesh> fromDevice = litSquare(device.get());
    SmartPtr<Mesh> fromHost = litSquare(host.get());
    SmartPtr<FX> light = sun({0, 0.6f, 0.8f}, {1.0f, 0.5f, 0.25f});
    // Both meshes get the same light and updates, so the storage of their vertices is the only
    // difference between the two frames.
    for (Mesh* mesh : {fromDevice.get(), fromHost.get()}) {
        ASSERT_TRUE(light->addTarget(*mesh));
        mesh->update(0.0f, false);
        mesh->updateProperties();
        mesh->updateEffects();
    }

    renderer->drawMesh(*fromDevice);
    // Drawing the same mesh again may reuse the arrays that are still set: two draw calls, but one
    // setup.
    renderer->drawMesh(*fromDevice);
    EXPECT_EQ(renderer->getFrameStatistics().mArraySetups, 1u);
    EXPECT_EQ(renderer->getFrameStatistics().mDrawCalls, 2u);
    const std::vector<std::uint8_t> deviceFrame = frame();
    const auto* geometry = dynamic_cast<const norvo::renderer::gl::GLGeometryData*>(fromDevice->getRenderData());
    ASSERT_NE(geometry, nullptr);
    // Confirms that the vertices really are in a buffer object. Had they stayed in host memory,
    // the comparison below would set host memory against itself.
    ASSERT_TRUE(geometry->getVertexBuffer()->hasDeviceData());

    renderer->clear(Renderer::kClearColor | Renderer::kClearDepth);
    renderer->drawMesh(*fromHost);
    const auto* hostGeometry = dynamic_cast<const norvo::renderer::gl::GLGeometryData*>(fromHost->getRenderData());
    ASSERT_NE(hostGeometry, nullptr);
    ASSERT_FALSE(hostGeometry->getVertexBuffer()->hasDeviceData());
    // The counts run on within the frame: 1 after the first mesh, 2 with the change to the host
    // arrays, 3 when the first mesh returns.
    EXPECT_EQ(renderer->getFrameStatistics().mArraySetups, 2u);
    EXPECT_EQ(frame(), deviceFrame);
    // Two empty frames would be equal as well; this shows that something was drawn.
    EXPECT_NE(pixel(32, 32), (Rgba{0, 0, 0, 255}));

    // And back: the buffer-object mesh sets its arrays up again.
    renderer->clear(Renderer::kClearColor | Renderer::kClearDepth);
    renderer->drawMesh(*fromDevice);
    EXPECT_EQ(renderer->getFrameStatistics().mArraySetups, 3u);
    EXPECT_EQ(frame(), deviceFrame);
    EXPECT_EQ(gl().GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(SceneDrawingGLTest, DrawMeshAndTheSameTrianglesInRawOpenGLGiveTheSameFrame) {
    SmartPtr<MeshData> data = squareData(VertexAttribute::STORAGE_HARDWARE);
    SmartPtr<Mesh> mesh = litSquare(data.get());
    // Set before update(), which works the transform into the mesh. The raw drawing below has to
    // repeat the same offset.
    mesh->setLocalTransform(norvo::scene::makeTranslation(3.0f, -5.0f, 0.0f));
    SmartPtr<FX> light = sun({0.6f, 0.0f, 0.8f}, {0.9f, 0.6f, 0.3f});
    ASSERT_TRUE(light->addTarget(*mesh));
    mesh->update(0.0f, false);
    mesh->updateProperties();
    mesh->updateEffects();
    renderer->drawMesh(*mesh);
    const std::vector<std::uint8_t> drawn = frame();
    ASSERT_NE(pixel(35, 27), (Rgba{0, 0, 0, 255}));

    // The states and lights stay as the pass left them; only the arrays are
    // not used.
    renderer->clear(Renderer::kClearColor | Renderer::kClearDepth);
    const float positions[] = {-16, -16, 0, 16, -16, 0, 16, 16, 0, -16, 16, 0};
    const int indices[] = {0, 1, 2, 0, 2, 3};
    // The offset goes on top of the matrix drawMesh() left behind, so that must be the camera's
    // alone; a leftover mesh transform would shift the square twice. Push and pop put it back
    // afterwards.
    gl().MatrixMode(GL_MODELVIEW);
    gl().PushMatrix();
    gl().Translatef(3.0f, -5.0f, 0.0f);
    gl().Begin(GL_TRIANGLES);
    for (int index : indices) {
        // glVertex takes the normal that is current when it is called, so the normal must come
        // first. Each corner has 3 floats: index 2 starts at element 6, the corner (16, 16, 0).
        gl().Normal3f(0.0f, 0.0f, 1.0f);
        gl().Vertex3fv(positions + 3 * index);
    }
    gl().End();
    gl().PopMatrix();
    // Compared byte for byte, with no tolerance: the same state, lights and corners must rasterise
    // and shade alike.
    EXPECT_EQ(frame(), drawn);
    EXPECT_EQ(gl().GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(SceneDrawingGLTest, ATexturedSquareShowsItsCheckerCellsWhereTheyFall) {
    // 16 x 16 texels in cells of 4 over 32 x 32 pixels: a cell is 8 pixels wide.
    SmartPtr<norvo::texture::Texture> checker =
        norvo::texture::TexturePool::makeCheckerTexture("draw.checker", {{0, 200}, {250, 40}});
    checker->setFiltering(0);
    checker->setMipMap(false);
    SmartPtr<MeshData> data = squareData(VertexAttribute::STORAGE_HARDWARE);
    // Two values for each of the four corners, in the order of the positions: lower left, lower
    // right, upper right, upper left. The texture thus covers the square exactly once, upright.
    norvo::testing::setStoredValues<float>(data->getAttribute(geometry::TEXCOORD0), 2,
                                           VertexAttribute::FORMAT_FLOAT32, {0, 0, 1, 0, 1, 1, 0, 1},
                                           VertexAttribute::STORAGE_HARDWARE);
    // The mask says which attributes the data has; without this bit the new coordinates would not
    // count as present.
    data->setMask(data->getMask() | (1u << geometry::TEXCOORD0));
    SmartPtr<Mesh> mesh = litSquare(data.get());
    auto* unlit = new norvo::scene::properties::MaterialProperty("square.unlit");
    // This must take the place of the material litSquare() set. With lighting on and no light
    // attached, the square would come out black whatever its texture.
    unlit->mLighting = false;
    mesh->setProperty(unlit);
    auto* textures = new norvo::scene::properties::TextureProperty("square.textures");
    textures->getStage(0)->setTexture(checker.get());
    mesh->setProperty(textures);
    mesh->update(0.0f, false);
    mesh->updateProperties();
    mesh->updateEffects();

    renderer->drawMesh(*mesh);

    const Rgba even{250, 40, 0, 255};
    const Rgba odd{0, 200, 0, 255};
    // Pixel (16 + 8 i + 4, 16 + 8 j + 4) is the centre of cell (i, j).
    for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < 4; ++i) {
            // Cell (3, 0) is read at pixel (44, 20); 3 + 0 is odd, so it must be {0, 200, 0}.
            EXPECT_EQ(pixel(20 + 8 * i, 20 + 8 * j), (i + j) % 2 == 0 ? even : odd) << "cell " << i << "," << j;
        }
    }
    EXPECT_EQ(pixel(8, 8), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(gl().GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(SceneDrawingGLTest, ASoftwareSkinnedSquareFollowsItsBones) {
    SmartPtr<MeshData> data = squareData(VertexAttribute::STORAGE_HARDWARE);
    SmartPtr<Mesh> mesh = litSquare(data.get());
    SmartPtr<FX> light = sun({0, 0, 1}, {0.8f, 0.4f, 0.2f});
    ASSERT_TRUE(light->addTarget(*mesh));
    mesh->update(0.0f, false);
    mesh->updateProperties();
    mesh->updateEffects();

    // The bottom edge follows bone 0 (at rest), the top edge bone 1.
    norvo::testing::TwoBoneSkin bones;
    // The skin is set after the updates and before the first draw. With both bones at rest the
    // square must look unskinned: upright from 16 to 48, so 20 is lit and 52 black at the height
    // of 45.
    mesh->setSkin(bones.skin.get());

    const Rgba lit{204, 102, 51, 255};
    const Rgba black{0, 0, 0, 255};
    renderer->drawMesh(*mesh);
    EXPECT_EQ(pixel(20, 45), lit);
    EXPECT_EQ(pixel(52, 45), black);

    // The top bone moves 8 to the right: the square leans over.
    bones.top->setLocalTransform(norvo::scene::makeTranslation(8.0f, 0.0f, 0.0f));
    bones.top->update(0.0f, false);
    // The first draw has already used the palette of the bones at rest. Without this mark the next
    // draw could go on with it, and the square would stay upright.
    bones.skin->setPaletteDirty(true);
    renderer->clear(Renderer::kClearColor | Renderer::kClearDepth);
    renderer->drawMesh(*mesh);
    // Near the top the shift is about 7.4 pixels, which moves the left edge past 20 and the right
    // edge past 52. The two checks at y = 17 show that the bottom edge has stayed with its own
    // bone.
    EXPECT_EQ(pixel(20, 45), black);
    EXPECT_EQ(pixel(52, 45), lit);
    EXPECT_EQ(pixel(17, 17), lit);
    EXPECT_EQ(pixel(50, 17), black);
    EXPECT_EQ(gl().GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace
