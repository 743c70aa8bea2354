// Drawing meshes on the recording OpenGL: the passes of their materials,
// vertex arrays set up only when the buffer changes, the index buffer bound
// at every draw, GL_NORMALIZE for scaled meshes, the matrices and the frame
// statistics.

#include "geometry/AttributeValues.h"
#include "FakeDevice.h"
#include "LogCapture.h"
#include "geometry/MeshData.h"
#include "model/BoneFrames.h"
#include "model/Mesh.h"
#include "model/Skin.h"
#include "model/SkinData.h"
#include "model/SkinPartition.h"
#include "model/SkinPartitionList.h"
#include "renderer/ShaderParameter.h"
#include "renderer/gl/GLGeometryData.h"
#include "renderer/gl/GLRenderContext.h"
#include "renderer/gl/GLRenderer.h"
#include "renderer/gl/GLVertexBuffer.h"
#include "scene/Camera.h"
#include "shading/Material.h"
#include "shading/Shader.h"
#include "shading/ShaderAttribute.h"
#include "shading/SimpleMaterial.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using ::core::SmartPtr;
using norvo::geometry::MeshData;
using norvo::geometry::VertexAttribute;
using norvo::renderer::GlobalParameters;
using norvo::renderer::Material;
using norvo::renderer::Renderer;
using norvo::renderer::ShaderParameterMatrix4Ref;
using norvo::renderer::Transform;
using norvo::renderer::gl::GLGeometryData;
using norvo::renderer::gl::GLRenderer;
using norvo::scene::Mesh;
using Calls = std::vector<std::string>;
using Matrix = std::array<float, 16>;
namespace geometry = norvo::geometry;

using norvo::testing::setValues;

// A unit quad in the xy plane facing +z, as two triangles.
SmartPtr<MeshData> quadData() {
    // Four vertices are shared by six indices; the triangles 0 1 2 and 0 2 3 meet along the
    // diagonal from vertex 0 to vertex 2 and run counter-clockwise seen from +z.
    SmartPtr<MeshData> data(new MeshData);
    setValues<float>(data->getAttribute(geometry::POSITION), 3, VertexAttribute::FORMAT_FLOAT32,
                     {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0});
    setValues<float>(data->getAttribute(geometry::NORMAL), 3, VertexAttribute::FORMAT_FLOAT32,
                     {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1});
    setValues<std::uint16_t>(data->getAttribute(geometry::INDEX), 1, VertexAttribute::FORMAT_UINT16,
                             {0, 1, 2, 0, 2, 3});
    // The mask decides which attributes the mesh data counts as having. A later test leaves out
    // the index bit to get a mesh without indices, although the index values are still stored.
    data->setMask((1u << geometry::POSITION) | (1u << geometry::NORMAL) | (1u << geometry::INDEX));
    return data;
}

// Builds a mesh ready to draw. Two meshes may be given the same data or material, and a null
// material gives a mesh for which no pass runs.
SmartPtr<Mesh> meshOf(const std::string& name, MeshData* data, Material* material,
                      const Transform& local = Transform{}) {
    SmartPtr<Mesh> mesh(new Mesh(name));
    mesh->setMeshData(data);
    mesh->setRangeValues({0, 6, 6, 0, 0});
    mesh->setMaterial(material);
    mesh->setLocalTransform(local);
    // Brings the world transform up to date with the local one just set; drawing reads the world
    // transform.
    mesh->update(0.0f, false);
    return mesh;
}

// Counts what the renderer asks of it; passes as many as it was given.
class CountingShader : public norvo::renderer::Shader {
public:
    explicit CountingShader(int passes) : Shader("counting.shader") {
        for (int i = 0; i < passes; ++i) {
            // One call adds one pass, so a count of 0 leaves a shader that has none and must draw
            // nothing.
            addPass(0);
        }
    }
    void activate() override {}
    void deactivate() override {}
    void prepareDraw() override { ++mPrepared; }
    // Notes what the bone matrices hold: the used count, then the
    // translation row of each matrix.
    void parametersChanged() override {
        ++mChanged;
        const auto* bones = GlobalParameters::instance().getAs<norvo::renderer::ShaderParameterMatrix4>(
            norvo::renderer::PM_BONE_MATRICES);
        std::vector<std::array<float, 3>> seen;
        // When the parameter is missing the loop does not run and an empty list is recorded, so
        // mBones still gains one entry per call and stays in step with mChanged.
        for (std::uint32_t i = 0; bones != nullptr && i < bones->getUsedCount(); ++i) {
            if (const float* m = bones->element(i)) {
                // Elements 12 to 14 are the translation row, which is enough to tell the bones
                // apart: (1, 0, 0) is bone 0 and (0, 2, 0) is bone 1.
                seen.push_back({m[12], m[13], m[14]});
            }
        }
        mBones.push_back(seen);
    }
    int mPrepared = 0;
    int mChanged = 0;
    std::vector<std::vector<std::array<float, 3>>> mBones;
};

// Two bones at (1, 0, 0) and (0, 2, 0) under a root at the origin; at index
// start 0 one partition per triangle of the quad: bone 1 for the first,
// bones 0 and 1 for the second (none when partitioned is false).
struct TwoBoneSkin {
    explicit TwoBoneSkin(bool partitioned) {
        root = SmartPtr<norvo::scene::Frame>(new norvo::scene::Frame("root"));
        for (std::size_t i = 0; i < 2; ++i) {
            bones[i] = SmartPtr<norvo::scene::Frame>(new norvo::scene::Frame("bone"));
            bones[i]->setLocalTransform(i == 0 ? norvo::scene::makeTranslation(1, 0, 0)
                                               : norvo::scene::makeTranslation(0, 2, 0));
            // Nothing here attaches the bones to the root, so updating each one by itself turns
            // its local translation into its world transform.
            bones[i]->update(0.0f, false);
        }
        root->update(0.0f, false);
        SmartPtr<geometry::BoneFrames> frames(new geometry::BoneFrames);
        frames->setCount(2);
        frames->setFrame(0, bones[0].get());
        frames->setFrame(1, bones[1].get());
        SmartPtr<geometry::SkinData> data(new geometry::SkinData);
        data->setBoneCount(2);
        data->setMaxBonesPerPartition(2);
        if (partitioned) {
            auto list = std::make_unique<geometry::SkinPartitionList>(0);
            // Each pair is the first index of a triangle and the bones it needs: indices 0 to 2
            // use bone 1 alone, indices 3 to 5 use bones 0 and 1. The order of the list is the
            // order in which the matrices reach the shader.
            for (const auto& [first, boneList] : {std::pair{0, std::vector<std::int32_t>{1}},
                                                  std::pair{3, std::vector<std::int32_t>{0, 1}}}) {
                auto& partition = list->addPartition();
                partition.setTriangleIndexStart(first);
                partition.setTriangleIndexCount(3);
                partition.getBoneIndexList().values() = boneList;
            }
            data->addPartitionList(std::move(list));
        }
        skin = SmartPtr<geometry::Skin>(new geometry::Skin);
        skin->setSkinningMode(geometry::Skin::SKIN_POSITIONS);
        skin->setRootParent(root.get());
        skin->setBoneFrames(frames.get());
        skin->setSkinData(data.get());
        // Comes last, once the bone frames and the skin data with its bone count are in place.
        skin->allocatePalette();
    }
    // The struct holds the root and the bones beside the skin, so the frames stay alive while the
    // skin computes from them. Members are destroyed in reverse order, so this struct lets go of
    // the skin first.
    SmartPtr<norvo::scene::Frame> root;
    SmartPtr<norvo::scene::Frame> bones[2];
    SmartPtr<geometry::Skin> skin;
};

// The quad with blend weights and indices, which a skinning shader reads.
SmartPtr<MeshData> skinnableQuadData() {
    SmartPtr<MeshData> data = quadData();
    // One weight of 1 per vertex, so each vertex follows a single bone: the first index of its
    // four, which is 0 for vertices 0 and 1 and 1 for vertices 2 and 3.
    setValues<float>(data->getAttribute(geometry::BLEND_WEIGHT), 1, VertexAttribute::FORMAT_FLOAT32, {1, 1, 1, 1});
    setValues<std::uint8_t>(data->getAttribute(geometry::BLEND_INDEX), 4, VertexAttribute::FORMAT_UINT8,
                            {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0});
    // Adds the two blend bits to the mask quadData() set; replacing it would lose the positions,
    // normals and indices.
    data->setMask(data->getMask() | (1u << geometry::BLEND_WEIGHT) | (1u << geometry::BLEND_INDEX));
    return data;
}

class GLRendererMeshTest : public ::testing::Test {
protected:
    void SetUp() override {
        GLRenderer::create({0, 1}, {}, device.windowing, device.driver);
        renderer = static_cast<GLRenderer*>(Renderer::getInstance());
        // Loads the default camera, so the matrices are known before the first draw.
        renderer->setCamera(nullptr);
        renderer->beginFrame();
        // Creating the renderer and loading the camera also make OpenGL calls; the counts in the
        // tests start after them.
        device.gl.clearCalls();
    }
    void TearDown() override {
        // The renderer pointer is not an owner. The instance is shut down here, while the fake
        // device, a member of the fixture, still exists.
        if (Renderer::getInstance() != nullptr) {
            Renderer::getInstance()->shutdown();
        }
    }

    // Matches by prefix: a bare function name counts its calls with whatever arguments, a full
    // line only that exact call.
    std::size_t count(const std::string& prefix) const { return device.gl.callsStartingWith(prefix).size(); }

    // The index buffer object the geometry of the mesh draws from.
    static GLuint indexBufferOf(const Mesh& mesh) {
        // Gives 0, OpenGL's name for no buffer, while the mesh has no geometry yet or its vertex
        // buffer has no index attribute. A comparison with it means something only after the mesh
        // has been drawn.
        const auto* geometry = dynamic_cast<const GLGeometryData*>(mesh.getRenderData());
        const auto* indices = geometry != nullptr ? geometry->getVertexBuffer()->getGLAttribute(geometry::INDEX) : nullptr;
        return indices != nullptr ? indices->getBufferObject() : 0;
    }

    // The buffer bound to GL_ELEMENT_ARRAY_BUFFER when each glDrawElements ran.
    std::vector<GLuint> indexBuffersAtDraws() const {
        // Replays the recorded calls, remembering the last index buffer bound and noting it at
        // each draw. It starts from 0, so a buffer bound before the log was last cleared is not
        // seen.
        std::vector<GLuint> result;
        GLuint bound = 0;
        const std::string bind = "glBindBuffer(0x8893, ";
        for (const std::string& line : device.gl.mCalls) {
            // The log may show the target by name or by its number, 0x8893, which is
            // GL_ELEMENT_ARRAY_BUFFER. Bindings of other targets must be passed over, since they
            // do not affect the indices.
            if (line.rfind("glBindBuffer(", 0) == 0 && line.find("ELEMENT_ARRAY") != std::string::npos) {
                bound = static_cast<GLuint>(std::stoul(line.substr(line.rfind(", ") + 2)));
            } else if (line.rfind(bind, 0) == 0) {
                // stoul stops at the closing bracket, so "glBindBuffer(0x8893, 7)" gives 7.
                bound = static_cast<GLuint>(std::stoul(line.substr(bind.size())));
            } else if (line.rfind("glDrawElements", 0) == 0) {
                result.push_back(bound);
            }
        }
        return result;
    }

    norvo::testing::FakeDevice device;
    GLRenderer* renderer = nullptr;
};

TEST_F(GLRendererMeshTest, TheSameMeshTwiceSetsUpItsArraysOnceAndAnotherMeshSetsThemUpAgain) {
    SmartPtr<MeshData> dataA = quadData();
    SmartPtr<MeshData> dataB = quadData();
    SmartPtr<Mesh> a = meshOf("a", dataA.get(), Material::sDefaultMaterial.get());
    SmartPtr<Mesh> b = meshOf("b", dataB.get(), Material::sDefaultMaterial.get());

    renderer->drawMesh(*a);
    renderer->drawMesh(*a);
    // The second draw finds the vertex buffer of a still set up and sends no pointers.
    EXPECT_EQ(count("glVertexPointer"), 1u);
    EXPECT_EQ(count("glNormalPointer"), 1u);
    EXPECT_EQ(count("glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, @0)"), 2u);
    EXPECT_EQ(renderer->getFrameStatistics().mArraySetups, 1u);

    renderer->drawMesh(*b);
    renderer->drawMesh(*a);
    // Only the latest buffer is remembered: going to b and back to a costs two more setups, 1 + 2
    // = 3.
    EXPECT_EQ(count("glVertexPointer"), 3u);
    EXPECT_EQ(renderer->getFrameStatistics().mArraySetups, 3u);
    EXPECT_EQ(renderer->getFrameStatistics().mDrawCalls, 4u);
    // Four draws of six indices each.
    EXPECT_EQ(renderer->getFrameStatistics().mIndicesDrawn, 24u);
    const auto* geometryA = dynamic_cast<const GLGeometryData*>(a->getRenderData());
    ASSERT_NE(geometryA, nullptr);
    EXPECT_EQ(renderer->getBoundGeometry(), geometryA->getVertexBuffer());
    EXPECT_EQ(renderer->getCurrentMaterial(), Material::sDefaultMaterial.get());
    // The second entry matters: the index buffer is bound for that draw too, although the arrays
    // were not set up again.
    EXPECT_EQ(indexBuffersAtDraws(),
              (std::vector<GLuint>{indexBufferOf(*a), indexBufferOf(*a), indexBufferOf(*b), indexBufferOf(*a)}));

    // The statistics cover one frame and start again from zero with the next.
    renderer->beginFrame();
    EXPECT_EQ(renderer->getFrameStatistics().mDrawCalls, 0u);
    EXPECT_EQ(renderer->getFrameStatistics().mArraySetups, 0u);
}

TEST_F(GLRendererMeshTest, AMeshBuiltBetweenTwoDrawsOfAnotherLeavesNoStaleIndexBuffer) {
    SmartPtr<MeshData> dataA = quadData();
    SmartPtr<MeshData> dataB = quadData();
    SmartPtr<Mesh> a = meshOf("a", dataA.get(), Material::sDefaultMaterial.get());
    // No material: its geometry is built (packing unbinds the index target)
    // but no pass runs, so the arrays stay those of a.
    SmartPtr<Mesh> b = meshOf("b", dataB.get(), nullptr);

    renderer->drawMesh(*a);
    renderer->drawMesh(*b);
    ASSERT_NE(b->getRenderData(), nullptr);
    // The precondition of the test: building b has left the index target unbound while the arrays
    // are still those of a. If the next draw bound indices only together with the arrays, it would
    // run with buffer 0 and take its offset for a host address.
    ASSERT_EQ(device.gl.boundBuffer(GL_ELEMENT_ARRAY_BUFFER), 0u);
    renderer->drawMesh(*a);

    // Two entries, not three, because b has no material and does not draw.
    EXPECT_EQ(indexBuffersAtDraws(), (std::vector<GLuint>{indexBufferOf(*a), indexBufferOf(*a)}));
    EXPECT_EQ(device.gl.mError, static_cast<GLenum>(GL_NO_ERROR));
}

// What OpenGL was given, not only what the buffer would give: OpenGL keeps
// the last pointer until the arrays are set up again.
TEST_F(GLRendererMeshTest, HostBytesReallocatedBetweenDrawsAreNeverLeftWithOpenGL) {
    SmartPtr<MeshData> data = quadData();
    for (const geometry::AttributeMapping mapping : {geometry::POSITION, geometry::NORMAL, geometry::INDEX}) {
        // Keeps the bytes in host memory, so OpenGL is given real addresses, logged as ptr,
        // instead of offsets into a buffer object, logged with an @.
        data->getAttribute(mapping).setStorageMask(VertexAttribute::STORAGE_KEEP_HOST);
    }
    SmartPtr<Mesh> mesh = meshOf("host", data.get(), Material::sDefaultMaterial.get());
    renderer->drawMesh(*mesh);
    // The stride of 12 is three floats of four bytes.
    ASSERT_EQ(count("glVertexPointer(3, GL_FLOAT, 12, ptr)"), 1u);
    ASSERT_EQ(device.gl.mClientStates.count(GL_VERTEX_ARRAY), 1u);

    // The longer attribute needs new storage, so the address OpenGL got at the first draw no
    // longer belongs to it.
    data->getAttribute(geometry::POSITION).setLength(4000);
    device.gl.clearCalls();
    renderer->drawMesh(*mesh);
    // The position array is switched off instead of being left with the old address, and the line
    // below checks that no new pointer is given for it either.
    EXPECT_EQ(count("glDisableClientState(GL_VERTEX_ARRAY)"), 1u);
    EXPECT_EQ(count("glVertexPointer"), 0u);
    EXPECT_EQ(device.gl.mClientStates.count(GL_VERTEX_ARRAY), 0u);
    // The normals still live: given again.
    EXPECT_EQ(count("glNormalPointer(GL_FLOAT, 12, ptr)"), 1u);
    EXPECT_EQ(device.gl.mClientStates.count(GL_NORMAL_ARRAY), 1u);
}

TEST_F(GLRendererMeshTest, AnotherRenderContextSetsTheArraysUpAgain) {
    SmartPtr<MeshData> data = quadData();
    SmartPtr<Mesh> mesh = meshOf("a", data.get(), Material::sDefaultMaterial.get());
    renderer->drawMesh(*mesh);
    // Array state belongs to a context: the same mesh in another one, and
    // back in the first, is set up each time.
    auto other = std::make_unique<norvo::renderer::gl::GLRenderContext>(
        renderer->getSettings(), renderer->getWindow(), device.windowing, device.driver, renderer->gl());
    renderer->setRenderContext(other.get());
    renderer->drawMesh(*mesh);
    // Null goes back to the renderer's own context.
    renderer->setRenderContext(nullptr);
    renderer->drawMesh(*mesh);
    renderer->drawMesh(*mesh);
    // One setup for the first context, one for the other and one on coming back; the last draw
    // stays in the same context and reuses the arrays.
    EXPECT_EQ(count("glVertexPointer"), 3u);
    EXPECT_EQ(renderer->getFrameStatistics().mArraySetups, 3u);
    // Done once the renderer is back on its own context, so it is not drawing with the one
    // released.
    other->release();
}

TEST_F(GLRendererMeshTest, AnotherRenderContextBringsItsOwnTargetViewport) {
    norvo::renderer::RendererSettings small = renderer->getSettings();
    // 320 x 200 differs from the renderer's own size, so a viewport kept from the old context
    // would show; 1.6 is 320 / 200.
    small.mViewport = {0, 0, 320, 200, 1.6f, false};
    auto other = std::make_unique<norvo::renderer::gl::GLRenderContext>(
        small, renderer->getWindow(), device.windowing, device.driver, renderer->gl());
    renderer->setRenderContext(other.get());
    EXPECT_EQ(renderer->getTargetViewport(), small.mViewport);
    EXPECT_EQ(renderer->getViewport().mWidth, 320u);
    renderer->setRenderContext(nullptr);
    // The target viewport follows the current context in both directions.
    EXPECT_EQ(renderer->getTargetViewport(), renderer->getSettings().mViewport);
    other->release();
}

TEST_F(GLRendererMeshTest, EveryPassDrawsAndOnlyTheFirstSetsUpTheArrays) {
    SmartPtr<CountingShader> shader(new CountingShader(3));
    SmartPtr<Material> material(new norvo::renderer::SimpleMaterial(shader.get()));
    SmartPtr<MeshData> data = quadData();
    SmartPtr<Mesh> mesh = meshOf("passes", data.get(), material.get());

    renderer->drawMesh(*mesh);
    EXPECT_EQ(count("glDrawElements"), 3u);
    // prepareDraw runs once per pass, as the draw does, while the arrays set up for the first pass
    // serve all three.
    EXPECT_EQ(shader->mPrepared, 3);
    EXPECT_EQ(renderer->getFrameStatistics().mArraySetups, 1u);
    EXPECT_EQ(renderer->getCurrentShader(), shader.get());

    // A shader without passes draws nothing.
    SmartPtr<CountingShader> none(new CountingShader(0));
    SmartPtr<Material> empty(new norvo::renderer::SimpleMaterial(none.get()));
    SmartPtr<Mesh> nothing = meshOf("nothing", data.get(), empty.get());
    // Leaves only the calls of the mesh without passes in the log, so the count below starts from
    // zero.
    device.gl.clearCalls();
    renderer->drawMesh(*nothing);
    EXPECT_EQ(count("glDrawElements"), 0u);
    EXPECT_EQ(none->mPrepared, 0);
}

TEST_F(GLRendererMeshTest, ScaledMeshesNormalizeAndUnscaledOnesDoNot) {
    SmartPtr<MeshData> data = quadData();
    SmartPtr<Mesh> scaled = meshOf("scaled", data.get(), Material::sDefaultMaterial.get(),
                                   norvo::scene::makeScaling(2.0f, 2.0f, 2.0f));
    SmartPtr<Mesh> plain = meshOf("plain", data.get(), Material::sDefaultMaterial.get());
    renderer->drawMesh(*scaled);
    renderer->drawMesh(*scaled);
    renderer->drawMesh(*plain);
    renderer->drawMesh(*plain);
    // Four draws, but one enable at the first scaled mesh and one disable at the first plain one:
    // the state is sent only when it changes.
    EXPECT_EQ(device.gl.callsStartingWith("glEnable(GL_NORMALIZE)").size(), 1u);
    EXPECT_EQ(device.gl.callsStartingWith("glDisable(GL_NORMALIZE)").size(), 1u);
    EXPECT_EQ(device.gl.mEnabled.count(GL_NORMALIZE), 0u);

    // A scale along one axis alone, each axis in turn.
    for (const auto& [x, y, z] : {std::array<float, 3>{3, 1, 1}, {1, 3, 1}, {1, 1, 3}}) {
        SmartPtr<Mesh> stretched = meshOf("stretched", data.get(), Material::sDefaultMaterial.get(),
                                          norvo::scene::makeScaling(x, y, z));
        renderer->drawMesh(*stretched);
        EXPECT_EQ(device.gl.mEnabled.count(GL_NORMALIZE), 1u) << x << " " << y << " " << z;
        // Drawing the unscaled mesh switches normalizing off again, so the next axis has to switch
        // it on itself and cannot pass on leftover state.
        renderer->drawMesh(*plain);
        EXPECT_EQ(device.gl.mEnabled.count(GL_NORMALIZE), 0u);
    }
}

TEST_F(GLRendererMeshTest, TheMeshsMatricesAreReadBackAndPublishedAndTheModelViewRestored) {
    SmartPtr<norvo::scene::Camera> camera(new norvo::scene::Camera("mesh.camera"));
    camera->setLocalTransform(norvo::scene::makeTranslation(0.0f, 0.0f, 10.0f));
    camera->update(0.0f, false);
    Transform projection;
    projection.mMatrix[0][0] = 2.0f;
    projection.mMatrix[1][1] = 2.0f;
    camera->setProjection(projection);
    renderer->setCamera(camera.get());
    // Kept for the end of the test, where the model-view stack must show this matrix again.
    const Matrix view = device.gl.matrixStack(GL_MODELVIEW).back();

    SmartPtr<MeshData> data = quadData();
    SmartPtr<Mesh> mesh =
        meshOf("moved", data.get(), Material::sDefaultMaterial.get(), norvo::scene::makeTranslation(1, 2, 3));
    renderer->drawMesh(*mesh);

    // world (translation 1, 2, 3) x view (translation 0, 0, -10).
    const Matrix modelView = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, -7, 1};
    const Matrix modelViewProjection = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 2, 4, -7, 1};
    const Matrix world = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
    const auto matrixOf = [](const Transform& t) {
        Matrix m{};
        std::copy(&t.mMatrix[0][0], &t.mMatrix[0][0] + 16, m.begin());
        return m;
    };
    // The parameters checked here are 6 for the world matrix, 7 for the model-view and 8 for the
    // model-view-projection. A missing parameter gives all zeros, which fails the comparison
    // without reading through null.
    const auto published = [](std::int32_t meaning) {
        const auto* parameter = GlobalParameters::instance().getAs<ShaderParameterMatrix4Ref>(meaning);
        Matrix m{};
        if (parameter != nullptr) {
            std::copy(parameter->getValueRef(), parameter->getValueRef() + 16, m.begin());
        }
        return m;
    };
    EXPECT_EQ(matrixOf(renderer->getTransforms().mModelView), modelView);
    EXPECT_EQ(matrixOf(renderer->getTransforms().mModelViewProjection), modelViewProjection);
    EXPECT_EQ(published(6), world);
    EXPECT_EQ(published(7), modelView);
    EXPECT_EQ(published(8), modelViewProjection);
    // A single entry means that whatever the draw pushed was popped again; a leftover entry would
    // grow the stack with each mesh and shift the ones drawn later.
    EXPECT_EQ(device.gl.matrixStack(GL_MODELVIEW).size(), 1u);
    EXPECT_EQ(device.gl.matrixStack(GL_MODELVIEW).back(), view);

    // The mesh goes; the published world matrix is the renderer's copy.
    mesh = nullptr;
    EXPECT_EQ(published(6), world);
}

TEST_F(GLRendererMeshTest, AMeshWithoutIndicesIsSkippedWithOneWarning) {
    SmartPtr<MeshData> data = quadData();
    // Clears only the index bit; the index values remain in the data, so it is the mask that makes
    // the mesh count as having no indices.
    data->setMask((1u << geometry::POSITION) | (1u << geometry::NORMAL));
    SmartPtr<Mesh> mesh = meshOf("no.indices", data.get(), Material::sDefaultMaterial.get());
    norvo::testing::LogCapture log;
    renderer->drawMesh(*mesh);
    // The second draw is skipped as well but must not repeat the message, or a mesh like this
    // would fill the log frame after frame.
    renderer->drawMesh(*mesh);
    EXPECT_EQ(count("glDrawElements"), 0u);
    EXPECT_EQ(log.at(logging::LEVEL_WARNING),
              (std::vector<std::string>{"Mesh 'no.indices' has no index data and is not drawn"}));
}

TEST_F(GLRendererMeshTest, WithoutBufferObjectsIndicesAreDrawnFromHostMemory) {
    norvo::testing::FakeDevice bare;
    // Both the core name and the ARB name have to be missing, as either would still give the
    // renderer buffer objects.
    bare.gl.mMissingEntryPoints = {"glGenBuffers", "glGenBuffersARB"};
    // There is one renderer instance, so the fixture's is shut down before another is created on
    // the bare device. The member is then pointed at the new one.
    renderer->shutdown();
    GLRenderer::create({0, 1}, {}, bare.windowing, bare.driver);
    renderer = static_cast<GLRenderer*>(Renderer::getInstance());
    SmartPtr<MeshData> data = quadData();
    SmartPtr<Mesh> mesh = meshOf("host", data.get(), Material::sDefaultMaterial.get());
    bare.gl.clearCalls();
    renderer->drawMesh(*mesh);
    // The index pointer is a host address here, ptr, where the tests with buffer objects see an
    // offset such as @0.
    EXPECT_EQ(bare.gl.callsStartingWith("glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, ptr)").size(), 1u);
    EXPECT_TRUE(bare.gl.callsStartingWith("glBindBuffer").empty());
    // Before the fake device goes.
    mesh = nullptr;
    renderer->shutdown();
}

TEST_F(GLRendererMeshTest, ShaderSkinningLoadsEachPartitionsBonesBeforeItsRange) {
    SmartPtr<CountingShader> shader(new CountingShader(1));
    for (geometry::AttributeMapping mapping : {geometry::BLEND_WEIGHT, geometry::BLEND_INDEX}) {
        SmartPtr<norvo::renderer::ShaderAttribute> attribute(
            new norvo::renderer::ShaderAttribute(mapping == geometry::BLEND_WEIGHT ? "weights" : "bones", mapping));
        // The shader asks for blend weights and indices, so the renderer leaves the skinning to
        // it. The software skinning test uses the default material instead.
        shader->addAttribute(*attribute);
    }
    SmartPtr<Material> material(new norvo::renderer::SimpleMaterial(shader.get()));
    SmartPtr<MeshData> data = skinnableQuadData();
    SmartPtr<Mesh> mesh = meshOf("skinned", data.get(), material.get());
    TwoBoneSkin bones(true);
    mesh->setSkin(bones.skin.get());

    renderer->drawMesh(*mesh);

    const auto* geometryData = dynamic_cast<const GLGeometryData*>(mesh->getRenderData());
    ASSERT_NE(geometryData, nullptr);
    ASSERT_FALSE(geometryData->isSoftwareSkinned());
    // One draw per partition. The second starts at index 3, and with two bytes per index that is
    // byte offset 6.
    EXPECT_EQ(device.gl.callsStartingWith("glDrawElements"),
              (Calls{"glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, @0)",
                     "glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, @6)"}));
    using Rows = std::vector<std::array<float, 3>>;
    // parametersChanged() is called once per partition, with only that partition's bones loaded:
    // bone 1 alone in the first place, then bones 0 and 1. This is why the blend indices of a
    // partition count within its own bone list and not within the skeleton.
    EXPECT_EQ(shader->mBones, (std::vector<Rows>{Rows{{0, 2, 0}}, Rows{{1, 0, 0}, {0, 2, 0}}}));
    // Two partitions of three indices: splitting the mesh adds draws, not indices.
    EXPECT_EQ(renderer->getFrameStatistics().mIndicesDrawn, 6u);
}

TEST_F(GLRendererMeshTest, SoftwareSkinningGivesShadersIdentitiesAndRecomputesADirtyPalette) {
    SmartPtr<MeshData> data = skinnableQuadData();
    SmartPtr<Mesh> mesh = meshOf("soft", data.get(), Material::sDefaultMaterial.get());
    // Without partitions the mesh is drawn as one range, so the two draws of this test give two
    // glDrawElements calls.
    TwoBoneSkin bones(false);
    mesh->setSkin(bones.skin.get());
    auto* boneMatrices = GlobalParameters::instance().getAs<norvo::renderer::ShaderParameterMatrix4>(
        norvo::renderer::PM_BONE_MATRICES);
    ASSERT_NE(boneMatrices, nullptr);
    // The test writes to element 1 below, which needs room for at least two matrices.
    ASSERT_GE(boneMatrices->getCapacity(), 2u);
    // Built and drawn once; then the bone moves.
    renderer->drawMesh(*mesh);
    // Something else in the bone matrices beforehand.
    float* second = boneMatrices->element(1);
    ASSERT_NE(second, nullptr);
    // Spoils the x translation of the second matrix. Only a draw that writes the identities again
    // can bring it back to 0.
    second[12] = 9.0f;
    bones.bones[1]->setLocalTransform(norvo::scene::makeTranslation(0, 3, 0));
    bones.bones[1]->update(0.0f, false);
    // Marks the palette for recomputing now that the bone has moved; the draw is expected to do
    // the work and clear the mark.
    bones.skin->setPaletteDirty(true);
    const std::uint32_t changes = boneMatrices->getChangeCount();

    renderer->drawMesh(*mesh);

    const auto* geometryData = dynamic_cast<const GLGeometryData*>(mesh->getRenderData());
    ASSERT_NE(geometryData, nullptr);
    ASSERT_TRUE(geometryData->isSoftwareSkinned());
    EXPECT_FALSE(bones.skin->isPaletteDirty());
    // Row 3, column 1 is the y translation: 2 when the skin was built, 3 after the move.
    EXPECT_EQ(bones.skin->getPalette().at(1).mMatrix[3][1], 3.0f);
    // The vertices are already skinned, so every matrix up to the capacity is set to the identity;
    // a shader that applies them leaves the positions as they are.
    EXPECT_EQ(boneMatrices->getUsedCount(), boneMatrices->getCapacity());
    EXPECT_EQ(second[12], 0.0f);
    EXPECT_EQ(second[15], 1.0f);
    // The count has to rise as well as the values change, since it is what shows that the matrices
    // were written anew.
    EXPECT_GT(boneMatrices->getChangeCount(), changes);
    EXPECT_EQ(count("glDrawElements"), 2u);
}

} // namespace
