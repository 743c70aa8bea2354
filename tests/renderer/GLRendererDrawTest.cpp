// The frame sequence, clearing and the debug primitives on the recording
// OpenGL: the exact calls, the states they leave and the frame statistics.

#include "FakeDevice.h"
#include "renderer/ShaderParameter.h"
#include "renderer/gl/GLLightingManager.h"
#include "renderer/gl/GLRenderer.h"
#include "renderer/gl/GLStateSet.h"
#include "shading/Material.h"
#include "texture/Stage.h"
#include "texture/Texture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

using norvo::renderer::GlobalParameters;
using norvo::renderer::PM_FRAME_TIME;
using norvo::renderer::Renderer;
using norvo::renderer::RendererSettings;
using norvo::renderer::ShaderParameterFloat;
using norvo::renderer::StateSet;
using norvo::renderer::gl::GLRenderer;
using Calls = std::vector<std::string>;

// Creates the renderer with default settings before each test and shuts it down afterwards, while
// the fake device it was created on still exists. The plain renderer pointer is good only until
// that shutdown.
class GLRendererDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        GLRenderer::create({0, 1}, settings, device.windowing, device.driver);
        renderer = static_cast<GLRenderer*>(Renderer::getInstance());
    }
    void TearDown() override {
        if (Renderer::getInstance() != nullptr) {
            Renderer::getInstance()->shutdown();
        }
    }

    // The calls from the first one that starts with the prefix to the end.
    Calls callsFrom(const std::string& prefix) const {
        const Calls& calls = device.gl.mCalls;
        // rfind with position 0 can match only at the start of the line, so this is a prefix test.
        // With no match the result is empty, and the comparisons in the tests then fail.
        const auto first = std::find_if(calls.begin(), calls.end(),
                                        [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
        return Calls(first, calls.end());
    }
    std::ptrdiff_t indexOf(const std::string& line) const {
        const Calls& calls = device.gl.mCalls;
        // A line that was not recorded gives the number of calls, which is past every real index.
        // A check that it comes before some other call therefore fails, as it should.
        return std::find(calls.begin(), calls.end(), line) - calls.begin();
    }

    norvo::testing::FakeDevice device;
    RendererSettings settings;
    GLRenderer* renderer = nullptr;
};

TEST_F(GLRendererDrawTest, BeginFrameZeroesTheStatisticsCountsTheFrameAndPublishesTheFrameTime) {
    auto* frameTime = GlobalParameters::instance().getAs<ShaderParameterFloat>(PM_FRAME_TIME);
    ASSERT_NE(frameTime, nullptr);
    // Leaves a count of 5 behind, so that the zero after beginFrame is a real reset.
    renderer->countTextureSwitches(5);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // update() advances the timer and returns the measured seconds. beginFrame has to publish this
    // very value, hence the exact comparison of floats below; the sleep before it keeps the value
    // above zero.
    const float seconds = renderer->getFrameTimer().update();
    ASSERT_GT(seconds, 0.0f);
    const std::uint32_t frame = renderer->getFrameNumber();
    const std::uint32_t changes = frameTime->getChangeCount();

    EXPECT_TRUE(renderer->beginFrame());
    EXPECT_EQ(renderer->getFrameNumber(), frame + 1);
    EXPECT_EQ(renderer->getFrameStatistics().mTextureSwitches, 0u);
    EXPECT_EQ(frameTime->getValue(), seconds);
    EXPECT_EQ(frameTime->getChangeCount(), changes + 1);

    // Read, not advanced: a second frame without a tick sees the same time.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(renderer->beginFrame());
    EXPECT_EQ(frameTime->getValue(), seconds);
    // The count rises by one per frame even though the value is the same as before.
    EXPECT_EQ(frameTime->getChangeCount(), changes + 2);
    EXPECT_TRUE(renderer->endFrame());
}

TEST_F(GLRendererDrawTest, ClearWritesEverythingItClears) {
    // One row of the table: the bits to clear, the three states set beforehand, and the complete
    // list of calls that clear() may make.
    struct Case {
        const char* name;
        std::uint32_t bits;
        bool scissor;
        bool depthWrites;
        std::int32_t colorMask;
        Calls expected;
    };
    // OpenGL's clear bits are 16384 for colour, 256 for depth and 1024 for stencil, so all three
    // together are 17664. The third case starts with colour and depth writes fully on, so
    // switching the scissor test off is the one state call it needs.
    const Case cases[] = {
        {"colour with colour writes only", Renderer::kClearColor, false, true, 1,
         {"glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE)", "glClear(16384)"}},
        {"depth without depth writes", Renderer::kClearDepth, false, false, 3,
         {"glDepthMask(GL_TRUE)", "glClear(256)"}},
        {"scissor on, all three", Renderer::kClearColor | Renderer::kClearDepth | Renderer::kClearStencil, true,
         true, 3, {"glDisable(GL_SCISSOR_TEST)", "glClear(17664)"}},
        // What is not cleared keeps its state.
        {"stencil only", Renderer::kClearStencil, false, false, 1, {"glClear(1024)"}},
    };
    StateSet& states = *renderer->getStateSet();
    for (const Case& c : cases) {
        states.getCullState().requested().mScissorEnabled = c.scissor;
        states.getDepthState().requested().mWriteEnabled = c.depthWrites;
        states.getMaterialState().requested().mColorMask = c.colorMask;
        // Brings OpenGL in line with the requested states before the record is emptied. Otherwise
        // calls left over from the setup would be mixed with those of clear().
        states.apply(StateSet::kAll);
        device.gl.clearCalls();

        renderer->clear(c.bits);
        EXPECT_EQ(device.gl.mCalls, c.expected) << c.name;
        // clear() does not put back what it changed: the scissor test that was on in the third
        // case stays off afterwards.
        EXPECT_FALSE(states.getCullState().requested().mScissorEnabled) << c.name;
        // Depth writes are on afterwards if they were on before or if depth was cleared. The
        // second case goes from off to on; the stencil case stays off.
        EXPECT_EQ(states.getDepthState().requested().mWriteEnabled,
                  c.depthWrites || (c.bits & Renderer::kClearDepth) != 0)
            << c.name;
        // A colour clear leaves the mask at 3, so the first case goes from 1 to 3. The stencil
        // case keeps its 1.
        EXPECT_EQ(states.getMaterialState().requested().mColorMask,
                  (c.bits & Renderer::kClearColor) != 0 ? 3 : c.colorMask)
            << c.name;
    }
}

TEST_F(GLRendererDrawTest, LinesTrianglesAndQuadsSendTheirPointsInOrder) {
    device.gl.clearCalls();
    renderer->drawLine({1, 2, 3}, {4, 5, 6});
    renderer->drawTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    renderer->drawQuad({0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1});
    // The whole record is compared, so these three calls may send nothing but their points:
    // setting colour or other state is left to the caller.
    EXPECT_EQ(device.gl.mCalls, (Calls{"glBegin(GL_LINES)", "glVertex3fv(1, 2, 3)", "glVertex3fv(4, 5, 6)", "glEnd()",
                                       "glBegin(GL_TRIANGLES)", "glVertex3fv(0, 0, 0)", "glVertex3fv(1, 0, 0)",
                                       "glVertex3fv(0, 1, 0)", "glEnd()", "glBegin(GL_QUADS)", "glVertex3fv(0, 0, 1)",
                                       "glVertex3fv(1, 0, 1)", "glVertex3fv(1, 1, 1)", "glVertex3fv(0, 1, 1)",
                                       "glEnd()"}));
}

TEST_F(GLRendererDrawTest, SphereIsThreeLoopsOfTwentyPointsUntexturedAndOpaque) {
    StateSet& states = *renderer->getStateSet();
    // Alpha test, blending and a texture are all requested first, so the checks below show that
    // drawSphere itself turns them off.
    states.getAlphaState().requested().mEnabled = true;
    states.getBlendState().requested().mEnabled = true;
    ::core::SmartPtr<norvo::texture::Texture> texture(new norvo::texture::Texture("sphere.test"));
    states.getTextureState().getStage(0)->setTexture(texture.get());
    device.gl.clearCalls();

    renderer->drawSphere(1.0f, 2.0f, 3.0f, 2.0f);

    EXPECT_FALSE(states.getAlphaState().requested().mEnabled);
    EXPECT_FALSE(states.getBlendState().requested().mEnabled);
    EXPECT_EQ(states.getTextureState().getStage(0)->getTexture(), nullptr);
    // The one reference left is the test's own, so the stage has really let go of the texture.
    EXPECT_EQ(texture->getRefCount(), 1);
    EXPECT_EQ(device.gl.mEnabled.count(GL_ALPHA_TEST), 0u);
    EXPECT_EQ(device.gl.mEnabled.count(GL_BLEND), 0u);

    const Calls drawn = callsFrom("glBegin");
    // A loop is 22 calls: glBegin, 20 points and glEnd. Three loops make 66, and loop n starts at
    // n * 22. Starting from the first glBegin leaves out the state calls made before it.
    ASSERT_EQ(drawn.size(), 3u * 22u);
    std::vector<std::array<float, 3>> points;
    for (std::size_t loop = 0; loop < 3; ++loop) {
        EXPECT_EQ(drawn[loop * 22], "glBegin(GL_LINE_LOOP)");
        EXPECT_EQ(drawn[loop * 22 + 21], "glEnd()");
        for (std::size_t i = 1; i <= 20; ++i) {
            std::array<float, 3> p{};
            // Reads the coordinates back from the recorded text. The assertion stops the test at a
            // line of another form, before its zeros could pass for a point.
            ASSERT_EQ(std::sscanf(drawn[loop * 22 + i].c_str(), "glVertex3fv(%f, %f, %f)", &p[0], &p[1], &p[2]), 3)
                << drawn[loop * 22 + i];
            points.push_back(p);
        }
    }
    // Point k of a loop is at 18 k degrees: 18, 90, 180, 270 and 360 degrees.
    const struct {
        // Point k of loop n has index 20 * n + k - 1. Index 24 is loop 1, k = 5, at 90 degrees:
        // the centre (1, 2, 3) plus the radius 2 along z gives (1, 2, 5). The first loop lies in
        // the xy plane, the second in xz and the third in yz.
        std::size_t index;
        std::array<float, 3> point;
    } expected[] = {
        {0, {2.902113f, 2.618034f, 3.0f}}, {4, {1.0f, 4.0f, 3.0f}},       {9, {-1.0f, 2.0f, 3.0f}},
        {14, {1.0f, 0.0f, 3.0f}},          {19, {3.0f, 2.0f, 3.0f}},      {20, {2.902113f, 2.0f, 3.618034f}},
        {24, {1.0f, 2.0f, 5.0f}},          {29, {-1.0f, 2.0f, 3.0f}},     {39, {3.0f, 2.0f, 3.0f}},
        {40, {1.0f, 3.902113f, 3.618034f}}, {44, {1.0f, 2.0f, 5.0f}},     {49, {1.0f, 0.0f, 3.0f}},
        {54, {1.0f, 2.0f, 1.0f}},          {59, {1.0f, 4.0f, 3.0f}},
    };
    for (const auto& e : expected) {
        for (std::size_t axis = 0; axis < 3; ++axis) {
            // The points come from sine and cosine and have been through text, so they are
            // compared with a small tolerance.
            EXPECT_NEAR(points[e.index][axis], e.point[axis], 1e-5f) << "point " << e.index << " axis " << axis;
        }
    }
}

TEST_F(GLRendererDrawTest, AxesAreRedGreenBlueUnlitAndDepthTested) {
    StateSet& states = *renderer->getStateSet();
    // Each state is set to the opposite of what the axes need and then applied. drawAxes therefore
    // has to make a call for each, and the order of those calls can be checked.
    states.getAlphaState().requested().mEnabled = true;
    states.getMaterialState().requested().mLighting = true;
    states.getDepthState().requested().mEnabled = false;
    states.apply(StateSet::kAll);
    auto& lighting = *renderer->getLightingManager();
    ASSERT_TRUE(lighting.isLightingOn());
    // With no current material, the default one found afterwards must have been set by drawAxes.
    renderer->setCurrentMaterial(nullptr);
    ASSERT_NE(norvo::renderer::Material::sDefaultMaterial, nullptr);
    device.gl.clearCalls();

    renderer->drawAxes();

    EXPECT_EQ(renderer->getCurrentMaterial(), norvo::renderer::Material::sDefaultMaterial.get());

    // Marks the first line drawn; all the state calls below have to come before it, or the red
    // axis would be drawn with the wrong states.
    const std::ptrdiff_t firstLine = indexOf("glBegin(GL_LINES)");
    EXPECT_LT(indexOf("glColor4fv(1, 0, 0, 1)"), firstLine);
    EXPECT_LT(indexOf("glEnable(GL_DEPTH_TEST)"), firstLine);
    EXPECT_LT(indexOf("glDepthFunc(GL_LEQUAL)"), firstLine);
    EXPECT_LT(indexOf("glDisable(GL_ALPHA_TEST)"), firstLine);
    EXPECT_LT(indexOf("glDisable(GL_LIGHTING)"), firstLine);
    // This covers everything from the first line to the end of the record. Green and blue are set
    // between the lines, and lighting comes back only after the last axis, since lit lines would
    // not show their plain colours.
    EXPECT_EQ(callsFrom("glBegin"),
              (Calls{"glBegin(GL_LINES)", "glVertex3fv(0, 0, 0)", "glVertex3fv(2000, 0, 0)", "glEnd()",
                     "glColor4fv(0, 1, 0, 1)", "glBegin(GL_LINES)", "glVertex3fv(0, 0, 0)", "glVertex3fv(0, 2000, 0)",
                     "glEnd()", "glColor4fv(0, 0, 1, 1)", "glBegin(GL_LINES)", "glVertex3fv(0, 0, 0)",
                     "glVertex3fv(0, 0, 2000)", "glEnd()", "glEnable(GL_LIGHTING)"}));
    EXPECT_TRUE(lighting.isLightingOn());
    EXPECT_EQ(device.gl.mEnabled.count(GL_LIGHTING), 1u);

    // With lighting off it stays off.
    lighting.setLightingEnabled(false);
    // The lighting manager now reports lighting as off, which is what drawAxes has to find and
    // leave alone.
    lighting.setLightingOn(false);
    device.gl.clearCalls();
    renderer->drawAxes();
    // Lighting is switched on again only if it was on before, so here no such call may appear at
    // all.
    EXPECT_TRUE(device.gl.callsStartingWith("glEnable(GL_LIGHTING)").empty());
    EXPECT_FALSE(lighting.isLightingOn());
}

} // namespace
