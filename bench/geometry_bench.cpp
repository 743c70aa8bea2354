// Building the geometry of a 1,000,000-vertex mesh (positions, normals,
// one texture-coordinate set and 32-bit indices, 36 MB) into buffer objects
// through createGeometryData, against one raw glBufferData of the same
// bytes into a fresh buffer object. Both first delete the previous
// iteration's objects (so both can reuse the freed memory) and wait for
// OpenGL to finish. Target: the build costs at most
// 1.25 times the raw call (at least 0.8 of its throughput), also against
// the same bytes raw in two objects. Needs a display (Xvfb or a desktop).

#include "BenchRatio.h"
#include "BenchRenderer.h"
#include "core/SmartPtr.h"
#include "geometry/MeshData.h"
#include "model/Mesh.h"
#include "renderer/gl/GLEntryPoints.h"
#include "renderer/gl/GLFeature.h"
#include "renderer/gl/GLRenderer.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using ::core::SmartPtr;
using norvo::geometry::MeshData;
using norvo::geometry::VertexAttribute;
using norvo::renderer::Renderer;
using norvo::renderer::gl::GLRenderer;
namespace geometry = norvo::geometry;

constexpr std::int32_t kVertices = 1000000;

GLRenderer* renderer(benchmark::State& state) {
    GLRenderer* gl = norvo::bench::sharedRenderer(state, "geometry builds");
    if (gl == nullptr) {
        return nullptr;
    }
    if (!gl->getExtensions().isSupported(norvo::renderer::gl::kFeatureVertexBufferObject)) {
        state.SkipWithError("the driver offers no vertex-buffer objects");
        return nullptr;
    }
    return gl;
}

void fill(VertexAttribute& attribute, std::int32_t components, VertexAttribute::Format format) {
    attribute.setLayout(kVertices, components, components * 4, format);
    attribute.setKeepHostData(true);
    for (std::size_t i = 0; i < attribute.getHostDataSize(); ++i) {
        attribute.getHostData()[i] = static_cast<std::uint8_t>(i * 13 + 1);
    }
}

SmartPtr<MeshData> makeMeshData() {
    SmartPtr<MeshData> data(new MeshData);
    fill(data->getAttribute(geometry::POSITION), 3, VertexAttribute::FORMAT_FLOAT32);
    fill(data->getAttribute(geometry::NORMAL), 3, VertexAttribute::FORMAT_FLOAT32);
    fill(data->getAttribute(geometry::TEXCOORD0), 2, VertexAttribute::FORMAT_FLOAT32);
    VertexAttribute& indices = data->getAttribute(geometry::INDEX);
    indices.setLayout(kVertices, 1, 4, VertexAttribute::FORMAT_UINT32);
    for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(kVertices); ++i) {
        std::memcpy(indices.getHostData() + 4 * i, &i, 4);
    }
    data->setMask(0x1 | 0x4 | 0x40 | 0x100);
    return data;
}

std::int64_t meshBytes() {
    return static_cast<std::int64_t>(kVertices) * (12 + 12 + 8 + 4);
}

void BM_CreateGeometryData(benchmark::State& state) {
    GLRenderer* gl = renderer(state);
    if (gl == nullptr) {
        return;
    }
    SmartPtr<MeshData> data = makeMeshData();
    SmartPtr<norvo::scene::Mesh> mesh(new norvo::scene::Mesh("bench.mesh"));
    norvo::scene::Mesh::RangeValues values{};
    values[norvo::scene::Mesh::kIndexCountValue] = kVertices;
    mesh->setRangeValues(values);
    mesh->setMeshData(data.get());
    for (auto _ : state) {
        // Dropping the geometry and the mesh data's buffer deletes the
        // previous iteration's buffer objects.
        mesh->setRenderData(nullptr);
        data->setVertexBuffer(nullptr);
        gl->createGeometryData(*mesh);
        gl->gl().Finish();
    }
    mesh->setRenderData(nullptr);
    data->setVertexBuffer(nullptr);
    state.SetBytesProcessed(state.iterations() * meshBytes());
}
BENCHMARK(BM_CreateGeometryData)->Unit(benchmark::kMillisecond)->MinTime(2.0)->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_RawBufferData(benchmark::State& state) {
    GLRenderer* gl = renderer(state);
    if (gl == nullptr) {
        return;
    }
    const auto& buffers = gl->getExtensions().entries().mBufferObjects;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(meshBytes()));
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 13 + 1);
    }
    GLuint previous = 0;
    for (auto _ : state) {
        // The previous object goes first, as the geometry's does.
        if (previous != 0) {
            buffers.DeleteBuffers(1, &previous);
        }
        GLuint name = 0;
        buffers.GenBuffers(1, &name);
        buffers.BindBuffer(GL_ARRAY_BUFFER, name);
        buffers.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes.size()), bytes.data(), GL_STATIC_DRAW);
        buffers.BindBuffer(GL_ARRAY_BUFFER, 0);
        previous = name;
        gl->gl().Finish();
    }
    buffers.DeleteBuffers(1, &previous);
    state.SetBytesProcessed(state.iterations() * meshBytes());
}
BENCHMARK(BM_RawBufferData)->Unit(benchmark::kMillisecond)->MinTime(2.0)->Repetitions(5)->ReportAggregatesOnly(true);

// The same bytes in the two objects the geometry makes (vertex data and
// indices). A single 36 MB allocation can cost several times two smaller
// ones (glibc serves blocks above 32 MiB with fresh pages each time), so
// the ratio is given against both baselines.
void BM_RawBufferDataSplit(benchmark::State& state) {
    GLRenderer* gl = renderer(state);
    if (gl == nullptr) {
        return;
    }
    const auto& buffers = gl->getExtensions().entries().mBufferObjects;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(meshBytes()));
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 13 + 1);
    }
    const std::size_t indexBytes = static_cast<std::size_t>(kVertices) * 4;
    const std::size_t vertexBytes = bytes.size() - indexBytes;
    GLuint previous[2] = {0, 0};
    for (auto _ : state) {
        if (previous[0] != 0) {
            buffers.DeleteBuffers(2, previous);
        }
        buffers.GenBuffers(2, previous);
        buffers.BindBuffer(GL_ARRAY_BUFFER, previous[0]);
        buffers.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertexBytes), bytes.data(), GL_STATIC_DRAW);
        buffers.BindBuffer(GL_ARRAY_BUFFER, 0);
        buffers.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, previous[1]);
        buffers.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indexBytes), bytes.data() + vertexBytes,
                           GL_STATIC_DRAW);
        buffers.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        gl->gl().Finish();
    }
    buffers.DeleteBuffers(2, previous);
    state.SetBytesProcessed(state.iterations() * meshBytes());
}
BENCHMARK(BM_RawBufferDataSplit)->Unit(benchmark::kMillisecond)->MinTime(2.0)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv) {
    const int result =
        norvo::bench::runWithRatios(argc, argv, {{"BM_CreateGeometryData", "BM_RawBufferData", 1.25},
                                                 {"BM_CreateGeometryData", "BM_RawBufferDataSplit", 1.25}});
    if (Renderer::getInstance() != nullptr) {
        Renderer::getInstance()->shutdown();
    }
    return result;
}
