// Binding the bound frame buffer: the OpenGL calls it sends, counted on the
// recording OpenGL (every entry point it hands out logs its call), must be 0;
// its time on the display's OpenGL is set against one raw
// glBindFramebufferEXT through the extension table.
//
// Needs a display (Xvfb will do) and frame-buffer objects.

#include "BenchRatio.h"
#include "core/Exception.h"
#include "fakes/FakeGL.h"
#include "fakes/FakeGLDriver.h"
#include "fakes/FakeWindowing.h"
#include "renderer/gl/GLFeature.h"
#include "renderer/gl/GLFrameBuffer.h"
#include "renderer/gl/GLRenderContext.h"
#include "renderer/gl/GLRenderer.h"
#include "texture/PixelFormat.h"

#include <cstdio>

namespace {

using ::core::SmartPtr;
using norvo::renderer::FrameBuffer;
using norvo::renderer::RenderBuffer;
using norvo::renderer::Renderer;
using norvo::renderer::gl::GLRenderer;

GLRenderer& renderer() {
    return static_cast<GLRenderer&>(*Renderer::getInstance());
}

// A frame buffer with a colour and a depth render buffer, bound.
struct BoundTarget {
    BoundTarget() {
        target->attach(0, color.get());
        target->attach(FrameBuffer::kDepthAttachment, depth.get());
        target->bind();
    }
    ~BoundTarget() { target->unbind(); }
    SmartPtr<RenderBuffer> color = renderer().createRenderBuffer(norvo::texture::BF_RGBA, 256, 256);
    SmartPtr<RenderBuffer> depth = renderer().createRenderBuffer(norvo::texture::BF_DEPTH24, 256, 256);
    SmartPtr<FrameBuffer> target = renderer().createFrameBuffer(256, 256);
};

void BM_RawBindFramebuffer(benchmark::State& state) {
    BoundTarget bound;
    const auto& fbo = renderer().getExtensions().entries().mFramebufferObjects;
    const GLuint name = static_cast<norvo::renderer::gl::GLFrameBuffer&>(*bound.target).getFrameBufferObject();
    for (auto _ : state) {
        fbo.BindFramebufferEXT(GL_FRAMEBUFFER_EXT, name);
    }
}
BENCHMARK(BM_RawBindFramebuffer);

void BM_BindBoundFrameBuffer(benchmark::State& state) {
    BoundTarget bound;
    for (auto _ : state) {
        bound.target->bind();
    }
}
BENCHMARK(BM_BindBoundFrameBuffer);

// The calls a second bind sends, on the recording OpenGL.
std::size_t countSecondBindCalls() {
    norvo::renderer::gl::GLRenderContext::forgetProcessState();
    norvo::fakes::FakeWindowing windowing;
    norvo::fakes::FakeGL gl;
    *gl.mExtensions += " GL_EXT_framebuffer_object";
    norvo::fakes::FakeGLDriver driver{windowing, gl};
    GLRenderer::create({0, 1}, {}, windowing, driver);
    std::size_t calls = 0;
    {
        BoundTarget bound;
        gl.clearCalls();
        bound.target->bind();
        calls = gl.mCalls.size();
        for (const std::string& line : gl.mCalls) {
            std::printf("  sent: %s\n", line.c_str());
        }
    }
    renderer().shutdown();
    norvo::renderer::gl::GLRenderContext::forgetProcessState();
    return calls;
}

} // namespace

int main(int argc, char** argv) {
    const std::size_t calls = countSecondBindCalls();
    std::printf("OpenGL calls sent by binding the bound frame buffer: %zu (target 0): %s\n", calls,
                calls == 0 ? "met" : "MISSED");
    try {
        GLRenderer::create({0, 1}, {});
    } catch (const ::core::Exception& exception) {
        std::fprintf(stderr, "No OpenGL renderer (a display is needed): %s\n", exception.getMessage().c_str());
        return 1;
    }
    if (!renderer().getExtensions().isSupported(norvo::renderer::gl::kFeatureFramebufferObject)) {
        std::fprintf(stderr, "The display's OpenGL offers no frame-buffer objects\n");
        renderer().shutdown();
        return 1;
    }
    const int result =
        norvo::bench::runWithRatios(argc, argv, {{"BM_BindBoundFrameBuffer", "BM_RawBindFramebuffer", 1.0}});
    renderer().shutdown();
    return result == 0 && calls == 0 ? 0 : 1;
}
