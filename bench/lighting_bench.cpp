// The lighting manager with the same light list in the same frame: the
// OpenGL calls it sends, counted on the recording OpenGL, must be 0; a new
// frame sends the list once. Its time on the display's OpenGL is set against
// a plain comparison of the same eight pointers.
//
// Needs a display (Xvfb will do).

#include "BenchRatio.h"
#include "core/Exception.h"
#include "fakes/FakeGL.h"
#include "fakes/FakeGLDriver.h"
#include "fakes/FakeWindowing.h"
#include "renderer/gl/GLLightingManager.h"
#include "renderer/gl/GLRenderContext.h"
#include "renderer/gl/GLRenderer.h"
#include "scene/FX.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

namespace {

using ::core::SmartPtr;
using norvo::renderer::Renderer;
using norvo::renderer::gl::GLLightingManager;
using norvo::renderer::gl::GLRenderer;
using norvo::scene::Effect;
using norvo::scene::FX;

constexpr std::uint32_t kLights = 8;

GLRenderer& renderer() {
    return static_cast<GLRenderer&>(*Renderer::getInstance());
}

// Eight lights of the three kinds.
struct Lights {
    Lights() {
        for (std::uint32_t i = 0; i < kLights; ++i) {
            held.emplace_back(new FX("light", Effect::KIND_DIRECTIONAL + static_cast<std::int32_t>(i % 3)));
            list.push_back(held.back().get());
        }
    }
    void request(GLLightingManager& manager) const { manager.setRequestedLights(list.data(), kLights); }
    std::vector<SmartPtr<FX>> held;
    std::vector<FX*> list;
};

void BM_CompareLightList(benchmark::State& state) {
    Lights lights;
    std::array<FX*, kLights> applied{};
    std::copy(lights.list.begin(), lights.list.end(), applied.begin());
    for (auto _ : state) {
        benchmark::DoNotOptimize(applied);
        bool equal = std::equal(lights.list.begin(), lights.list.end(), applied.begin());
        benchmark::DoNotOptimize(equal);
    }
}
BENCHMARK(BM_CompareLightList);

void BM_UpdateSameLightList(benchmark::State& state) {
    Lights lights;
    GLLightingManager& manager = *renderer().getLightingManager();
    lights.request(manager);
    manager.update(0xFFFFu);
    for (auto _ : state) {
        lights.request(manager);
        manager.update(0xFFFFu);
    }
}
BENCHMARK(BM_UpdateSameLightList);

struct Counts {
    std::size_t sameFrame;
    std::size_t newFrame;
};

// The calls of a repeated update in the same frame and in a new frame, on
// the recording OpenGL.
Counts countCalls() {
    norvo::renderer::gl::GLRenderContext::forgetProcessState();
    norvo::fakes::FakeWindowing windowing;
    norvo::fakes::FakeGL gl;
    gl.setLimit(GL_MAX_LIGHTS, kLights);
    norvo::fakes::FakeGLDriver driver{windowing, gl};
    GLRenderer::create({0, 1}, {}, windowing, driver);
    Counts counts{};
    {
        Lights lights;
        GLLightingManager& manager = *renderer().getLightingManager();
        lights.request(manager);
        manager.update(0xFFFFu);
        gl.clearCalls();
        lights.request(manager);
        manager.update(0xFFFFu);
        counts.sameFrame = gl.mCalls.size();
        for (const std::string& line : gl.mCalls) {
            std::printf("  sent: %s\n", line.c_str());
        }
        renderer().beginFrame();
        renderer().endFrame();
        gl.clearCalls();
        lights.request(manager);
        manager.update(0xFFFFu);
        counts.newFrame = gl.mCalls.size();
    }
    renderer().shutdown();
    norvo::renderer::gl::GLRenderContext::forgetProcessState();
    return counts;
}

} // namespace

int main(int argc, char** argv) {
    const Counts counts = countCalls();
    std::printf("OpenGL calls sent by the same light list in the same frame: %zu (target 0): %s\n", counts.sameFrame,
                counts.sameFrame == 0 ? "met" : "MISSED");
    std::printf("OpenGL calls sent by the same %u lights in a new frame: %zu\n", kLights, counts.newFrame);
    try {
        GLRenderer::create({0, 1}, {});
    } catch (const ::core::Exception& exception) {
        std::fprintf(stderr, "No OpenGL renderer (a display is needed): %s\n", exception.getMessage().c_str());
        return 1;
    }
    if (renderer().getLightingManager()->getCapacity() < kLights) {
        std::fprintf(stderr, "The display's OpenGL offers fewer than %u lights\n", kLights);
        renderer().shutdown();
        return 1;
    }
    const int result =
        norvo::bench::runWithRatios(argc, argv, {{"BM_UpdateSameLightList", "BM_CompareLightList", 10.0}});
    renderer().shutdown();
    return result == 0 && counts.sameFrame == 0 ? 0 : 1;
}
