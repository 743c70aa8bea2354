// Drawing 10,000 small meshes per frame through drawMesh (the default
// material's pass, states and lights, array set-up per mesh, matrices read
// back) against a raw OpenGL loop that draws the same buffer objects with
// the same states: bind, pointers, the mesh's matrix, glDrawElements.
// Both draw into a small off-screen target and finish the frame, so the
// figure is the drawing path, not the rasteriser. A third loop runs only the
// materials' passes, to show their share.
//
// BM_DrawList / BM_RawOpenGL is the figure, the one the regression
// check watches: the same meshes drawn the way a frame draws them
// (scene::drawSorted, what renderFrame does with mSortDraws: the list built,
// keyed and sorted every frame, drawn in one draw batch with each mesh's
// objects fetched ahead). BM_DrawMeshes / BM_RawOpenGL stays as it was
// measured before: drawMesh called once per mesh in the given order, no
// batch, what a caller of drawMesh alone gets. BM_DrawListBuild is the
// list's own share of BM_DrawList.
//
// Needs a display (Xvfb will do).

#include "geometry/AttributeValues.h"
#include "BenchRatio.h"
#include "core/Exception.h"
#include "geometry/MeshData.h"
#include "model/Mesh.h"
#include "model/DrawList.h"
#include "model/RenderFrame.h"
#include "renderer/RenderBuffer.h"
#include "renderer/gl/GLFrameBuffer.h"
#include "renderer/gl/GLGeometryData.h"
#include "renderer/gl/GLRenderer.h"
#include "scene/Camera.h"
#include "renderer/gl/GLLightingManager.h"
#include "renderer/gl/GLStateSet.h"
#include "shading/Material.h"
#include "shading/MaterialInfo.h"
#include "texture/PixelFormat.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

using ::core::SmartPtr;
using norvo::geometry::MeshData;
using norvo::geometry::VertexAttribute;
using norvo::renderer::Renderer;
using norvo::renderer::gl::GLGeometryData;
using norvo::renderer::gl::GLRenderer;
using norvo::renderer::gl::GLVertexAttribute;
using norvo::scene::Mesh;
namespace geometry = norvo::geometry;

constexpr int kMeshes = 10000;

GLRenderer& renderer() {
    return static_cast<GLRenderer&>(*Renderer::getInstance());
}

using norvo::testing::setValues;

// One quad per mesh, each with its own mesh data and buffer objects, spread
// over the view.
struct Scene {
    Scene() {
        for (int i = 0; i < kMeshes; ++i) {
            SmartPtr<MeshData> data(new MeshData);
            setValues<float>(data->getAttribute(geometry::POSITION), 3, VertexAttribute::FORMAT_FLOAT32,
                             {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0});
            setValues<float>(data->getAttribute(geometry::NORMAL), 3, VertexAttribute::FORMAT_FLOAT32,
                             {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1});
            setValues<std::uint16_t>(data->getAttribute(geometry::INDEX), 1, VertexAttribute::FORMAT_UINT16,
                                     {0, 1, 2, 0, 2, 3});
            data->setMask((1u << geometry::POSITION) | (1u << geometry::NORMAL) | (1u << geometry::INDEX));
            SmartPtr<Mesh> mesh(new Mesh("bench.mesh"));
            mesh->setMeshData(data.get());
            mesh->setRangeValues({0, 6, 6, 0, 0});
            mesh->setMaterial(norvo::renderer::Material::sDefaultMaterial.get());
            mesh->setLocalTransform(
                norvo::scene::makeTranslation(static_cast<float>(i % 100) - 50.0f, static_cast<float>(i / 100) - 50.0f,
                                              -100.0f));
            mesh->update(0.0f, false);
            mesh->updateProperties();
            mesh->updateEffects();
            meshes.push_back(mesh);
        }
    }
    std::vector<SmartPtr<Mesh>> meshes;
};

// What the raw loop binds for one mesh.
struct RawMesh {
    GLuint vertices;
    const void* positions;
    GLuint normalBuffer;
    const void* normals;
    GLuint indices;
    const void* indexOffset;
    const float* world;
};

void BM_DrawMeshes(benchmark::State& state, Scene& scene) {
    GLRenderer& r = renderer();
    for (auto _ : state) {
        r.beginFrame();
        for (const SmartPtr<Mesh>& mesh : scene.meshes) {
            r.drawMesh(*mesh);
        }
        r.gl().Finish();
    }
    state.counters["draws"] = static_cast<double>(r.getFrameStatistics().mDrawCalls);
}

void BM_DrawList(benchmark::State& state, Scene& scene) {
    GLRenderer& r = renderer();
    std::vector<Mesh*> meshes;
    for (const SmartPtr<Mesh>& mesh : scene.meshes) {
        meshes.push_back(mesh.get());
    }
    norvo::scene::FrameResult result;
    for (auto _ : state) {
        r.beginFrame();
        result.mDrawn.clear();
        norvo::scene::drawSorted(r, meshes, nullptr, result);
        r.gl().Finish();
    }
    state.counters["draws"] = static_cast<double>(r.getFrameStatistics().mDrawCalls);
}

// The list's own share of BM_DrawList: the items made, keyed and sorted,
// nothing drawn.
void BM_DrawListBuild(benchmark::State& state, Scene& scene) {
    norvo::scene::DrawList list;
    const norvo::renderer::Transform view;
    for (auto _ : state) {
        list.clear();
        for (const SmartPtr<Mesh>& mesh : scene.meshes) {
            list.add(mesh.get(), view);
        }
        list.sort();
        benchmark::DoNotOptimize(list.items().data());
    }
}

// The material side of drawMesh alone: each mesh's passes run through the
// material and shader with the states and lights applied, nothing drawn.
// Shows how much of drawMesh's time the pass machinery takes.
void BM_MaterialPassesOnly(benchmark::State& state, Scene& scene) {
    GLRenderer& r = renderer();
    for (auto _ : state) {
        for (const SmartPtr<Mesh>& mesh : scene.meshes) {
            norvo::renderer::Material* material = mesh->getMaterial();
            norvo::renderer::MaterialInfo* info = mesh->getMaterialInfo();
            if (material->beginPasses(*info) > 0) {
                std::uint32_t flags = 0;
                std::int32_t pass = 0;
                do {
                    flags = material->nextMaterialPass(*info, pass++);
                    r.getStateSet()->apply(flags & norvo::renderer::StateSet::kAll);
                    r.getLightingManager()->update(flags);
                } while ((flags & 0x2000) != 0);
            }
        }
    }
}

void BM_RawOpenGL(benchmark::State& state, Scene& scene) {
    GLRenderer& r = renderer();
    const norvo::renderer::gl::GLDispatch& gl = r.gl();
    const auto bind = r.getExtensions().entries().mBufferObjects.BindBuffer;
    std::vector<RawMesh> raw;
    for (const SmartPtr<Mesh>& mesh : scene.meshes) {
        const auto* geometry = dynamic_cast<const GLGeometryData*>(mesh->getRenderData());
        const GLVertexAttribute* p = geometry->getVertexBuffer()->getGLAttribute(geometry::POSITION);
        const GLVertexAttribute* n = geometry->getVertexBuffer()->getGLAttribute(geometry::NORMAL);
        const GLVertexAttribute* i = geometry->getVertexBuffer()->getGLAttribute(geometry::INDEX);
        raw.push_back({p->getBufferObject(), p->getArrayPointer(), n->getBufferObject(), n->getArrayPointer(),
                       i->getBufferObject(), i->getArrayPointer(), &mesh->getWorldTransform().mMatrix[0][0]});
    }
    gl.MatrixMode(GL_MODELVIEW);
    for (auto _ : state) {
        for (const RawMesh& m : raw) {
            bind(GL_ARRAY_BUFFER, m.vertices);
            gl.VertexPointer(3, GL_FLOAT, 12, m.positions);
            bind(GL_ARRAY_BUFFER, m.normalBuffer);
            gl.NormalPointer(GL_FLOAT, 12, m.normals);
            bind(GL_ELEMENT_ARRAY_BUFFER, m.indices);
            gl.PushMatrix();
            gl.MultMatrixf(m.world);
            gl.DrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, m.indexOffset);
            gl.PopMatrix();
        }
        gl.Finish();
    }
    // drawMesh's bookkeeping does not know what was bound here.
    r.markArraysDirty();
}

} // namespace

int main(int argc, char** argv) {
    try {
        GLRenderer::create({0, 1}, {});
    } catch (const ::core::Exception& exception) {
        std::fprintf(stderr, "No OpenGL renderer (a display is needed): %s\n", exception.getMessage().c_str());
        return 1;
    }
    int result = 1;
    {
        GLRenderer& r = renderer();
        SmartPtr<norvo::renderer::FrameBuffer> target = r.createFrameBuffer(64, 64);
        SmartPtr<norvo::renderer::RenderBuffer> color = r.createRenderBuffer(norvo::texture::BF_RGBA, 64, 64);
        SmartPtr<norvo::renderer::RenderBuffer> depth = r.createRenderBuffer(norvo::texture::BF_DEPTH24, 64, 64);
        target->bind();
        target->attach(0, color.get());
        target->attach(norvo::renderer::FrameBuffer::kDepthAttachment, depth.get());
        r.setCamera(nullptr);
        Scene scene;
        // Geometry is built on the first draw, outside the measurement.
        r.beginFrame();
        for (const SmartPtr<Mesh>& mesh : scene.meshes) {
            r.drawMesh(*mesh);
        }
        r.gl().Finish();
        benchmark::RegisterBenchmark("BM_DrawMeshes", BM_DrawMeshes, std::ref(scene))->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_DrawList", BM_DrawList, std::ref(scene))->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_RawOpenGL", BM_RawOpenGL, std::ref(scene))->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_DrawListBuild", BM_DrawListBuild, std::ref(scene))
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_MaterialPassesOnly", BM_MaterialPassesOnly, std::ref(scene))
            ->Unit(benchmark::kMillisecond);
        result = norvo::bench::runWithRatios(argc, argv, {{"BM_DrawList", "BM_RawOpenGL", 1.3, true}, {"BM_DrawMeshes", "BM_RawOpenGL", 1.3}});
        scene.meshes.clear();
        target->unbind();
    }
    renderer().shutdown();
    return result;
}
