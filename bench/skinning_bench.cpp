// Software skinning of 100,000 vertices with four bone indices and four
// weights each (positions and normals, mode 2; each vertex follows its first
// bone) against a plain loop doing the same arithmetic on the same arrays
// (target: at most 1.2).

#include "BenchRatio.h"
#include "geometry/VertexBuffer.h"
#include "model/BoneFrames.h"
#include "model/Skin.h"
#include "model/SkinData.h"
#include "scene/Node.h"

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

using norvo::geometry::AttributeMapping;
using norvo::geometry::Skin;
using norvo::geometry::VertexAttribute;
using norvo::renderer::BufferAttribute;
using norvo::scene::Transform;

constexpr int kVertices = 100000;
constexpr int kBones = 32;
constexpr int kWeights = 4;

// A buffer whose attributes the benchmark fills; uploads are the device's
// business and cost nothing here.
class HostBuffer : public norvo::renderer::VertexBuffer {
public:
    // Builds one attribute over kVertices vertices and registers it with setAttribute under the
    // same mapping. The stride is in bytes, so three floats take 12 and the data for one such
    // attribute is 1,200,000 bytes. The returned reference is to the very object passed to
    // setAttribute.
    BufferAttribute& add(AttributeMapping mapping, std::int32_t components, std::int32_t stride,
                         VertexAttribute::Format format, const std::vector<std::uint8_t>& bytes) {
        VertexAttribute layout(mapping);
        layout.setLayout(kVertices, components, stride, format);
        auto* attribute = new BufferAttribute(mapping);
        attribute->copyLayout(layout);
        attribute->copyHostData(bytes.data(), bytes.size());
        setAttribute(mapping, attribute);
        return *attribute;
    }
    void uploadAttribute(AttributeMapping /*mapping*/, const BufferAttribute& /*source*/) override {}
};

// Draws count floats from [-1, 1) and returns them as raw bytes, the form add expects. The
// generator is taken by reference, so successive calls continue one sequence instead of repeating
// values.
std::vector<std::uint8_t> randomFloats(std::mt19937& random, std::size_t count) {
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    std::vector<std::uint8_t> bytes(count * sizeof(float));
    for (std::size_t i = 0; i < count; ++i) {
        const float f = value(random);
        // memcpy stores the float without treating the byte array as a float array.
        std::memcpy(bytes.data() + i * sizeof(float), &f, sizeof(f));
    }
    return bytes;
}

// Each benchmark builds its own Model before its timed loop, so setup never counts towards the
// measured time.
struct Model {
    ::core::SmartPtr<norvo::scene::Node> root{new norvo::scene::Node("root")};
    std::vector<::core::SmartPtr<norvo::scene::Node>> bones;
    ::core::SmartPtr<Skin> skin{new Skin()};
    ::core::SmartPtr<HostBuffer> source{new HostBuffer()};
    ::core::SmartPtr<HostBuffer> destination{new HostBuffer()};

    Model() {
        // The fixed seed gives both benchmarks identical bones, indices and vertices. Adding or
        // reordering draws below changes all data drawn afterwards.
        std::mt19937 random(7);
        ::core::SmartPtr<norvo::geometry::BoneFrames> frames(new norvo::geometry::BoneFrames());
        ::core::SmartPtr<norvo::geometry::SkinData> data(new norvo::geometry::SkinData());
        frames->setCount(kBones);
        data->setBoneCount(kBones);
        for (int b = 0; b < kBones; ++b) {
            bones.emplace_back(new norvo::scene::Node("bone"));
            // Translation sits in row 3 of the matrix; bone 10 is moved by (1.0, 0.2, -0.3). The
            // two off-diagonal terms below keep the upper 3x3 part from being the identity.
            Transform local = norvo::scene::makeTranslation(0.1f * b, 0.2f, -0.3f);
            local.mMatrix[0][1] = 0.25f;
            local.mMatrix[1][0] = -0.25f;
            bones.back()->setLocalTransform(local);
            root->attachChild(bones.back().get());
            frames->setFrame(b, bones.back().get());
        }
        // Runs once every bone has its local transform and its parent, so the update sees the
        // finished hierarchy.
        root->update(0.0f, false);

        // Four bone indices per vertex; deformation follows the first one.
        VertexAttribute& indices = data->getBoneIndices();
        indices.setLayout(kVertices, kWeights, kWeights, VertexAttribute::FORMAT_UINT8);
        // Both bounds are inclusive, giving 0 to 31, which are valid bone numbers and fit in a
        // uint8.
        std::uniform_int_distribution<int> bone(0, kBones - 1);
        for (int i = 0; i < kVertices * kWeights; ++i) {
            indices.getHostData()[i] = static_cast<std::uint8_t>(bone(random));
        }
        skin->setSkinningMode(Skin::SKIN_NORMALS);
        skin->setRootParent(root.get());
        skin->setBoneFrames(frames.get());
        skin->setSkinData(data.get());
        // Comes last, after the mode, root parent, frames and skin data have been set on the skin.
        skin->allocatePalette();

        const auto floats = VertexAttribute::FORMAT_FLOAT32;
        // The destination gets the same layouts and sizes as the source, so every deformed vertex
        // has room.
        for (HostBuffer* buffer : {source.get(), destination.get()}) {
            buffer->add(norvo::geometry::POSITION, 3, 12, floats, randomFloats(random, kVertices * 3));
            buffer->add(norvo::geometry::NORMAL, 3, 12, floats, randomFloats(random, kVertices * 3));
            buffer->add(norvo::geometry::BLEND_WEIGHT, kWeights, 16, floats, randomFloats(random, kVertices * 4));
        }
    }
};

void BM_SkinDeform(benchmark::State& state) {
    Model model;
    for (auto _ : state) {
        model.skin->deform(*model.source, *model.destination);
        // Makes the compiler treat the written vertices as observed, so it cannot drop the stores.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}
BENCHMARK(BM_SkinDeform)->Unit(benchmark::kMicrosecond);

// The same products over the same arrays, written as one would by hand.
void BM_PlainSkinLoop(benchmark::State& state) {
    Model model;
    // This and the array pointers below are fetched once, outside the timed loop.
    const Transform* palette = model.skin->getPalette().data();
    const std::uint8_t* bones = model.skin->getSkinData()->getBoneIndices().getHostData();
    // The attributes are tightly packed float triples.
    const auto* positions =
        reinterpret_cast<const float*>(model.source->getAttribute(norvo::geometry::POSITION)->getHostData());
    const auto* normals =
        reinterpret_cast<const float*>(model.source->getAttribute(norvo::geometry::NORMAL)->getHostData());
    auto* outPositions =
        reinterpret_cast<float*>(model.destination->getAttribute(norvo::geometry::POSITION)->getHostData());
    auto* outNormals =
        reinterpret_cast<float*>(model.destination->getAttribute(norvo::geometry::NORMAL)->getHostData());
    for (auto _ : state) {
        for (int v = 0; v < kVertices; ++v) {
            // Takes the first of the vertex's four indices: vertex 2 reads bones[8]. Binding a
            // reference avoids copying the matrix.
            const float (&m)[4][4] = palette[bones[v * kWeights]].mMatrix;
            const float* p = positions + 3 * v;
            const float* n = normals + 3 * v;
            float* op = outPositions + 3 * v;
            float* on = outNormals + 3 * v;
            // Inputs are copied to locals before any output is written, so the compiler need not
            // reload them in case the arrays overlap.
            const float px = p[0], py = p[1], pz = p[2];
            const float nx = n[0], ny = n[1], nz = n[2];
            // Row vector times matrix, plus row 3. With bone 10's local transform as m, (1, 2, 0)
            // gives x = 1 - 0.5 + 1.0 = 1.5, y = 0.25 + 2 + 0.2 = 2.45 and z = -0.3.
            op[0] = m[0][0] * px + m[1][0] * py + m[2][0] * pz + m[3][0];
            op[1] = m[0][1] * px + m[1][1] * py + m[2][1] * pz + m[3][1];
            op[2] = m[0][2] * px + m[1][2] * py + m[2][2] * pz + m[3][2];
            // Normals are directions, so row 3 is left out; the result is not renormalised.
            on[0] = m[0][0] * nx + m[1][0] * ny + m[2][0] * nz;
            on[1] = m[0][1] * nx + m[1][1] * ny + m[2][1] * nz;
            on[2] = m[0][2] * nx + m[1][2] * ny + m[2][2] * nz;
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}
BENCHMARK(BM_PlainSkinLoop)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    // Both names must match the registered benchmarks. If the plain loop takes 500 us, the skin
    // may take 600 us.
    return norvo::bench::runWithRatios(argc, argv, {{"BM_SkinDeform", "BM_PlainSkinLoop", 1.2}});
}
