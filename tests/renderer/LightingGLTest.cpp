// The lighting manager on the machine's real OpenGL (Mesa under Xvfb,
// opengl32 under Wine): a directional light and the global ambient light a
// quad to the expected colour, and OpenGL holds light positions as the view
// transform of what the manager publishes. (The Windows test program runs
// suites in reverse file order and no real renderer can be made after the
// capability probe's in one process, so this file's name must sort after
// GLRendererGLTest.cpp.)

#include "GlobalParameterEntry.h"
#include "RealRendererTest.h"
#include "renderer/ShaderParameter.h"
#include "renderer/gl/GLFeature.h"
#include "renderer/gl/GLFrameBuffer.h"
#include "renderer/gl/GLLightingManager.h"
#include "renderer/gl/GLRenderer.h"
#include "scene/FX.h"
#include "texture/PixelFormat.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

using ::core::SmartPtr;
using norvo::renderer::FrameBuffer;
using norvo::renderer::RenderBuffer;
using norvo::renderer::ShaderParameterVector4;
using norvo::renderer::Transform;
using norvo::renderer::gl::GLDispatch;
using norvo::renderer::gl::GLLightingManager;
using norvo::scene::Effect;
using norvo::scene::FX;
using Rgba = std::array<int, 4>;

SmartPtr<FX> light(std::int32_t kind, std::array<float, 4> axis, std::array<float, 4> position = {0, 0, 0, 1}) {
    SmartPtr<FX> fx(new FX("light", kind));
    Transform local;
    for (std::size_t c = 0; c < 4; ++c) {
        local.mMatrix[2][c] = axis[c];
        local.mMatrix[3][c] = position[c];
    }
    fx->setLocalTransform(local);
    fx->update(0.0f, false);
    return fx;
}

class LightingGLTest : public norvo::testing::FramebufferRendererTest {
protected:
    GLLightingManager& lights() const { return *renderer->getLightingManager(); }

    void send(FX& fx) const {
        FX* list[] = {&fx};
        lights().setRequestedLights(list, 1);
        lights().update(0xFFFFu);
    }

    // A quad over the whole target facing +z, white ambient and diffuse
    // material, no specular: its colour is ambient + diffuse x (n . l).
    void drawQuad() const {
        static constexpr float kWhite[4] = {1, 1, 1, 1};
        static constexpr float kBlack[4] = {0, 0, 0, 1};
        gl().Materialfv(GL_FRONT_AND_BACK, GL_AMBIENT, kWhite);
        gl().Materialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, kWhite);
        gl().Materialfv(GL_FRONT_AND_BACK, GL_SPECULAR, kBlack);
        gl().Materialfv(GL_FRONT_AND_BACK, GL_EMISSION, kBlack);
        gl().MatrixMode(GL_PROJECTION);
        gl().LoadIdentity();
        gl().MatrixMode(GL_MODELVIEW);
        gl().LoadIdentity();
        gl().Disable(GL_DEPTH_TEST);
        gl().Disable(GL_CULL_FACE);
        gl().Disable(GL_TEXTURE_2D);
        gl().Begin(GL_QUADS);
        gl().Normal3f(0, 0, 1);
        gl().Vertex3f(-1, -1, 0);
        gl().Vertex3f(1, -1, 0);
        gl().Vertex3f(1, 1, 0);
        gl().Vertex3f(-1, 1, 0);
        gl().End();
        gl().Finish();
    }

    Rgba pixel(int x, int y) const {
        GLubyte rgba[4] = {0, 0, 0, 0};
        gl().ReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return {rgba[0], rgba[1], rgba[2], rgba[3]};
    }
};

// Within one step of 8-bit rounding.
bool near(const Rgba& actual, const Rgba& expected) {
    for (std::size_t c = 0; c < 4; ++c) {
        if (std::abs(actual[c] - expected[c]) > 1) {
            return false;
        }
    }
    return true;
}

TEST_F(LightingGLTest, DirectionalLightAndGlobalAmbientLightAQuad) {
    struct Case {
        const char* what;
        std::array<float, 4> axis;
        Rgba expected;
    };
    // Light colour (0.5, 0.25, 0), intensity 1, ambient factor 0.2: global
    // ambient (0.1, 0.05, 0) plus diffuse (0.5, 0.25, 0) x (n . l).
    const Case cases[] = {
        {"pointing at the quad", {0, 0, -1, 0}, {153, 77, 0, 255}},    // n . l = 1
        {"slanted", {0, -0.8f, -0.6f, 0}, {102, 51, 0, 255}},          // n . l = 0.6
        {"from behind", {0, 0, 1, 0}, {26, 13, 0, 255}},                // ambient only
    };
    SmartPtr<RenderBuffer> colour = renderer->createRenderBuffer(norvo::texture::BF_RGBA, 32, 16);
    SmartPtr<FrameBuffer> target = renderer->createFrameBuffer(32, 16);
    target->attach(0, colour.get());
    target->bind();
    for (const Case& c : cases) {
        SmartPtr<FX> sun = light(Effect::KIND_DIRECTIONAL, c.axis);
        Effect::LightParameters& values = sun->getLightParameters();
        values.mColour[0] = 0.5f;
        values.mColour[1] = 0.25f;
        values.mColour[2] = 0.0f;
        values.mAmbientFactor = 0.2f;
        renderer->setClearColor(0, 0, 1, 1);
        renderer->clear(norvo::renderer::Renderer::kClearColor);
        send(*sun);
        drawQuad();
        for (const auto& [x, y] : {std::pair{1, 1}, std::pair{16, 8}, std::pair{30, 14}}) {
            const Rgba seen = pixel(x, y);
            EXPECT_TRUE(near(seen, c.expected))
                << c.what << " at " << x << "," << y << ": " << seen[0] << " " << seen[1] << " " << seen[2] << " "
                << seen[3];
        }
    }
    EXPECT_EQ(gl().GetError(), static_cast<GLenum>(GL_NO_ERROR));
    target->unbind();
}

TEST_F(LightingGLTest, OpenGLHoldsTheViewTransformOfThePublishedValues) {
    // Row-vector view: x -> -z, z -> x, then a shift of (1, 2, -10).
    const norvo::renderer::gl::GLRenderer::Matrix4 view = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 1, 2, -10, 1};
    renderer->setViewMatrix(view);
    SmartPtr<FX> sun = light(Effect::KIND_DIRECTIONAL, {0.6f, 0, 0.8f, 0});
    SmartPtr<FX> lamp = light(Effect::KIND_POINT, {0, 0, 1, 0}, {3, 4, 5, 1});
    FX* list[] = {sun.get(), lamp.get()};
    lights().setRequestedLights(list, 2);
    lights().update(0xFFFFu);

    const auto& published = norvo::testing::globalEntry<ShaderParameterVector4>(norvo::renderer::PM_LIGHT_POSITIONS);
    // OpenGL is sent the opposite of the published axis, then the view applies.
    const auto eye = [&](const float* p, float sign) {
        std::array<float, 4> e{};
        for (std::size_t j = 0; j < 4; ++j) {
            for (std::size_t i = 0; i < 4; ++i) {
                const float v = i < 3 ? sign * p[i] : p[3];
                e[j] += v * view[i * 4 + j];
            }
        }
        return e;
    };
    const std::array<float, 4> expected[] = {eye(published.element(0), -1.0f), eye(published.element(1), 1.0f)};
    for (GLenum i = 0; i < 2; ++i) {
        GLfloat position[4] = {9, 9, 9, 9};
        gl().GetLightfv(GL_LIGHT0 + i, GL_POSITION, position);
        for (std::size_t c = 0; c < 4; ++c) {
            EXPECT_NEAR(position[c], expected[i][c], 1e-5f) << "light " << i << " component " << c;
        }
    }
    // Spelled out: the sun towards (-0.6, 0, -0.8) in world space is (-0.8, 0, 0.6) in eye space.
    GLfloat sunPosition[4] = {};
    gl().GetLightfv(GL_LIGHT0, GL_POSITION, sunPosition);
    EXPECT_NEAR(sunPosition[0], -0.8f, 1e-6f);
    EXPECT_NEAR(sunPosition[2], 0.6f, 1e-6f);
    EXPECT_EQ(sunPosition[3], 0.0f);
    // The lamp at (3, 4, 5): (5 + 1, 4 + 2, -3 - 10).
    GLfloat lampPosition[4] = {};
    gl().GetLightfv(GL_LIGHT1, GL_POSITION, lampPosition);
    EXPECT_NEAR(lampPosition[0], 6.0f, 1e-5f);
    EXPECT_NEAR(lampPosition[1], 6.0f, 1e-5f);
    EXPECT_NEAR(lampPosition[2], -13.0f, 1e-5f);
    EXPECT_EQ(gl().GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace
