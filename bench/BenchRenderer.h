#pragma once
// The display's OpenGL renderer that the benchmarks of one program share,
// made on first use; null (and the benchmark skipped with the reason) when
// there is no display or no renderer.

#include "core/Exception.h"
#include "renderer/gl/GLRenderer.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace norvo::bench {

inline renderer::gl::GLRenderer* sharedRenderer(benchmark::State& state, const char* measured) {
#if !defined(_WIN32)
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        state.SkipWithError((std::string("no DISPLAY: start Xvfb and set DISPLAY to measure ") + measured).c_str());
        return nullptr;
    }
#endif
    if (renderer::Renderer::getInstance() == nullptr) {
        try {
            renderer::gl::GLRenderer::create({0, 1}, {});
        } catch (const ::core::Exception& exception) {
            state.SkipWithError(exception.getMessage().c_str());
            return nullptr;
        }
    }
    return static_cast<renderer::gl::GLRenderer*>(renderer::Renderer::getInstance());
}

} // namespace norvo::bench
