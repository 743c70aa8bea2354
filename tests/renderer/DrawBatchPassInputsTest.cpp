// The draw batch's short path across batches: a mesh whose property slot
// was given another property between two batches is drawn with that
// property, and no longer follows the mesh before it as the same pass;
// taken back, it follows again. Whatever the renderer keeps of a mesh's
// pass inputs from one frame to the next must hold to this.

#include "geometry/AttributeValues.h"
#include "FakeDevice.h"
#include "geometry/MeshData.h"
#include "model/Mesh.h"
#include "model/RenderFrame.h"
#include "renderer/gl/GLRenderer.h"
#include "scene/properties/MaterialProperty.h"
#include "scene/properties/PolygonProperty.h"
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
using norvo::renderer::gl::GLRenderer;
using norvo::scene::FrameRequest;
using norvo::scene::Mesh;
namespace geometry = norvo::geometry;
namespace properties = norvo::scene::properties;

SmartPtr<MeshData> triangleData() {
    SmartPtr<MeshData> data(new MeshData);
    norvo::testing::setValues<float>(data->getAttribute(geometry::POSITION), 3, VertexAttribute::FORMAT_FLOAT32,
                                     {0, 0, 0, 1, 0, 0, 0, 1, 0});
    norvo::testing::setValues<std::uint16_t>(data->getAttribute(geometry::INDEX), 1,
                                             VertexAttribute::FORMAT_UINT16, {0, 1, 2});
    data->setMask((1u << geometry::POSITION) | (1u << geometry::INDEX));
    return data;
}

class DrawBatchPassInputsOnFakeGL : public ::testing::Test {
protected:
    void SetUp() override {
        GLRenderer::create({0, 1}, {}, device.windowing, device.driver);
        renderer = static_cast<GLRenderer*>(Renderer::getInstance());
        data = triangleData();
        shared = new properties::MaterialProperty("shared");
        for (int i = 0; i < 3; ++i) {
            SmartPtr<Mesh> mesh(new Mesh("mesh" + std::to_string(i)));
            mesh->setMeshData(data.get());
            mesh->setRangeValues({0, 3, 3, 0, 0});
            mesh->setMaterial(Material::sDefaultMaterial.get());
            mesh->setProperty(shared.get());
            mesh->setLocalTransform(norvo::scene::makeTranslation(static_cast<float>(i), 0.0f, -5.0f));
            meshes.push_back(mesh);
        }
        settle();
    }
    void TearDown() override {
        meshes.clear();
        if (Renderer::getInstance() != nullptr) {
            Renderer::getInstance()->shutdown();
        }
    }

    void settle() {
        for (const auto& mesh : meshes) {
            mesh->update(0.0f, false);
            mesh->updateProperties();
            mesh->updateEffects();
        }
    }

    // One sorted frame (a draw batch) of the three meshes; the short-path
    // draws it made.
    std::uint64_t frame() {
        FrameRequest request;
        for (const auto& mesh : meshes) {
            request.mMeshes.push_back(mesh.get());
        }
        request.mSortDraws = true;
        request.mPresent = false;
        device.gl.clearCalls();
        const std::uint64_t before = renderer->getShortPathDraws();
        const norvo::scene::FrameResult result = norvo::scene::renderFrame(*renderer, request);
        EXPECT_EQ(result.mDrawn.size(), meshes.size());
        return renderer->getShortPathDraws() - before;
    }

    std::size_t callsStartingWith(const std::string& prefix) const {
        return static_cast<std::size_t>(std::count_if(device.gl.mCalls.begin(), device.gl.mCalls.end(),
                                                      [&](const std::string& call) { return call.rfind(prefix, 0) == 0; }));
    }

    norvo::testing::FakeDevice device;
    GLRenderer* renderer = nullptr;
    SmartPtr<MeshData> data;
    SmartPtr<properties::MaterialProperty> shared;
    std::vector<SmartPtr<Mesh>> meshes;
};

TEST_F(DrawBatchPassInputsOnFakeGL, ASlotGivenAnotherPropertyBetweenBatchesIsDrawnWithIt) {
    // Settled: the first mesh runs in full, the others follow it, and so on
    // every frame after.
    frame();
    ASSERT_EQ(frame(), 2u);
    ASSERT_EQ(frame(), 2u);

    // The middle mesh's material slot, then its polygon slot, given a
    // property of its own; then both taken back to the shared ones.
    SmartPtr<properties::MaterialProperty> own(new properties::MaterialProperty("own"));
    own->mDiffuse[0] = 0.5f;
    meshes[1]->setProperty(own.get());
    settle();
    EXPECT_EQ(frame(), 0u);
    // Drawn with its own diffuse colour, the last mesh with the shared one again.
    EXPECT_EQ(callsStartingWith("glMaterialfv(GL_FRONT, GL_DIFFUSE, 0.5,"), 1u);
    EXPECT_EQ(frame(), 0u);

    meshes[1]->setProperty(shared.get());
    SmartPtr<properties::PolygonProperty> lines(new properties::PolygonProperty("lines"));
    lines->mMode = norvo::renderer::POLYGON_LINE;
    meshes[1]->setProperty(lines.get());
    settle();
    EXPECT_EQ(frame(), 0u);
    EXPECT_EQ(callsStartingWith("glMaterialfv(GL_FRONT, GL_DIFFUSE, 0.5,"), 0u);
    EXPECT_EQ(callsStartingWith("glPolygonMode(GL_FRONT_AND_BACK, GL_LINE)"), 1u);

    meshes[1]->getOwnProperties().resetProperty(norvo::scene::Property::KIND_POLYGON);
    settle();
    EXPECT_EQ(frame(), 2u);
    EXPECT_EQ(frame(), 2u);
    EXPECT_EQ(callsStartingWith("glPolygonMode"), 0u);
}

} // namespace
