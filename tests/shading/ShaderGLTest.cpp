// The built-in shaders on the machine's real OpenGL: the passes the driver's
// features give them, and what a pass run leaves in OpenGL once the renderer
// applies its flags and updates the lights.

#include "renderer/RealRendererTest.h"
#include "renderer/gl/GLLightingManager.h"
#include "renderer/gl/GLStateSet.h"
#include "scene/EffectList.h"
#include "scene/FX.h"
#include "shading/ReflectionMaskShader.h"
#include "shading/ShaderManager.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using ::core::SmartPtr;
using norvo::renderer::ReflectionMaskShader;
using norvo::renderer::Shader;
using norvo::renderer::ShaderManager;
using norvo::renderer::StateSet;

// Starts from the real renderer of its base fixture, so the expectations are phrased through the
// caps and the light capacity, which differ between machines.
class ShaderGLTest : public norvo::testing::RealRendererTest {
protected:
    // One pass as the drawing code runs it: states, then lights.
    std::uint32_t runPass(Shader& shader) {
        const std::uint32_t flags = shader.nextPass(0);
        // The low eight bits of the flags name state groups. The texture bit is masked out, so the
        // texture group is not applied here.
        renderer->getStateSet()->apply(flags & 0xFF & ~StateSet::kTexture);
        renderer->getLightingManager()->update(flags);
        return flags;
    }
    GLint integer(GLenum name) {
        // If the query fails, the value stays at -1, which matches none of the enumerants the
        // tests expect.
        GLint value = -1;
        renderer->gl().GetIntegerv(name, &value);
        return value;
    }
};

TEST_F(ShaderGLTest, BuiltInsFollowTheDriversFeatures) {
    ShaderManager& manager = ShaderManager::instance();
    EXPECT_EQ(manager.getShader("<default.shader>"), Shader::sDefaultShader.get());
    // Two null pointers would satisfy the comparison above, so the built-in is checked for
    // existence separately.
    ASSERT_NE(Shader::sDefaultShader, nullptr);
    ASSERT_EQ(Shader::sDefaultShader->getPassCount(), 1u);
    EXPECT_EQ(Shader::sDefaultShader->getPass(0)->mLightsPerRepeat,
              static_cast<std::uint32_t>(renderer->getCaps().mMaxLights));
    auto* mask = dynamic_cast<ReflectionMaskShader*>(manager.getShader("<reflection.mask.shader>"));
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->getPassCount(), renderer->getCaps().mCubeMapTextures ? 2u : 1u);
    EXPECT_EQ(mask->getRenderer(), renderer);
}

TEST_F(ShaderGLTest, ErrorShaderLeavesAdditiveUnlitWireFrameInOpenGL) {
    ASSERT_NE(Shader::sErrorShader, nullptr);
    Shader& shader = *Shader::sErrorShader;
    // The error shader is a shared static, so context and lights are set here instead of relying
    // on what an earlier user left in it.
    shader.setRenderContext(nullptr);
    shader.setLights(nullptr);
    ASSERT_TRUE(shader.resetToFirstEnabledPass());
    shader.begin();
    // All eight group bits are set. Neither kLightingActive nor kMorePasses is, so this is one
    // unlit run.
    EXPECT_EQ(runPass(shader), Shader::kPassRun | 255u);
    const auto& gl = renderer->gl();
    // GL_POLYGON_MODE can return a front and a back value, so it needs two elements and cannot go
    // through integer().
    GLint modes[2] = {-1, -1};
    gl.GetIntegerv(GL_POLYGON_MODE, modes);
    EXPECT_EQ(modes[0], GL_LINE);
    EXPECT_EQ(gl.IsEnabled(GL_BLEND), GL_TRUE);
    EXPECT_EQ(integer(GL_BLEND_SRC), GL_ONE);
    EXPECT_EQ(integer(GL_BLEND_DST), GL_ONE);
    EXPECT_EQ(gl.IsEnabled(GL_LIGHTING), GL_FALSE);
    EXPECT_EQ(integer(GL_DEPTH_FUNC), GL_LEQUAL);
    EXPECT_EQ(gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ShaderGLTest, DefaultShaderLightsAsManyAsOpenGLHasThenTheRestInARepeat) {
    ASSERT_NE(Shader::sDefaultShader, nullptr);
    Shader& shader = *Shader::sDefaultShader;
    const auto capacity = renderer->getLightingManager()->getCapacity();
    ASSERT_GE(capacity, 2u);
    std::vector<SmartPtr<norvo::scene::FX>> frames;
    norvo::scene::EffectList lights;
    // One light more than OpenGL can hold: with a capacity of 8 there are 9 lights, 8 for the
    // first run and 1 for the repeat.
    for (std::uint32_t i = 0; i < capacity + 1; ++i) {
        frames.emplace_back(new norvo::scene::FX("light" + std::to_string(i)));
        lights.add(*frames.back());
    }
    // A limit of one repeat would drop the last light. The pass belongs to the shared shader, so
    // the limit goes back to 1 at the end.
    shader.getPass(0)->mMaxRepeats = 2;
    shader.setRenderContext(nullptr);
    shader.setLights(&lights);
    ASSERT_TRUE(shader.resetToFirstEnabledPass());
    shader.begin();

    EXPECT_EQ(runPass(shader), Shader::kPassRun | Shader::kMorePasses | Shader::kLightingActive | 255u);
    const auto& gl = renderer->gl();
    EXPECT_EQ(gl.IsEnabled(GL_LIGHTING), GL_TRUE);
    EXPECT_EQ(gl.IsEnabled(GL_LIGHT0 + capacity - 1), GL_TRUE);

    // The argument is 0 again, yet the shader moves on to its next repeat. Depth and blend are the
    // two groups reported this time.
    EXPECT_EQ(runPass(shader), Shader::kPassRun | Shader::kLightingActive | StateSet::kDepth | StateSet::kBlend);
    EXPECT_EQ(gl.IsEnabled(GL_LIGHT0), GL_TRUE);
    // The first run had this light on, so its being off shows that the update switches off slots
    // the repeat does not use.
    EXPECT_EQ(gl.IsEnabled(GL_LIGHT1), GL_FALSE);
    // Starts as the opposite of the expected value, so a query that writes nothing fails the test.
    GLboolean depthWrites = GL_TRUE;
    gl.GetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
    EXPECT_EQ(depthWrites, GL_FALSE);
    EXPECT_EQ(integer(GL_BLEND_DST), GL_ONE);
    shader.getPass(0)->mMaxRepeats = 1;
    EXPECT_EQ(gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace
