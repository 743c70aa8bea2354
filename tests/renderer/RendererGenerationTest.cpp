// One generation per renderer initialisation decides what is current: on
// the recording OpenGL, what a reinitialisation leaves of the objects made
// before it (never bound, never deleted in the new context).

#include "FakeDevice.h"
#include "FakeRendererTest.h"
#include "core/Exception.h"
#include "renderer/gl/GLFrameBuffer.h"
#include "renderer/gl/GLRenderer.h"
#include "renderer/gl/GLStateSet.h"
#include "renderer/gl/GLTextureData.h"
#include "shading/Shader.h"
#include "texture/PixelFormat.h"
#include "texture/Surface.h"
#include "texture/Texture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using ::core::SmartPtr;
using norvo::renderer::Shader;
using norvo::renderer::gl::GLFrameBuffer;
using norvo::renderer::gl::GLTextureData;
using norvo::texture::Texture;

class RendererGenerationTest : public norvo::testing::FakeRendererTest {
protected:
    static SmartPtr<Texture> texture() {
        SmartPtr<Texture> texture(new Texture("generation.texture"));
        texture->setMode(Texture::kMode2D);
        texture->setFormat(norvo::texture::BF_RGB);
        texture->setExtents(4, 4, 1);
        texture->setMipMap(false);
        texture->setKeepHostData(true);
        texture->addSurface(new norvo::texture::Surface(4, norvo::texture::BF_RGB, 4));
        return texture;
    }
};

TEST_F(RendererGenerationTest, AReinitialisationMakesEverythingOfTheLastOneStale) {
    device.gl.setLimit(GL_MAX_TEXTURE_UNITS, 4);
    device.gl.setLimit(GL_MAX_TEXTURE_IMAGE_UNITS, 4);
    *device.gl.mExtensions += " GL_EXT_framebuffer_object";
    auto& renderer = this->renderer();
    ASSERT_EQ(renderer.getCaps().mTextureUnits, 4);
    const std::uint64_t serial = renderer.getSerial();
    const std::uint64_t generation = renderer.getGeneration();
    SmartPtr<Texture> kept = texture();
    renderer.uploadTexture(*kept);
    SmartPtr<norvo::renderer::TextureData> oldData(kept->getTextureData());
    const auto oldName = static_cast<const GLTextureData&>(*oldData).getTextureObject();
    const SmartPtr<Shader> oldDefault = Shader::sDefaultShader;
    ::core::SmartPtr<norvo::renderer::FrameBuffer> oldTarget = renderer.createFrameBuffer(8, 8);
    ASSERT_TRUE(oldDefault->hasLiveRenderer());

    device.gl.setLimit(GL_MAX_TEXTURE_UNITS, 8);
    device.gl.setLimit(GL_MAX_TEXTURE_IMAGE_UNITS, 8);
    renderer.reinitialize();
    EXPECT_EQ(renderer.getSerial(), serial);
    EXPECT_NE(renderer.getGeneration(), generation);
    EXPECT_EQ(renderer.getCaps().mTextureUnits, 8);

    // Whatever address the new state set took, the old shader is not live.
    EXPECT_FALSE(oldDefault->hasLiveRenderer());
    EXPECT_EQ(oldDefault->getRendererGeneration(), generation);
    EXPECT_TRUE(Shader::sDefaultShader->hasLiveRenderer());
    EXPECT_NE(Shader::sDefaultShader.get(), oldDefault.get());

    // Texture data of the last context is rebuilt, never bound.
    EXPECT_FALSE(oldData->isOf(&renderer));
    EXPECT_EQ(kept->getCurrentTextureData(), nullptr);
    renderer.uploadTexture(*kept);
    ASSERT_NE(kept->getTextureData(), oldData.get());
    EXPECT_TRUE(kept->getTextureData()->isOf(&renderer));
    EXPECT_EQ(kept->getTextureData()->getRendererSerial(), serial);

    // The old frame buffer belongs to no context any more.
    auto& stale = static_cast<GLFrameBuffer&>(*oldTarget);
    EXPECT_THROW(stale.bind(), ::core::IllegalStateException);

    // Dropping the old objects deletes nothing in the new context, where
    // their names may mean other objects.
    device.gl.clearCalls();
    oldData = nullptr;
    oldTarget = nullptr;
    EXPECT_FALSE(device.gl.called("glDeleteTextures(1, " + std::to_string(oldName) + ")"));
    EXPECT_TRUE(device.gl.callsStartingWith("glDeleteFramebuffers").empty());
}

} // namespace
