// Frame buffers on the machine's real OpenGL (Mesa under Xvfb, opengl32
// under Wine): what is cleared or drawn into a render buffer or a texture
// reads back. Skips without a display or without frame-buffer objects.
// (The Windows test program runs suites in reverse file order and no real
// renderer can be made after the capability probe's in one process, so this
// file's name must sort after GLRendererGLTest.cpp.)

#include "RealRendererTest.h"
#include "core/Exception.h"
#include "renderer/RenderException.h"
#include "renderer/gl/GLFeature.h"
#include "renderer/gl/GLFrameBuffer.h"
#include "renderer/gl/GLRenderBuffer.h"
#include "renderer/gl/GLRenderer.h"
#include "renderer/gl/GLTextureData.h"
#include "renderer/gl/GLTextureRenderBuffer.h"
#include "texture/PixelFormat.h"
#include "texture/Surface.h"
#include "texture/Texture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

using ::core::SmartPtr;
using norvo::renderer::FrameBuffer;
using norvo::renderer::RenderBuffer;
using norvo::renderer::Renderer;
using norvo::renderer::gl::GLDispatch;
using norvo::renderer::gl::GLFrameBuffer;
using norvo::renderer::gl::GLRenderer;
using norvo::renderer::gl::GLTextureData;
using norvo::renderer::gl::GLTextureRenderBuffer;
using norvo::texture::Surface;
using norvo::texture::Texture;
using namespace norvo::texture; // BF_*
using Rgba = std::array<int, 4>;

class OffscreenRenderingGLTest : public norvo::testing::FramebufferRendererTest {
protected:

    // The new SmartPtr is built from the raw pointer while `buffer` still holds the object, so the
    // object outlives the local. The static_cast is unchecked and relies on the renderer being the
    // OpenGL one.
    SmartPtr<GLFrameBuffer> frameBuffer(std::uint32_t width, std::uint32_t height) const {
        SmartPtr<FrameBuffer> buffer = renderer->createFrameBuffer(width, height);
        return SmartPtr<GLFrameBuffer>(static_cast<GLFrameBuffer*>(buffer.get()));
    }

    // Acts on whichever frame buffer is bound, so the target must be bound first. The depth bit is
    // cleared too, whether or not a depth buffer is attached.
    void clearTo(float red, float green, float blue, float alpha) const {
        renderer->setClearColor(red, green, blue, alpha);
        renderer->clear(Renderer::kClearColor | Renderer::kClearDepth);
    }

    // Reads from the bound frame buffer, with y counted from the bottom row. The bytes are widened
    // to int so that a failed comparison prints numbers rather than characters.
    Rgba pixel(int x, int y) const {
        GLubyte rgba[4] = {0, 0, 0, 0};
        gl().ReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return {rgba[0], rgba[1], rgba[2], rgba[3]};
    }

};

TEST_F(OffscreenRenderingGLTest, RenderBufferClearedToAColourReadsBackThatColour) {
    SmartPtr<GLFrameBuffer> target = frameBuffer(32, 16);
    SmartPtr<RenderBuffer> color = renderer->createRenderBuffer(BF_RGBA, 32, 16);
    SmartPtr<RenderBuffer> depth = renderer->createRenderBuffer(BF_DEPTH24, 32, 16);
    // Attached while unbound: the bind attaches them before it lists the draw buffers.
    target->attach(0, color.get());
    target->attach(FrameBuffer::kDepthAttachment, depth.get());
    target->bind();
    ASSERT_EQ(target->validate(), FrameBuffer::kComplete);

    clearTo(1.0f, 0.0f, 0.0f, 1.0f);
    // Two opposite corners, (0, 0) and (31, 15) of the 32 x 16 target, and one point inside: a
    // clear limited to a smaller area would miss the far corner.
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{31, 15}, std::pair{17, 3}}) {
        EXPECT_EQ(pixel(x, y), (Rgba{255, 0, 0, 255})) << x << "," << y;
    }
    // A second clear with other values shows that the first result was not left over. Alpha 0.5 x
    // 255 is 127.5, expected to round up to 128.
    clearTo(0.0f, 0.0f, 1.0f, 0.5f);
    EXPECT_EQ(pixel(5, 5), (Rgba{0, 0, 255, 128}));
    EXPECT_EQ(gl().GetError(), static_cast<GLenum>(GL_NO_ERROR));

    // The window is untouched by all that.
    renderer->getDefaultFrameBuffer()->bind();
    EXPECT_EQ(GLFrameBuffer::getBoundFrameBuffer(), 0u);
}

TEST_F(OffscreenRenderingGLTest, ValidateAnswersEmptyAndUnboundFrameBuffers) {
    SmartPtr<GLFrameBuffer> target = frameBuffer(8, 8);
    // The answers follow the state in order: unbound, then bound with nothing attached, then
    // complete. Here the colour buffer is attached while the target is bound, and validate must
    // see it without another bind.
    EXPECT_EQ(target->validate(), FrameBuffer::kNotBound);
    target->bind();
    EXPECT_EQ(target->validate(), FrameBuffer::kMissingAttachment);
    SmartPtr<RenderBuffer> color = renderer->createRenderBuffer(BF_RGB, 8, 8);
    target->attach(0, color.get());
    EXPECT_EQ(target->validate(), FrameBuffer::kComplete);
    target->unbind();
    EXPECT_EQ(renderer->getDefaultFrameBuffer()->validate(), FrameBuffer::kComplete);
}

TEST_F(OffscreenRenderingGLTest, ARenderBufferOfNoFormatIsRefusedAndLeavesNoError) {
    // OpenGL keeps an error until it is asked for, so one left by the refused format would surface
    // in some later, unrelated check.
    EXPECT_THROW(renderer->createRenderBuffer(BF_LUMINANCE, 8, 8), norvo::renderer::RenderException);
    EXPECT_EQ(gl().GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(OffscreenRenderingGLTest, RenderingIntoATextureReadsBackWithGetTexImage) {
    constexpr std::int32_t kSize = 16;
    SmartPtr<Texture> image(new Texture("framebuffer.target"));
    image->setMode(Texture::kMode2D);
    image->setFormat(BF_RGBA);
    image->setExtents(kSize, kSize, 1);
    // Level 0 is the one drawn into and the one GetTexImage reads below, so no smaller levels are
    // wanted.
    image->setMipMap(false);
    image->addSurface(new Surface(kSize, BF_RGBA, kSize));
    SmartPtr<RenderBuffer> buffer(new GLTextureRenderBuffer(image.get()));

    SmartPtr<GLFrameBuffer> target = frameBuffer(kSize, kSize);
    target->bind();
    // Attached after the bind, the opposite order to the render buffer test above.
    target->attach(0, buffer.get());
    ASSERT_EQ(target->validate(), FrameBuffer::kComplete);
    clearTo(0.0f, 1.0f, 0.0f, 1.0f);

    // A quad over the left half in another colour.
    for (GLenum matrix : {GL_PROJECTION, GL_MODELVIEW}) {
        // With both matrices at identity the vertices are already clip coordinates: x from -1 to 0
        // covers columns 0 to 7 of the 16.
        gl().MatrixMode(matrix);
        gl().LoadIdentity();
    }
    // Lighting would replace the Color4f value, a texture would modulate it, and the depth test
    // could reject the quad, so none of the three may be left on.
    gl().Disable(GL_LIGHTING);
    gl().Disable(GL_DEPTH_TEST);
    gl().Disable(GL_TEXTURE_2D);
    gl().Color4f(1.0f, 1.0f, 0.0f, 1.0f);
    gl().Begin(GL_QUADS);
    gl().Vertex3f(-1.0f, -1.0f, 0.0f);
    gl().Vertex3f(0.0f, -1.0f, 0.0f);
    gl().Vertex3f(0.0f, 1.0f, 0.0f);
    gl().Vertex3f(-1.0f, 1.0f, 0.0f);
    gl().End();
    target->unbind();

    // The test never uploads the image itself; the texture object has to exist by now from
    // wrapping it in the render buffer and attaching that.
    const auto* data = static_cast<const GLTextureData*>(image->getTextureData());
    ASSERT_NE(data, nullptr);
    // The image needs 16 x 16 x 4 = 1024 bytes. The 16 bytes after it are a guard: byte 1024 must
    // still be 0xEE below, or the read wrote more than the image.
    std::vector<std::uint8_t> pixels(kSize * kSize * 4 + 16, 0xEE);
    gl().BindTexture(GL_TEXTURE_2D, data->getTextureObject());
    gl().GetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    gl().BindTexture(GL_TEXTURE_2D, 0);
    ASSERT_EQ(gl().GetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(pixels[kSize * kSize * 4], 0xEE);
    for (std::int32_t y = 0; y < kSize; ++y) {
        for (std::int32_t x = 0; x < kSize; ++x) {
            // Rows are tightly packed, since 4-byte pixels leave no alignment padding. For example
            // x = 3, y = 2 starts at (2 x 16 + 3) x 4 = 140.
            const std::size_t at = static_cast<std::size_t>((y * kSize + x) * 4);
            const Rgba actual{pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
            // Columns 0 to 7 hold the yellow quad and 8 to 15 still hold the green clear, so this
            // checks both the draw and its edge. ASSERT stops at the first wrong pixel instead of
            // reporting up to 256.
            const Rgba expected = x < kSize / 2 ? Rgba{255, 255, 0, 255} : Rgba{0, 255, 0, 255};
            ASSERT_EQ(actual, expected) << x << "," << y;
        }
    }
}

} // namespace
