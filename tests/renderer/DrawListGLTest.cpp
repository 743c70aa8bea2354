// The sorted draw list and its short path on the display's OpenGL: a scene
// of overlapping squares (textured, lit, scaled, blended) reads back the
// same pixels, byte for byte, drawn in the given order one mesh at a time
// through the full passes as drawn sorted with the short path.

#include "PixelSquare.h"
#include "RealRendererTest.h"
#include "model/Mesh.h"
#include "model/RenderFrame.h"
#include "renderer/RenderBuffer.h"
#include "renderer/gl/GLFrameBuffer.h"
#include "scene/Camera.h"
#include "scene/FX.h"
#include "scene/properties/AlphaProperty.h"
#include "scene/properties/MaterialProperty.h"
#include "scene/properties/TextureProperty.h"
#include "shading/Material.h"
#include "texture/PixelFormat.h"
#include "texture/Stage.h"
#include "texture/Texture.h"
#include "texture/TexturePool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

using ::core::SmartPtr;
using norvo::geometry::MeshData;
using norvo::geometry::VertexAttribute;
using norvo::renderer::FrameBuffer;
using norvo::renderer::Material;
using norvo::renderer::RenderBuffer;
using norvo::scene::Camera;
using norvo::scene::FX;
using norvo::scene::Mesh;
namespace properties = norvo::scene::properties;

// Draws one scene into an offscreen target twice, in the given order and sorted, and holds the two
// images read back against each other. The fixture sets up target and camera on the renderer of
// its base class, and the test fills its list of meshes, whose order is the given order. A helper
// turns that list into a frame request in which nothing but the sort flag varies, so a differing
// byte can only come from the sorted path. One frame is drawn before the two that count, and the
// short-path counter, which runs on from frame to frame, is read before and after the sorted one.
constexpr std::uint32_t kSize = 128;

class DrawListGLTest : public norvo::testing::FramebufferRendererTest {
protected:
    void SetUp() override {
        FramebufferRendererTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be asked for here. Otherwise the lines below would go on without a usable renderer.
        // TearDown still runs after such a return, which is why it tests renderer and target
        // first.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        target = renderer->createFrameBuffer(kSize, kSize);
        color = renderer->createRenderBuffer(norvo::texture::BF_RGBA, kSize, kSize);
        depth = renderer->createRenderBuffer(norvo::texture::BF_DEPTH24, kSize, kSize);
        target->bind();
        target->attach(0, color.get());
        target->attach(FrameBuffer::kDepthAttachment, depth.get());
        ASSERT_EQ(target->validate(), FrameBuffer::kComplete);
        camera = SmartPtr<Camera>(new Camera("list.camera"));
        camera->setProjection(norvo::testing::pixelProjection(kSize));
        // The test never moves the camera again, so one update serves all its frames.
        camera->update(0.0f, false);
    }
    void TearDown() override {
        if (renderer != nullptr) {
            // The camera is taken off the renderer before the fixture lets go of it below. The
            // base teardown comes last, when meshes, target and buffers have been released.
            renderer->setCamera(nullptr);
        }
        if (target) {
            target->unbind();
        }
        meshes.clear();
        lights.clear();
        camera = nullptr;
        target = nullptr;
        color = nullptr;
        depth = nullptr;
        RealRendererTest::TearDown();
    }

    // The meshes go in both as roots and as the list to draw. The test does not update them
    // itself, and it checks that as many were drawn as were listed, so being named twice must not
    // draw a mesh twice.
    norvo::scene::FrameResult frame(bool sorted) {
        norvo::scene::FrameRequest request;
        request.mRunHandlers = false;
        request.mCamera = camera.get();
        for (const auto& mesh : meshes) {
            request.mRoots.push_back(mesh.get());
            request.mMeshes.push_back(mesh.get());
        }
        request.mReadPixels = true;
        request.mPresent = false;
        request.mSortDraws = sorted;
        return norvo::scene::renderFrame(*renderer, request);
    }

    SmartPtr<FrameBuffer> target;
    SmartPtr<RenderBuffer> color;
    SmartPtr<RenderBuffer> depth;
    SmartPtr<Camera> camera;
    std::vector<SmartPtr<Mesh>> meshes;
    std::vector<SmartPtr<FX>> lights;
};

TEST_F(DrawListGLTest, SortedWithTheShortPathDrawsThePixelsOfTheGivenOrderThroughFullPasses) {
    SmartPtr<MeshData> plain = norvo::testing::squareData(VertexAttribute::STORAGE_HARDWARE, false);
    SmartPtr<MeshData> textured = norvo::testing::squareData(VertexAttribute::STORAGE_HARDWARE, true);
    // Kinds 2 and 3 below use the same stripes and differ in their vertex data alone, so only
    // these coordinates can show a missed change of arrays between them.
    SmartPtr<MeshData> host = norvo::testing::squareData(VertexAttribute::STORAGE_KEEP_HOST, true);
    // Mirrored texture coordinates: drawn with another square's arrays, it
    // would show.
    norvo::testing::setStoredValues<float>(host->getAttribute(norvo::geometry::TEXCOORD0), 2,
                                           VertexAttribute::FORMAT_FLOAT32, {1, 0, 0, 0, 0, 1, 1, 1},
                                           VertexAttribute::STORAGE_KEEP_HOST);
    SmartPtr<norvo::texture::Texture> checker =
        norvo::texture::TexturePool::makeCheckerTexture("list.checker", {{255, 0}, {0, 255}});
    SmartPtr<norvo::texture::Texture> stripes =
        norvo::texture::TexturePool::makeCheckerTexture("list.stripes", {{255, 255}, {0, 0}});
    renderer->uploadTexture(*checker);
    renderer->uploadTexture(*stripes);
    SmartPtr<properties::TextureProperty> checkerStages(new properties::TextureProperty("checker"));
    checkerStages->getStage(0)->setTexture(checker.get());
    SmartPtr<properties::TextureProperty> stripeStages(new properties::TextureProperty("stripes"));
    stripeStages->getStage(0)->setTexture(stripes.get());
    SmartPtr<properties::MaterialProperty> warm(new properties::MaterialProperty("warm"));
    std::fill(warm->mAmbient, warm->mAmbient + 3, 0.1f);
    warm->mDiffuse[0] = 0.9f;
    warm->mDiffuse[1] = 0.5f;
    warm->mDiffuse[2] = 0.2f;
    SmartPtr<properties::MaterialProperty> dim(new properties::MaterialProperty("dim"));
    // The dim squares are not targets of the sun. Emission is the part of an OpenGL material that
    // needs no light, and the glass squares get some for the same effect.
    std::fill(dim->mEmission, dim->mEmission + 3, 0.3f);
    SmartPtr<properties::MaterialProperty> glass(new properties::MaterialProperty("glass"));
    // With OpenGL's fixed lighting a vertex takes its alpha from the diffuse colour, so this is
    // the value that blending works with.
    glass->mDiffuse[3] = 0.5f;
    glass->mEmission[2] = 0.6f;
    SmartPtr<properties::AlphaProperty> blend(new properties::AlphaProperty("blend"));
    blend->mBlendEnabled = true;
    SmartPtr<FX> sun(new FX("sun", FX::KIND_DIRECTIONAL));
    {
        norvo::renderer::Transform towards;
        towards.mMatrix[2][0] = -0.3f;
        towards.mMatrix[2][1] = -0.4f;
        // The third row is about unit length: 0.09 + 0.16 + 0.75 = 1.0.
        towards.mMatrix[2][2] = -0.866f;
        sun->setLocalTransform(towards);
        std::fill(sun->getLightParameters().mColour, sun->getLightParameters().mColour + 3, 0.9f);
        // Updated by hand, since the frame requests carry only the meshes as roots.
        sun->update(0.0f, false);
    }
    // An ASSERT that returns early skips the removeTarget calls at the end. The fixture then keeps
    // the sun until TearDown has dropped the meshes.
    lights.push_back(sun);

    // Opaque squares in a scrambled order: kinds mixed, each at its own
    // depth, overlapping their neighbours.
    constexpr int kOpaque = 24;
    for (int i = 0; i < kOpaque; ++i) {
        // Runs 0, 3, 2, 1 and over again, so two opaque neighbours in the given order never share
        // both vertex data and texture. Each kind comes six times, twice warm and four times dim.
        const int kind = (i * 7) % 4;
        MeshData* data = kind == 0 ? plain.get() : kind == 3 ? host.get() : textured.get();
        SmartPtr<Mesh> mesh(new Mesh("square"));
        mesh->setMeshData(data);
        mesh->setRangeValues({0, 6, 6, 0, 0});
        mesh->setMaterial(Material::sDefaultMaterial.get());
        if (kind == 1) {
            mesh->setProperty(checkerStages.get());
        } else if (kind == 2 || kind == 3) {
            mesh->setProperty(stripeStages.get());
        }
        if (i % 3 == 0) {
            mesh->setProperty(warm.get());
            ASSERT_TRUE(sun->addTarget(*mesh));
        } else {
            mesh->setProperty(dim.get());
        }
        const float x = static_cast<float>((i * 37) % 96) - 48.0f;
        const float y = static_cast<float>((i * 53) % 96) - 48.0f;
        // 29 and 24 have no common factor, so each of the 24 depths from -90 to 94 is used once, 8
        // apart. Square 1 lands at x = -11, y = 5, z = -50. Were two overlapping squares at one
        // depth, the draw order could decide the pixel and the images might differ rightly.
        const float z = static_cast<float>((i * 29) % kOpaque) * 8.0f - 90.0f;
        norvo::renderer::Transform local = norvo::scene::makeTranslation(x, y, z);
        // A scaled one takes GL_NORMALIZE.
        if (i % 5 == 4) {
            // Squares 4, 9, 14 and 19 come here; of these only 9 is lit by the sun.
            local = norvo::scene::compose({norvo::scene::makeScaling(1.5f, 1.5f, 1.5f), local});
        }
        mesh->setLocalTransform(local);
        meshes.push_back(mesh);
    }
    // Blended squares near the camera, given far to near.
    for (int i = 0; i < 4; ++i) {
        SmartPtr<Mesh> mesh(new Mesh("glass"));
        mesh->setMeshData(plain.get());
        mesh->setRangeValues({0, 6, 6, 0, 0});
        mesh->setMaterial(Material::sDefaultMaterial.get());
        mesh->setProperty(glass.get());
        mesh->setProperty(blend.get());
        // The z values 120 to 150 lie beyond the largest opaque one, 94. What blending yields
        // depends on the order, so sorting must leave these four as given.
        mesh->setLocalTransform(norvo::scene::makeTranslation(static_cast<float>(i * 12 - 20),
                                                              static_cast<float>(i * 9 - 15),
                                                              120.0f + static_cast<float>(i) * 10.0f));
        meshes.push_back(mesh);
    }

    // The first frame builds geometry and uploads; then one of each.
    frame(false);
    const norvo::scene::FrameResult given = frame(false);
    ASSERT_EQ(given.mDrawn.size(), meshes.size());
    const std::uint64_t shortBefore = renderer->getShortPathDraws();
    const norvo::scene::FrameResult sorted = frame(true);
    ASSERT_EQ(sorted.mDrawn.size(), meshes.size());
    ASSERT_TRUE(sorted.mFailures.empty());
    // Preconditions of a comparison that means something.
    ASSERT_NE(sorted.mDrawn, given.mDrawn) << "the list kept the given order";
    // Equal images would say nothing about the short path if no mesh had taken it.
    ASSERT_GT(renderer->getShortPathDraws(), shortBefore) << "no mesh took the short path";
    // The blended squares were added last, so they end the given order and must end the sorted one
    // in the same sequence.
    EXPECT_EQ(std::vector<Mesh*>(sorted.mDrawn.end() - 4, sorted.mDrawn.end()),
              std::vector<Mesh*>(given.mDrawn.end() - 4, given.mDrawn.end()));

    // The loop indexes both images by the size of the first, so the sizes have to agree before it
    // runs.
    ASSERT_EQ(sorted.mImage.mPixels.size(), given.mImage.mPixels.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < given.mImage.mPixels.size(); ++i) {
        differing += given.mImage.mPixels[i] != sorted.mImage.mPixels[i] ? 1 : 0;
    }
    EXPECT_EQ(differing, 0u);
    // Not a blank picture: the squares cover most of the target.
    std::size_t black = 0;
    for (std::uint32_t y = 0; y < kSize; ++y) {
        for (std::uint32_t x = 0; x < kSize; ++x) {
            // The mask leaves out the lowest byte, so a pixel counts as black whatever that byte
            // holds. Looking at one image is enough, as the other was just compared with it.
            black += (given.mImage.rgba(x, y) & 0xFFFFFF00u) == 0 ? 1 : 0;
        }
    }
    EXPECT_LT(black, kSize * kSize / 2);
    for (const auto& mesh : meshes) {
        // Called for each mesh, including those that were never made targets.
        sun->removeTarget(*mesh);
    }
}

} // namespace
