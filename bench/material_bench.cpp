// Material resolution: 10,000 meshes naming 100 materials, each name looked
// up through the material manager (its lock and its name map), set against a
// plain std::unordered_map lookup of the same names. The identity-hash
// lookup the stream reader does is set against the same map keyed by the
// 64-bit identity. There is no target: the ratios are reported.

#include "BenchRatio.h"
#include "shading/MaterialManager.h"
#include "shading/StandardMaterial.h"

#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using ::core::SmartPtr;
using norvo::renderer::Material;
using norvo::renderer::MaterialManager;
using norvo::renderer::MaterialUID;
using norvo::renderer::StandardMaterial;

// With 100 materials and 10,000 meshes, each material is looked up 100 times in one pass over the
// meshes.
constexpr int kMaterials = 100;
constexpr int kMeshes = 10000;

// Materials "material.000" .. "material.099" and, per mesh, the index of the
// material it names (spread so that neighbours name different ones).
struct Scene {
    // names, uids and materials are filled in step, so one index selects the same material in all
    // three. The benchmarks rely on this when they register or look up by index.
    Scene() {
        for (int i = 0; i < kMaterials; ++i) {
            char name[32];
            // The zero-padded width gives names of 12 characters for indices up to 999, which fit
            // the 32-byte buffer with their terminator.
            std::snprintf(name, sizeof name, "material.%03d", i);
            SmartPtr<Material> material(new StandardMaterial());
            material->setName(name);
            names.emplace_back(name);
            uids.push_back(material->ensureUID());
            materials.push_back(material);
        }
        for (int mesh = 0; mesh < kMeshes; ++mesh) {
            // 37 and 100 share no factor, so any 100 consecutive meshes name every material
            // exactly once. The sequence starts 0, 37, 74, 11, 48.
            meshMaterial.push_back((mesh * 37) % kMaterials);
        }
    }
    std::vector<std::string> names;
    std::vector<MaterialUID> uids;
    std::vector<SmartPtr<Material>> materials;
    std::vector<int> meshMaterial;
};

// Built on the first call and then shared, so each manager benchmark and its map baseline work on
// the same strings, identities and material objects. Being static, it also outlives the managers
// and maps local to the benchmarks.
const Scene& scene() {
    static const Scene sScene;
    return sScene;
}

// Packs the two halves into one key: a high half of 1 and a low half of 2 give 0x100000002. The
// cast precedes the shift so that the high half is moved within 64 bits.
std::uint64_t keyOf(const MaterialUID& uid) {
    return (static_cast<std::uint64_t>(uid.hash.valueHI) << 32) | uid.hash.valueLO;
}

void BM_ManagerFindByName(benchmark::State& state) {
    const Scene& s = scene();
    MaterialManager manager;
    // Registration happens before the timed loop, so only lookups are measured.
    for (int i = 0; i < kMaterials; ++i) {
        manager.registerMaterial(s.uids[i], s.materials[i].get(), s.names[i].c_str());
    }
    for (auto _ : state) {
        // One benchmark iteration is a whole pass of 10,000 lookups. The item count set after the
        // loop turns that into a rate per lookup.
        for (int index : s.meshMaterial) {
            Material* material = manager.findByName(s.names[index].c_str());
            benchmark::DoNotOptimize(material);
        }
    }
    state.SetItemsProcessed(state.iterations() * kMeshes);
}

void BM_UnorderedMapByName(benchmark::State& state) {
    const Scene& s = scene();
    std::unordered_map<std::string, SmartPtr<Material>> map;
    for (int i = 0; i < kMaterials; ++i) {
        map.emplace(s.names[i], s.materials[i]);
    }
    for (auto _ : state) {
        for (int index : s.meshMaterial) {
            const auto it = map.find(s.names[index]);
            // Takes the raw pointer out of the map's smart pointer, so the baseline pays for no
            // reference counting. A missing name would give null, but every name used here was
            // inserted above.
            Material* material = it != map.end() ? it->second.get() : nullptr;
            benchmark::DoNotOptimize(material);
        }
    }
    state.SetItemsProcessed(state.iterations() * kMeshes);
}

void BM_ManagerFindByUID(benchmark::State& state) {
    const Scene& s = scene();
    MaterialManager manager;
    for (int i = 0; i < kMaterials; ++i) {
        manager.registerMaterial(s.uids[i], s.materials[i].get(), s.names[i].c_str());
    }
    for (auto _ : state) {
        for (int index : s.meshMaterial) {
            Material* material = manager.findByUID(s.uids[index]);
            benchmark::DoNotOptimize(material);
        }
    }
    state.SetItemsProcessed(state.iterations() * kMeshes);
}

void BM_UnorderedMapByUID(benchmark::State& state) {
    const Scene& s = scene();
    std::unordered_map<std::uint64_t, SmartPtr<Material>> map;
    for (int i = 0; i < kMaterials; ++i) {
        map.emplace(keyOf(s.uids[i]), s.materials[i]);
    }
    for (auto _ : state) {
        for (int index : s.meshMaterial) {
            // The key is packed inside the timed loop, so the baseline's time includes keyOf as
            // well as the map lookup.
            const auto it = map.find(keyOf(s.uids[index]));
            Material* material = it != map.end() ? it->second.get() : nullptr;
            benchmark::DoNotOptimize(material);
        }
    }
    state.SetItemsProcessed(state.iterations() * kMeshes);
}

// main pairs these benchmarks by their names as strings, so a rename here has to be repeated
// there.
BENCHMARK(BM_ManagerFindByName);
BENCHMARK(BM_UnorderedMapByName);
BENCHMARK(BM_ManagerFindByUID);
BENCHMARK(BM_UnorderedMapByUID);

} // namespace

int main(int argc, char** argv) {
    // No finite ratio exceeds infinity, so passing it as the limit leaves the ratios without a
    // real target.
    constexpr double kReported = std::numeric_limits<double>::infinity();
    return norvo::bench::runWithRatios(argc, argv,
                                       {{"BM_ManagerFindByName", "BM_UnorderedMapByName", kReported},
                                        {"BM_ManagerFindByUID", "BM_UnorderedMapByUID", kReported}});
}
