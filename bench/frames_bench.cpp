// The frame update pass over 100,000 frames (10,000 chains of depth 10 under
// one root, each frame with a property of its own) against a plain loop that
// composes the same transforms in the same order (target: at most 1.5); the
// same update with 1% of the frames moved against the full one (target: at
// most 0.05); reading 100,000 frame records against reading as many
// named-object records of the same size (target: at most 2);
// and building a chain of 40,000 nodes, parent first and child first,
// against making the same nodes unattached (target: at most 3 each; the
// cycle check of attaching once made the parent-first chain quadratic).

#include "BenchRatio.h"
#include "object/MemoryStream.h"
#include "object/NamedObject.h"
#include "object/Serializer.h"
#include "scene/Frame.h"
#include "scene/Node.h"
#include "scene/properties/CullProperty.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

using norvo::scene::Frame;
using norvo::scene::Node;
using norvo::scene::Transform;

constexpr int kChains = 10000;
constexpr int kDepth = 10;
constexpr int kRecords = 100000;

Transform localOf(int level) {
    Transform local = norvo::scene::makeScaling(1.01f, 0.99f, 1.0f);
    local.mMatrix[3][0] = static_cast<float>(level);
    local.mMatrix[3][1] = 0.5f;
    return local;
}

struct Scene {
    ::core::SmartPtr<Node> root{new Node("root")};
    Scene() {
        for (int chain = 0; chain < kChains; ++chain) {
            Node* parent = root.get();
            for (int level = 0; level < kDepth; ++level) {
                ::core::SmartPtr<Frame> frame(level + 1 < kDepth ? static_cast<Frame*>(new Node("n"))
                                                                 : new Frame("leaf"));
                frame->setLocalTransform(localOf(level));
                frame->setModelBound({{0, 0, 0}, 1});
                frame->setProperty(new norvo::scene::properties::CullProperty("cull"));
                parent->attachChild(frame.get());
                parent = frame->asNode();
            }
        }
    }
};

void BM_SceneUpdate(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) {
        // Only the root moves: every frame below follows it.
        scene.root->setLocalTransform(norvo::scene::makeTranslation(1, 2, 3));
        scene.root->update(0.0f, false);
    }
    benchmark::DoNotOptimize(scene.root->getWorldTransform());
}
BENCHMARK(BM_SceneUpdate)->Unit(benchmark::kMillisecond);

// The same scene with 1% of its frames moving, as objects of a city do: in
// every tenth chain the node at level 8 (1,000 frames spread evenly over the
// scene, each carrying its leaf, so 2,000 frames follow), given a new local
// transform each iteration, then the update of the whole scene from the
// root. The scene is updated once before, as it would have been the frame
// before.
constexpr int kMovingLevel = 8;
constexpr int kMovingEvery = 10;

void BM_SceneUpdateOnePercent(benchmark::State& state) {
    Scene scene;
    std::vector<Frame*> moving;
    const auto& chains = scene.root->getChildren();
    for (std::size_t chain = 0; chain < chains.size(); chain += kMovingEvery) {
        Frame* frame = chains[chain].get();
        for (int level = 0; level < kMovingLevel; ++level) {
            frame = frame->asNode()->getChildren().front().get();
        }
        moving.push_back(frame);
    }
    scene.root->update(0.0f, false);
    int step = 0;
    for (auto _ : state) {
        Transform local = localOf(kMovingLevel);
        local.mMatrix[3][2] = static_cast<float>(++step % 7);
        for (Frame* frame : moving) {
            frame->setLocalTransform(local);
        }
        scene.root->update(0.0f, false);
    }
    benchmark::DoNotOptimize(moving.back()->getWorldTransform());
    state.counters["moved"] = static_cast<double>(moving.size());
}
BENCHMARK(BM_SceneUpdateOnePercent)->Unit(benchmark::kMillisecond);

// The same products over flat arrays, parent before child.
void BM_PlainComposition(benchmark::State& state) {
    const int count = kChains * kDepth + 1;
    std::vector<Transform> local(static_cast<std::size_t>(count));
    std::vector<Transform> world(static_cast<std::size_t>(count));
    std::vector<int> parent(static_cast<std::size_t>(count), -1);
    for (int chain = 0; chain < kChains; ++chain) {
        for (int level = 0; level < kDepth; ++level) {
            const int index = 1 + chain * kDepth + level;
            local[static_cast<std::size_t>(index)] = localOf(level);
            parent[static_cast<std::size_t>(index)] = level == 0 ? 0 : index - 1;
        }
    }
    for (auto _ : state) {
        local[0] = norvo::scene::makeTranslation(1, 2, 3);
        world[0] = local[0];
        for (int i = 1; i < count; ++i) {
            const auto index = static_cast<std::size_t>(i);
            world[index] = norvo::scene::composeAffine(local[index], world[static_cast<std::size_t>(parent[index])]);
        }
        benchmark::DoNotOptimize(world.data());
    }
}
BENCHMARK(BM_PlainComposition)->Unit(benchmark::kMillisecond);

constexpr int kChainLength = 40000;

std::vector<::core::SmartPtr<Node>> makeNodes() {
    std::vector<::core::SmartPtr<Node>> nodes;
    nodes.reserve(kChainLength);
    for (int i = 0; i < kChainLength; ++i) {
        nodes.emplace_back(new Node("n"));
    }
    return nodes;
}

// Making and freeing the nodes alone.
void BM_MakeChainNodes(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<::core::SmartPtr<Node>> nodes = makeNodes();
        benchmark::DoNotOptimize(nodes.data());
    }
}
BENCHMARK(BM_MakeChainNodes)->Unit(benchmark::kMillisecond);

// Each node attached below the last one: every attach has the whole chain
// above it.
void BM_BuildChainParentFirst(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<::core::SmartPtr<Node>> nodes = makeNodes();
        for (std::size_t i = 1; i < nodes.size(); ++i) {
            nodes[i - 1]->attachChild(nodes[i].get());
        }
        benchmark::DoNotOptimize(nodes.data());
    }
}
BENCHMARK(BM_BuildChainParentFirst)->Unit(benchmark::kMillisecond);

// Each node given the chain built so far, as a reader of a file does.
void BM_BuildChainChildFirst(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<::core::SmartPtr<Node>> nodes = makeNodes();
        for (std::size_t i = 1; i < nodes.size(); ++i) {
            nodes[i]->attachChild(nodes[i - 1].get());
        }
        benchmark::DoNotOptimize(nodes.data());
    }
}
BENCHMARK(BM_BuildChainChildFirst)->Unit(benchmark::kMillisecond);

std::vector<std::uint8_t> writeRecords(const norvo::core::Serializable& object) {
    norvo::stream::MemoryStream out;
    ::core::SmartPtr<norvo::core::Serializer> serializer = norvo::core::Serializer::withRegisteredFactories();
    for (int i = 0; i < kRecords; ++i) {
        norvo::core::writeObject(*serializer, &object, out, false);
    }
    return std::vector<std::uint8_t>(out.data(), out.data() + out.size());
}

void readRecords(benchmark::State& state, const std::vector<std::uint8_t>& bytes) {
    for (auto _ : state) {
        norvo::stream::MemoryStream in(norvo::stream::MemoryStream::kView, bytes.data(), bytes.size());
        ::core::SmartPtr<norvo::core::Serializer> serializer = norvo::core::Serializer::withRegisteredFactories();
        for (int i = 0; i < kRecords; ++i) {
            ::core::SmartPtr<norvo::core::Object> object(
                dynamic_cast<norvo::core::Object*>(norvo::core::readObject(*serializer, norvo::core::kAnyType, nullptr, in)));
            benchmark::DoNotOptimize(object.get());
        }
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
}

std::size_t frameRecordSize() {
    ::core::SmartPtr<Frame> frame(new Frame("frame"));
    norvo::stream::MemoryStream out;
    ::core::SmartPtr<norvo::core::Serializer> serializer = norvo::core::Serializer::withRegisteredFactories();
    norvo::core::writeObject(*serializer, frame.get(), out, false);
    return out.size();
}

void BM_ReadFrames(benchmark::State& state) {
    ::core::SmartPtr<Frame> frame(new Frame("frame"));
    readRecords(state, writeRecords(*frame));
}
BENCHMARK(BM_ReadFrames)->Unit(benchmark::kMillisecond);

void BM_ReadNamedObjects(benchmark::State& state) {
    // A name long enough to make the record as large as a frame's.
    ::core::SmartPtr<norvo::core::NamedObject> named(new norvo::core::NamedObject("n"));
    norvo::stream::MemoryStream probe;
    ::core::SmartPtr<norvo::core::Serializer> serializer = norvo::core::Serializer::withRegisteredFactories();
    norvo::core::writeObject(*serializer, named.get(), probe, false);
    named->setName(std::string(1 + frameRecordSize() - probe.size(), 'n'));
    readRecords(state, writeRecords(*named));
}
BENCHMARK(BM_ReadNamedObjects)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Guarded: the test command's regression check watches these.
    return norvo::bench::runWithRatios(argc, argv,
                                       {{"BM_SceneUpdate", "BM_PlainComposition", 1.5, true},
                                        {"BM_SceneUpdateOnePercent", "BM_SceneUpdate", 0.05, true},
                                        {"BM_ReadFrames", "BM_ReadNamedObjects", 2.0, true},
                                        {"BM_BuildChainParentFirst", "BM_MakeChainNodes", 3.0},
                                        {"BM_BuildChainChildFirst", "BM_MakeChainNodes", 3.0}});
}
