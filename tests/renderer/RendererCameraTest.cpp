// The renderer's current camera: the scene's default camera from
// construction on, for every renderer created in the process.

#include "FakeDevice.h"
#include "renderer/gl/GLRenderer.h"
#include "scene/Camera.h"

#include <gtest/gtest.h>

namespace {

using norvo::renderer::Renderer;
using norvo::renderer::RendererSettings;
using norvo::renderer::RenderThreadInfo;
using norvo::renderer::gl::GLRenderer;
using norvo::scene::Camera;

TEST(RendererCameraTest, ConstructionMakesTheDefaultCameraCurrent) {
    norvo::testing::FakeDevice device;
    const RenderThreadInfo threadInfo{0, 77};
    const RendererSettings settings;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        GLRenderer::create(threadInfo, settings, device.windowing, device.driver);
        Renderer* renderer = Renderer::getInstance();
        ASSERT_NE(renderer, nullptr);
        EXPECT_EQ(renderer->getCamera(), &Camera::getDefault());
        renderer->shutdown();
    }
    // The default camera outlives the renderers that viewed through it.
    EXPECT_EQ(Camera::getDefault().getName(), "<default.camera>");
}

} // namespace
