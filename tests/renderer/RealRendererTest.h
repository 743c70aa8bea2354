#pragma once
// The fixture of tests that run the renderer on the machine's real OpenGL:
// skipped without a display (Unix side; Wine always has one), the renderer
// singleton created in SetUp and shut down in TearDown.

#include "core/Exception.h"
#include "renderer/gl/GLFeature.h"
#include "renderer/gl/GLRenderer.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace norvo::testing {

// True when there is no X display to open (never on Windows).
inline bool displayMissing() {
#if defined(_WIN32)
    return false;
#else
    const char* display = std::getenv("DISPLAY");
    return display == nullptr || *display == '\0';
#endif
}

class RealRendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (displayMissing()) {
            GTEST_SKIP() << "no display";
        }
        try {
            renderer::gl::GLRenderer::create({0, 1}, {});
        } catch (const ::core::Exception& exception) {
            // A renderer deleted without shutdown earlier in this process
            // (the capability probe's way) keeps its window class registered.
            FAIL() << "no renderer: " << exception.getMessage();
        }
        renderer = static_cast<renderer::gl::GLRenderer*>(renderer::Renderer::getInstance());
    }

    void TearDown() override {
        if (renderer::Renderer::getInstance() != nullptr) {
            renderer::Renderer::getInstance()->shutdown();
        }
    }

    renderer::gl::GLRenderer* renderer = nullptr;
};

// A real renderer that renders into frame-buffer objects and reads pixels
// back tightly packed; skipped where the driver has no frame-buffer objects.
class FramebufferRendererTest : public RealRendererTest {
protected:
    void SetUp() override {
        RealRendererTest::SetUp();
        if (renderer == nullptr) {
            return;
        }
        if (!renderer->getExtensions().isSupported(renderer::gl::kFeatureFramebufferObject)) {
            GTEST_SKIP() << "the driver offers no frame-buffer objects";
        }
        gl().PixelStorei(GL_PACK_ALIGNMENT, 1);
    }

    const renderer::gl::GLDispatch& gl() const { return renderer->gl(); }
};

} // namespace norvo::testing
