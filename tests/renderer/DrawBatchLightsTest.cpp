// The draw batch's light sets on the recording OpenGL: a mesh whose lights
// were changed since the last batch is drawn with its new lights, although
// its geometry remembers the set it had and the mesh before it has the
// lights it used to have; and the set table starting again on overflow.

#include "geometry/AttributeValues.h"
#include "FakeDevice.h"
#include "geometry/MeshData.h"
#include "model/Mesh.h"
#include "model/RenderFrame.h"
#include "renderer/gl/GLLightSets.h"
#include "renderer/gl/GLRenderer.h"
#include "scene/FX.h"
#include "shading/Material.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using ::core::SmartPtr;
using norvo::geometry::MeshData;
using norvo::geometry::VertexAttribute;
using norvo::renderer::Material;
using norvo::renderer::Renderer;
using norvo::renderer::gl::GLLightSets;
using norvo::renderer::gl::GLRenderer;
using norvo::scene::Effect;
using norvo::scene::FX;
using norvo::scene::FrameRequest;
using norvo::scene::Mesh;
namespace geometry = norvo::geometry;

SmartPtr<MeshData> triangleData() {
    SmartPtr<MeshData> data(new MeshData);
    norvo::testing::setValues<float>(data->getAttribute(geometry::POSITION), 3, VertexAttribute::FORMAT_FLOAT32,
                                     {0, 0, 0, 1, 0, 0, 0, 1, 0});
    norvo::testing::setValues<float>(data->getAttribute(geometry::NORMAL), 3, VertexAttribute::FORMAT_FLOAT32,
                                     {0, 0, 1, 0, 0, 1, 0, 0, 1});
    norvo::testing::setValues<std::uint16_t>(data->getAttribute(geometry::INDEX), 1,
                                             VertexAttribute::FORMAT_UINT16, {0, 1, 2});
    data->setMask((1u << geometry::POSITION) | (1u << geometry::NORMAL) | (1u << geometry::INDEX));
    return data;
}

class DrawBatchLightsOnFakeGL : public ::testing::Test {
protected:
    void SetUp() override {
        GLRenderer::create({0, 1}, {}, device.windowing, device.driver);
        renderer = static_cast<GLRenderer*>(Renderer::getInstance());
    }
    void TearDown() override {
        meshes.clear();
        lights.clear();
        if (Renderer::getInstance() != nullptr) {
            Renderer::getInstance()->shutdown();
        }
    }

    SmartPtr<FX> light(std::int32_t kind, float x) {
        SmartPtr<FX> fx(new FX("light" + std::to_string(lights.size()), kind));
        fx->setLocalTransform(norvo::scene::makeTranslation(x, 2.0f, 0.0f));
        fx->update(0.0f, false);
        lights.push_back(fx);
        return fx;
    }

    void settle() {
        for (const auto& mesh : meshes) {
            mesh->update(0.0f, false);
            mesh->updateProperties();
            mesh->updateEffects();
        }
    }

    // One sorted frame (a draw batch) of every mesh; the calls it made.
    void frame() {
        FrameRequest request;
        for (const auto& mesh : meshes) {
            request.mMeshes.push_back(mesh.get());
        }
        request.mSortDraws = true;
        request.mPresent = false;
        device.gl.clearCalls();
        const norvo::scene::FrameResult result = norvo::scene::renderFrame(*renderer, request);
        ASSERT_EQ(result.mDrawn.size(), meshes.size());
    }

    std::size_t calls(const std::string& call) const {
        return static_cast<std::size_t>(std::count(device.gl.mCalls.begin(), device.gl.mCalls.end(), call));
    }

    norvo::testing::FakeDevice device;
    GLRenderer* renderer = nullptr;
    std::vector<SmartPtr<Mesh>> meshes;
    std::vector<SmartPtr<FX>> lights;
};

TEST_F(DrawBatchLightsOnFakeGL, AMeshWhoseLightsChangedBetweenBatchesIsDrawnWithItsNewLights) {
    SmartPtr<MeshData> data = triangleData();
    for (int i = 0; i < 3; ++i) {
        SmartPtr<Mesh> mesh(new Mesh("mesh" + std::to_string(i)));
        mesh->setMeshData(data.get());
        mesh->setRangeValues({0, 3, 3, 0, 0});
        mesh->setMaterial(Material::sDefaultMaterial.get());
        mesh->setLocalTransform(norvo::scene::makeTranslation(static_cast<float>(i), 0.0f, -5.0f));
        meshes.push_back(mesh);
    }
    SmartPtr<FX> sun = light(Effect::KIND_DIRECTIONAL, 0.0f);
    for (const auto& mesh : meshes) {
        ASSERT_TRUE(sun->addTarget(*mesh));
    }
    settle();

    // Each mesh's own list, all with the same light: the first mesh sets up
    // light 0, the others follow it on the short path.
    frame();
    frame();
    const std::uint64_t shortBefore = renderer->getShortPathDraws();
    frame();
    EXPECT_EQ(renderer->getShortPathDraws() - shortBefore, 2u);
    EXPECT_EQ(calls("glEnable(GL_LIGHT1)"), 0u);

    // A second light for the middle mesh only, between two batches.
    SmartPtr<FX> lamp = light(Effect::KIND_POINT, 3.0f);
    ASSERT_TRUE(lamp->addTarget(*meshes[1]));
    settle();
    const std::uint64_t shortAfter = renderer->getShortPathDraws();
    frame();
    // The middle mesh turns light 1 on, the last one turns it off again:
    // neither follows the mesh before it.
    EXPECT_EQ(calls("glEnable(GL_LIGHT1)"), 1u);
    EXPECT_EQ(calls("glDisable(GL_LIGHT1)"), 1u);
    EXPECT_EQ(renderer->getShortPathDraws() - shortAfter, 0u);

    // The light taken away again: all three share one set once more.
    ASSERT_TRUE(lamp->removeTarget(*meshes[1]));
    settle();
    frame();
    const std::uint64_t shortLast = renderer->getShortPathDraws();
    frame();
    EXPECT_EQ(calls("glEnable(GL_LIGHT1)"), 0u);
    EXPECT_EQ(renderer->getShortPathDraws() - shortLast, 2u);
}

TEST(GLLightSetsTest, EqualListsShareANumberAndAFullTableStartsANewGeneration) {
    int objects[GLLightSets::kCapacity + 1] = {};
    GLLightSets sets;
    const void* ab[] = {&objects[0], &objects[1]};
    const void* ba[] = {&objects[1], &objects[0]};
    const std::uint32_t generation = sets.getGeneration();
    const std::uint32_t first = sets.find(ab, 2);
    EXPECT_EQ(sets.find(ab, 2), first);
    EXPECT_NE(sets.find(ba, 2), first);
    EXPECT_NE(sets.find(ab, 1), first);
    EXPECT_EQ(sets.find(ab, 0), sets.find(ba, 0));
    ASSERT_EQ(sets.size(), 4u);
    for (std::size_t i = 0; sets.size() < GLLightSets::kCapacity; ++i) {
        const void* one[] = {&objects[i]};
        const void* two[] = {&objects[i], &objects[i + 1]};
        sets.find(one, 1);
        sets.find(two, 2);
    }
    EXPECT_EQ(sets.getGeneration(), generation);
    EXPECT_EQ(sets.find(ab, 2), first);
    // One more: the table starts again, and numbers of the old one are void.
    const void* last[] = {&objects[GLLightSets::kCapacity]};
    EXPECT_EQ(sets.find(last, 1), 0u);
    EXPECT_NE(sets.getGeneration(), generation);
    EXPECT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets.find(ab, 2), 1u);
}

} // namespace
