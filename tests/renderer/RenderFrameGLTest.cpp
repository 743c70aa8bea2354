// renderFrame and readPixels on the display's OpenGL, into the renderer's own
// window: what was drawn is read back before the buffers are swapped.

#include "RealRendererTest.h"
#include "model/RenderFrame.h"

#include <gtest/gtest.h>

namespace {

using RenderFrameGLTest = norvo::testing::RealRendererTest;

TEST_F(RenderFrameGLTest, AWindowsFrameIsReadBackBeforeItIsPresented) {
    norvo::scene::FrameRequest request;
    request.mClearColor = {1.0f, 0.0f, 0.0f, 1.0f};
    request.mReadPixels = true;
    const norvo::scene::FrameResult frame = norvo::scene::renderFrame(*renderer, request);
    const norvo::renderer::PixelImage& image = frame.mImage;
    ASSERT_EQ(image.mWidth, renderer->getViewport().mWidth);
    ASSERT_EQ(image.mHeight, renderer->getViewport().mHeight);
    ASSERT_EQ(image.mPixels.size(), std::size_t{image.mWidth} * image.mHeight * 4);
    for (const auto& [x, y] : {std::pair{0u, 0u}, std::pair{image.mWidth - 1, image.mHeight - 1},
                               std::pair{image.mWidth / 2, image.mHeight / 2}}) {
        EXPECT_EQ(image.rgba(x, y), 0xFF0000FFu) << x << "," << y;
    }
}

} // namespace
