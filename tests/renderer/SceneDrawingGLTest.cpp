// Drawing on the machine's real OpenGL (Mesa under Xvfb, opengl32 under
// Wine) into an off-screen frame buffer, read back pixel by pixel. Skips
// without a display or without frame-buffer objects. (Suites run in reverse
// file order on Windows, and no real renderer can be made after the
// capability probe's: the name sorts after GLRendererGLTest.cpp.)

#include "RealRendererTest.h"
#include "renderer/RenderBuffer.h"
#include "renderer/gl/GLFrameBuffer.h"
#include "renderer/gl/GLRenderer.h"
#include "renderer/gl/GLStateSet.h"
#include "scene/Camera.h"
#include "texture/PixelFormat.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

using ::core::SmartPtr;
using norvo::renderer::FrameBuffer;
using norvo::renderer::RenderBuffer;
using norvo::renderer::Renderer;
using norvo::renderer::Transform;
using norvo::renderer::gl::GLFrameBuffer;
using norvo::scene::Camera;
using Rgba = std::array<int, 4>;

constexpr std::uint32_t kSize = 64;

// One world unit per pixel, the origin at the centre of pixel (32, 32),
// depth from z = 1000 (near) to z = -1000.
Transform pixelProjection() {
    Transform projection;
    projection.mMatrix[0][0] = 2.0f / kSize;
    projection.mMatrix[1][1] = 2.0f / kSize;
    projection.mMatrix[2][2] = -1.0f / 1000.0f;
    projection.mMatrix[3][0] = 1.0f / kSize;
    projection.mMatrix[3][1] = 1.0f / kSize;
    return projection;
}

class SceneDrawingGLTest : public norvo::testing::FramebufferRendererTest {
protected:
    void SetUp() override {
        FramebufferRendererTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        SmartPtr<FrameBuffer> buffer = renderer->createFrameBuffer(kSize, kSize);
        target = SmartPtr<GLFrameBuffer>(static_cast<GLFrameBuffer*>(buffer.get()));
        color = renderer->createRenderBuffer(norvo::texture::BF_RGBA, kSize, kSize);
        depth = renderer->createRenderBuffer(norvo::texture::BF_DEPTH24, kSize, kSize);
        // Attached while bound: the target's size becomes the viewport.
        target->bind();
        target->attach(0, color.get());
        target->attach(FrameBuffer::kDepthAttachment, depth.get());
        ASSERT_EQ(target->validate(), FrameBuffer::kComplete);

        camera = SmartPtr<Camera>(new Camera("pixel.camera"));
        camera->setProjection(pixelProjection());
        camera->update(0.0f, false);
        renderer->setCamera(camera.get());
        renderer->setClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        renderer->beginFrame();
        renderer->clear(Renderer::kClearColor | Renderer::kClearDepth);
    }
    void TearDown() override {
        if (renderer != nullptr) {
            renderer->setCamera(nullptr);
        }
        camera = nullptr;
        target = nullptr;
        color = nullptr;
        depth = nullptr;
        RealRendererTest::TearDown();
    }

    Rgba pixel(int x, int y) const {
        GLubyte rgba[4] = {0, 0, 0, 0};
        gl().ReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return {rgba[0], rgba[1], rgba[2], rgba[3]};
    }

    SmartPtr<GLFrameBuffer> target;
    SmartPtr<RenderBuffer> color;
    SmartPtr<RenderBuffer> depth;
    SmartPtr<Camera> camera;
};

TEST_F(SceneDrawingGLTest, AxesAreRedAlongXAndGreenAlongY) {
    renderer->drawAxes();
    const Rgba red{255, 0, 0, 255};
    const Rgba green{0, 255, 0, 255};
    const Rgba black{0, 0, 0, 255};
    for (int i = 34; i < 64; i += 3) {
        EXPECT_EQ(pixel(i, 32), red) << "x " << i;
        EXPECT_EQ(pixel(32, i), green) << "y " << i;
    }
    for (int i = 0; i < 30; i += 3) {
        EXPECT_EQ(pixel(i, 32), black) << "x " << i;
        EXPECT_EQ(pixel(32, i), black) << "y " << i;
        EXPECT_EQ(pixel(i, 40), black) << "off the axes " << i;
    }
    EXPECT_EQ(gl().GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace
