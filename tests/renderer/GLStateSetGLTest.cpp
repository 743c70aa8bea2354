// The state set on the machine's real OpenGL: quads drawn under depth, blend
// and alpha states come out in the colours those states produce. Skips
// without a display.

#include "RealRendererTest.h"
#include "renderer/gl/GLLightingManager.h"
#include "renderer/gl/GLStateSet.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

using norvo::renderer::Renderer;
using norvo::renderer::StateSet;
using norvo::renderer::gl::GLDispatch;
using Pixel = std::array<int, 3>;

class GLStateSetGLTest : public norvo::testing::RealRendererTest {
protected:
    const GLDispatch& gl() const { return renderer->gl(); }
    StateSet& states() const { return *renderer->getStateSet(); }

    // A quad in normalised device coordinates at depth z.
    void quad(float left, float bottom, float right, float top, float z, std::array<float, 4> color) const {
        gl().Color4f(color[0], color[1], color[2], color[3]);
        gl().Begin(GL_QUADS);
        gl().Vertex3f(left, bottom, z);
        gl().Vertex3f(right, bottom, z);
        gl().Vertex3f(right, top, z);
        gl().Vertex3f(left, top, z);
        gl().End();
    }

    // The colour at window pixel (x, y), rows counted from the bottom.
    Pixel pixel(int x, int y) const {
        GLubyte rgba[4] = {0, 0, 0, 0};
        gl().ReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return {rgba[0], rgba[1], rgba[2]};
    }
};

// Channels within one step of 8-bit rounding.
void expectColor(const Pixel& actual, const Pixel& expected, const std::string& where) {
    for (std::size_t c = 0; c < 3; ++c) {
        EXPECT_NEAR(actual[c], expected[c], 1) << where << " channel " << c;
    }
}

TEST_F(GLStateSetGLTest, DepthBlendAndAlphaStatesShowInThePixels) {
    for (GLenum matrix : {GL_PROJECTION, GL_MODELVIEW}) {
        gl().MatrixMode(matrix);
        gl().LoadIdentity();
    }
    auto& depth = states().getDepthState().requested();
    depth.mEnabled = true;
    depth.mWriteEnabled = true;
    depth.mFunction = norvo::renderer::CMP_LESS;
    states().getMaterialState().requested().mLighting = false;
    states().getBlendState().requested().mEnabled = false;
    states().getAlphaState().requested().mEnabled = false;
    states().apply(StateSet::kAll);
    // The lighting manager starts with OpenGL's lighting on; these quads are unlit.
    renderer->getLightingManager()->setLightingEnabled(false);
    renderer->setClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    renderer->setClearDepth(1.0f);
    renderer->clear(Renderer::kClearColor | Renderer::kClearDepth);

    quad(-1, -1, 1, 1, 0.0f, {1, 0, 0, 1});    // red everywhere
    quad(-1, -1, 0, 1, 0.5f, {0, 1, 0, 1});    // behind the red: the depth test drops it

    states().getBlendState().requested() = {true, norvo::renderer::BLEND_SRC_ALPHA,
                                            norvo::renderer::BLEND_ONE_MINUS_SRC_ALPHA};
    states().apply(StateSet::kBlend);
    quad(0, -1, 1, 1, -0.5f, {0, 0, 1, 0.5f}); // half blue over the right half

    states().getAlphaState().requested() = {true, norvo::renderer::CMP_GREATER, 0.6f};
    states().apply(StateSet::kAlpha);
    quad(-1, 0, 1, 1, -0.8f, {1, 1, 1, 0.5f});  // fails the alpha test: the top half stays
    quad(-1, -1, 0, 0, -0.8f, {1, 1, 1, 0.8f}); // passes and blends over the bottom left
    gl().Finish();

    expectColor(pixel(200, 450), {255, 0, 0}, "top left");
    expectColor(pixel(600, 450), {128, 0, 128}, "top right");
    expectColor(pixel(600, 150), {128, 0, 128}, "bottom right");
    expectColor(pixel(200, 150), {255, 204, 204}, "bottom left");
    EXPECT_EQ(gl().GetError(), static_cast<GLenum>(GL_NO_ERROR));

    // The mirror matches what OpenGL reads back.
    states().readBackAll();
    EXPECT_TRUE(states().getDepthState().current().mEnabled);
    EXPECT_EQ(states().getAlphaState().current().mFunction, norvo::renderer::CMP_GREATER);
    EXPECT_FLOAT_EQ(states().getAlphaState().current().mReference, 0.6f);
    EXPECT_EQ(states().getBlendState().current().mDestination, norvo::renderer::BLEND_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(gl().GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GLStateSetGLTest, InitialisationLeavesNoErrorAndMesasDefaultMaterialReadsAsLightingOn) {
    EXPECT_EQ(gl().GetError(), static_cast<GLenum>(GL_NO_ERROR));
    const auto& material = states().getMaterialState().current();
    EXPECT_TRUE(material.mLighting);
    EXPECT_FLOAT_EQ(material.mDiffuse[0], 0.8f);
    // Applying what was read back is accepted by OpenGL, twice.
    states().apply(StateSet::kAll);
    states().apply(StateSet::kAll);
    EXPECT_EQ(gl().GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace
