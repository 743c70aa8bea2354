// Object-stream throughput against memcpy of the same bytes, measured in the
// same run: (a) one object with a 64 MiB body of floats and int32 values,
// (b) 100,000 small named objects with shared references between them.

#include "core/Logger.h"
#include "object/MemoryStream.h"
#include "object/NamedObject.h"
#include "object/Serializer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

namespace {

namespace core = norvo::core;
namespace stream = norvo::stream;
using Clock = std::chrono::steady_clock;

// Best-of-five memcpy time of bytes between two touched buffers.
double memcpySeconds(std::size_t bytes) {
    // Filling both vectors touches their pages before the clock starts, which keeps first-touch
    // page faults out of this baseline.
    std::vector<char> from(bytes, 1);
    std::vector<char> to(bytes, 0);
    // Starts far above any real copy time, so the first run always replaces it. Keeping the
    // minimum discards runs slowed by other activity on the machine.
    double best = 1e9;
    for (int i = 0; i < 5; ++i) {
        const auto start = Clock::now();
        std::memcpy(to.data(), from.data(), bytes);
        // The copied bytes are never read, so these two calls keep the compiler from dropping the
        // copy.
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

// Best-of-five time of memcpy into a buffer allocated inside the timing, so
// that it pays the same first-touch page faults as a read into a new object.
double freshMemcpySeconds(std::size_t bytes) {
    std::vector<char> from(bytes, 1);
    double best = 1e9;
    for (int i = 0; i < 5; ++i) {
        const auto start = Clock::now();
        // A plain new char[] leaves the memory uninitialised, so memcpy is the first to write it.
        // A value-initialising allocation such as std::make_unique<char[]>(bytes) would add a
        // zeroing pass to the timing. The buffer is freed at the end of the loop body, after the
        // clock has been read.
        std::unique_ptr<char[]> to(new char[bytes]);
        std::memcpy(to.get(), from.data(), bytes);
        benchmark::DoNotOptimize(to.get());
        benchmark::ClobberMemory();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

// Takes the seconds summed over all iterations and turns them into rates. For example, 67,108,864
// bytes in 0.5 s over 10 iterations is 0.05 s each, or about 1342 MB/s. The memcpy baseline runs
// here, after the caller's timed loop, on buffers of the same size.
void report(benchmark::State& state, std::size_t bytes, double streamSeconds, std::int64_t iterations,
            double records = 0) {
    const double perIteration = streamSeconds / static_cast<double>(iterations);
    state.counters["MB/s"] = static_cast<double>(bytes) / perIteration / 1e6;
    state.counters["memcpy_MB/s"] = static_cast<double>(bytes) / memcpySeconds(bytes) / 1e6;
    // A value below 1 means the stream is slower than memcpy; 0.5 is half its speed.
    state.counters["x_memcpy"] = state.counters["MB/s"].value / state.counters["memcpy_MB/s"].value;
    // The bulk benchmarks leave records at 0 and so get no record rate.
    if (records > 0) {
        state.counters["records/s"] = records / perIteration;
    }
}

// (a) The bulk object: 8 Mi floats and 8 Mi int32 values, 64 MiB in all.
class BulkObject : public core::Object {
public:
    static const ::core::Type sType;
    const ::core::Type& getType() const override { return sType; }

    // Writes the base part first, then each array as its count followed by its elements.
    // deserialize must read in exactly this order.
    void serialize(stream::Stream& out, core::Serializer& serializer) const override {
        core::Object::serialize(out, serializer);
        // The && skips the elements when writing the count fails, and checkWrite receives the
        // combined result.
        core::checkWrite(*this, out.writeInt32(static_cast<std::int32_t>(mFloats.size())) &&
                                    out.writeFloats(mFloats.data(), mFloats.size()));
        core::checkWrite(*this, out.writeInt32(static_cast<std::int32_t>(mInts.size())) &&
                                    out.writeInt32Array(mInts.data(), mInts.size()));
    }
    void deserialize(stream::Stream& in, core::Serializer& serializer) override {
        core::Object::deserialize(in, serializer);
        std::int32_t count = 0;
        // The array is read only if its count was read successfully, so count is never used unset.
        core::checkRead(*this, in.readCount(count, 4) && in.readFloats(mFloats, count));
        core::checkRead(*this, in.readCount(count, 4) && in.readInt32Array(mInts, count));
    }

    std::vector<float> mFloats;
    std::vector<std::int32_t> mInts;
};
// constinit makes the compiler reject any initialiser that would need to run at start-up, so the
// type can be used regardless of the order in which other statics are initialised.
constinit const ::core::Type BulkObject::sType{"BulkObject", {&core::Object::sType}};

// The source is built once and shared by the write and read benchmarks. The reference added here
// is never released, so the object stays alive until the process ends.
BulkObject& bulkSource() {
    static BulkObject* sObject = [] {
        auto* object = new BulkObject();
        object->addRef();
        // 8u << 20 is 8,388,608 elements; at 4 bytes each, that is 32 MiB per array. Both arrays
        // have the same length, which lets the single loop below fill them.
        object->mFloats.resize(8u << 20);
        object->mInts.resize(8u << 20);
        for (std::size_t i = 0; i < object->mFloats.size(); ++i) {
            object->mFloats[i] = static_cast<float>(i);
            // The cast keeps the low 32 bits of the product, which scatters values over the whole
            // signed range: i = 1 gives -1640531535 and i = 2 gives 1013904226.
            object->mInts[i] = static_cast<std::int32_t>(i * 2654435761u);
        }
        return object;
    }();
    return *sObject;
}

void BM_BulkWrite(benchmark::State& state) {
    const bool swap = state.range(0) != 0;
    BulkObject& source = bulkSource();
    stream::MemoryStream out;
    // Room for the 64 MiB body, with 1 MiB to spare for counts and record data, is reserved before
    // any timing.
    out.reserve(65u << 20);
    out.mSwapBytes = swap;
    double seconds = 0;
    for (auto _ : state) {
        out.clear();
        // A new serializer per iteration carries nothing over from the previous write, and it is
        // constructed before the clock starts.
        core::Serializer serializer;
        const auto start = Clock::now();
        core::writeObject(serializer, &source, out, false);
        // Only the writeObject call is added to seconds, so the counters from report exclude the
        // clearing and set-up that the library's own time includes.
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        benchmark::DoNotOptimize(out.data());
    }
    report(state, out.size(), seconds, state.iterations());
}

// The first argument selects byte swapping; the second chooses between reading into a new object
// and reusing the same target.
void BM_BulkRead(benchmark::State& state) {
    const bool swap = state.range(0) != 0;
    const bool fresh = state.range(1) != 0;
    stream::MemoryStream bytes;
    // The bytes are produced with the same swap setting that the reading stream gets below. The
    // two must agree for the counts and values to come back correctly.
    bytes.mSwapBytes = swap;
    {
        core::Serializer serializer;
        core::writeObject(serializer, &bulkSource(), bytes, false);
    }
    ::core::SmartPtr<BulkObject> target(new BulkObject());
    double seconds = 0;
    for (auto _ : state) {
        stream::MemoryStream in(stream::MemoryStream::kView, bytes.data(), bytes.size());
        in.mSwapBytes = swap;
        core::Serializer serializer;
        serializer.addFactory(BulkObject::sType, [] { return new BulkObject(); });
        // The previous object is released before the clock starts, so its destruction is not
        // counted as reading time.
        if (fresh) {
            target = nullptr;
        }
        const auto start = Clock::now();
        core::Serializable* read = core::readObject(serializer, BulkObject::sType, fresh ? nullptr : target.get(), in);
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        benchmark::DoNotOptimize(read);
        // target takes hold of the new object while the serializer still exists, and keeps it
        // until the next iteration drops it.
        if (fresh) {
            target = static_cast<BulkObject*>(read);
        }
    }
    report(state, bytes.size(), seconds, state.iterations());
    if (fresh) {
        // A new object's 64 MiB must be allocated and first touched; compare
        // with a copy that pays for that too.
        state.counters["x_memcpy_fresh"] =
            static_cast<double>(bytes.size()) / (seconds / static_cast<double>(state.iterations())) /
            (static_cast<double>(bytes.size()) / freshMemcpySeconds(bytes.size()));
    }
}

// (b) Small named nodes, each referring to an earlier one, inside one list.
class BenchNode : public core::NamedObject {
public:
    static const ::core::Type sType;
    const ::core::Type& getType() const override { return sType; }
    using NamedObject::NamedObject;

    // The peer is written inside the node's own record, after the name, and deserialize reads it
    // at the same point.
    void serialize(stream::Stream& out, core::Serializer& serializer) const override {
        NamedObject::serialize(out, serializer);
        core::writeObject(serializer, mPeer.get(), out, true);
    }
    void deserialize(stream::Stream& in, core::Serializer& serializer) override {
        NamedObject::deserialize(in, serializer);
        mPeer = core::readObjectAs<BenchNode>(serializer, in);
    }

    ::core::SmartPtr<BenchNode> mPeer;
};
constinit const ::core::Type BenchNode::sType{"BenchNode", {&core::NamedObject::sType}};

// The graph's list holds every node, and the peer links point only into that list. Writing the
// graph therefore passes each node but the first to the same serializer after its peer.
class BenchGraph : public core::Object {
public:
    static const ::core::Type sType;
    const ::core::Type& getType() const override { return sType; }

    void serialize(stream::Stream& out, core::Serializer& serializer) const override {
        core::Object::serialize(out, serializer);
        core::checkWrite(*this, out.writeInt32(static_cast<std::int32_t>(mNodes.size())));
        for (const auto& node : mNodes) {
            core::writeObject(serializer, node.get(), out, true);
        }
    }
    void deserialize(stream::Stream& in, core::Serializer& serializer) override {
        core::Object::deserialize(in, serializer);
        std::int32_t count = 0;
        core::checkRead(*this, in.readCount(count, 12));
        mNodes.clear();
        // The count is known by now, so reserving once avoids moving the smart pointers as the
        // list grows.
        mNodes.reserve(static_cast<std::size_t>(count));
        for (std::int32_t i = 0; i < count; ++i) {
            mNodes.emplace_back(core::readObjectAs<BenchNode>(serializer, in));
        }
    }

    std::vector<::core::SmartPtr<BenchNode>> mNodes;
};
constinit const ::core::Type BenchGraph::sType{"BenchGraph", {&core::Object::sType}};

constexpr int kNodes = 100000;

// Like bulkSource, builds its object once and keeps a reference that is never released.
BenchGraph& graphSource() {
    static BenchGraph* sGraph = [] {
        auto* graph = new BenchGraph();
        graph->addRef();
        for (int i = 0; i < kNodes; ++i) {
            auto* node = new BenchNode("node" + std::to_string(i));
            // Node 0 has no peer, because the list is still empty at that point. Later nodes refer
            // to half their index: node 5 to node 2, node 99999 to node 49999. Links always lead
            // to lower indices, so there are no reference cycles to keep nodes alive.
            if (i > 0) {
                node->mPeer = graph->mNodes[static_cast<std::size_t>(i / 2)];
            }
            graph->mNodes.emplace_back(node);
        }
        return graph;
    }();
    return *sGraph;
}

void BM_GraphWrite(benchmark::State& state) {
    BenchGraph& graph = graphSource();
    stream::MemoryStream out;
    // 16 MiB allows about 167 bytes for each of the 100,000 nodes.
    out.reserve(16u << 20);
    double seconds = 0;
    std::int32_t records = 0;
    for (auto _ : state) {
        out.clear();
        core::Serializer serializer;
        const auto start = Clock::now();
        core::writeObject(serializer, &graph, out, true);
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        // The graph does not change between iterations, so the last count holds for all of them.
        records = serializer.getRecordCount();
    }
    report(state, out.size(), seconds, state.iterations(), records);
}

void BM_GraphRead(benchmark::State& state) {
    stream::MemoryStream bytes;
    std::int32_t records = 0;
    {
        // The records are counted while writing the input, and that count also serves for the
        // reading rate.
        core::Serializer serializer;
        core::writeObject(serializer, &graphSource(), bytes, true);
        records = serializer.getRecordCount();
    }
    double seconds = 0;
    for (auto _ : state) {
        stream::MemoryStream in(stream::MemoryStream::kView, bytes.data(), bytes.size());
        ::core::SmartPtr<core::Serializer> serializer(new core::Serializer());
        // Both factories are needed, because the graph's record contains the records of its nodes.
        serializer->addFactory(BenchGraph::sType, [] { return new BenchGraph(); });
        serializer->addFactory(BenchNode::sType, [] { return new BenchNode(); });
        const auto start = Clock::now();
        ::core::SmartPtr<BenchGraph> graph(core::readObjectAs<BenchGraph>(*serializer, in));
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        benchmark::DoNotOptimize(graph.get());
        // Freeing 100,000 nodes is kept out of the library's time; seconds has already stopped.
        // The explicit resets make the release happen within the pause, as otherwise the
        // destructors would run after timing resumes.
        state.PauseTiming();
        graph = nullptr;
        serializer = nullptr;
        state.ResumeTiming();
    }
    report(state, bytes.size(), seconds, state.iterations(), records);
}

} // namespace

// UseRealTime reports wall-clock time, in line with the steady_clock readings behind the counters.
BENCHMARK(BM_BulkWrite)->ArgName("swap")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
// Swapping combined with a fresh object is not run; each option is measured only on its own
// against the plain case.
BENCHMARK(BM_BulkRead)->ArgNames({"swap", "fresh"})->Args({0, 0})->Args({0, 1})->Args({1, 0})
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GraphWrite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GraphRead)->Unit(benchmark::kMillisecond)->UseRealTime();

// The standard main only reports the counters, so no throughput figure affects the exit code.
BENCHMARK_MAIN();
