// The state set on the recording OpenGL: what each apply sends, what a second
// identical apply sends (nothing), what readBack finds.

#include "FakeDevice.h"
#include "GlobalParameterEntry.h"
#include "LogCapture.h"
#include "renderer/ShaderParameter.h"
#include "renderer/gl/GLRenderer.h"
#include "renderer/gl/GLStateSet.h"
#include "renderer/gl/GLTextureData.h"
#include "texture/Stage.h"
#include "texture/Surface.h"
#include "texture/Texture.h"
#include "texture/TextureException.h"
#include "texture/TexturePool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <string>
#include <vector>

namespace {

using norvo::renderer::BlendState;
using norvo::renderer::DepthState;
using norvo::renderer::GlobalParameters;
using norvo::renderer::MaterialState;
using norvo::renderer::Renderer;
using norvo::renderer::RendererSettings;
using norvo::renderer::ShaderParameterFloat;
using norvo::renderer::ShaderParameterMatrix4Ref;
using norvo::renderer::ShaderParameterVector4Ref;
using norvo::renderer::State;
using norvo::renderer::StateSet;
using norvo::renderer::gl::GLRenderer;
using norvo::renderer::gl::GLStateSet;
using norvo::renderer::gl::GLTextureData;
using norvo::texture::Stage;
using norvo::texture::Texture;
using norvo::texture::TexturePool;
using Calls = std::vector<std::string>;

using norvo::testing::globalEntry;

// Drives the real renderer and state set against a fake OpenGL that keeps its calls as text and
// its state in maps. A typical test writes to a state's requested record, calls the fixture's
// apply, and compares the returned calls, in order, with the list it expects; a further apply then
// shows what counts as settled. The read-back tests go the other way: they plant values in the
// fake and look at the records that come out. The renderer is a global instance, so create() has
// to come before renderer() or states(), and shutdown() has to run while the fake it was created
// on still exists.
class GLStateSetTest : public ::testing::Test {
protected:
    // The body of a destructor runs before the members are destroyed, so the renderer shuts down
    // while device and settings are still alive. Shutting down makes OpenGL calls, which need the
    // fake.
    ~GLStateSetTest() override { shutdown(); }

    GLRenderer& create() { return create(device); }
    // Takes the device as an argument so that table tests can start each case on a fake of their
    // own. The settings are passed on here, so a test that wants other ones, such as a rotated
    // viewport, has to change them before this call.
    GLRenderer& create(norvo::testing::FakeDevice& on) {
        GLRenderer::create({0, 1}, settings, on.windowing, on.driver);
        return renderer();
    }
    // The null check makes this harmless when no renderer was created, and lets a test shut down
    // in its own body although the destructor calls this again.
    void shutdown() {
        if (Renderer::getInstance() != nullptr) {
            Renderer::getInstance()->shutdown();
        }
    }
    // Neither the pointer nor the type is checked: create() must have run, and it makes the
    // instance a GLRenderer, which is what the cast relies on.
    GLRenderer& renderer() { return static_cast<GLRenderer&>(*Renderer::getInstance()); }
    GLStateSet& states() { return *renderer().getStateSet(); }

    // The calls an apply sends (to the newest fake).
    Calls apply(std::uint32_t bits = StateSet::kAll) {
        // Asks for the current fake instead of using the device member, because the table tests
        // create the renderer on a local one. Clearing the record first means the result holds
        // this apply alone, without calls left over from creation, uploads or an apply made
        // directly on a state.
        norvo::fakes::FakeGL& gl = *norvo::fakes::FakeGL::current();
        gl.clearCalls();
        states().apply(bits);
        // Returned by value, so a test can keep the list while later applies clear and refill the
        // fake's record.
        return gl.mCalls;
    }

    // Writes the request and sends nothing. The returned reference is to the live requested
    // record, so a test can go on editing the box between applies.
    norvo::renderer::CullRecord& requestScissor(std::int32_t x, std::int32_t y, std::int32_t width,
                                                std::int32_t height) {
        auto& cull = states().getCullState().requested();
        cull.mScissorEnabled = true;
        cull.mX = x;
        cull.mY = y;
        cull.mWidth = width;
        cull.mHeight = height;
        return cull;
    }

    // A texture with pixels, uploaded to the renderer.
    ::core::SmartPtr<Texture> uploadedTexture(const char* name) {
        ::core::SmartPtr<Texture> texture = TexturePool::makeCheckerTexture(name, {{255, 0}, {0, 255}});
        renderer().uploadTexture(*texture);
        return texture;
    }
    // Gives 0 both when the texture has no data yet and when its data is of another type, since
    // dynamic_cast yields null in either case. OpenGL never hands out 0 as a texture name, which
    // is why tests assert on it before building the expected bind call.
    static GLuint objectOf(const Texture& texture) {
        const auto* data = dynamic_cast<const GLTextureData*>(texture.getTextureData());
        return data != nullptr ? data->getTextureObject() : 0;
    }

    norvo::testing::FakeDevice device;
    RendererSettings settings;
};

// Runs a table of requests, each on a new fake and a new renderer, so no case inherits state from
// the one before. The comparison is exact: a missing call, an extra call or a different order
// fails.
TEST_F(GLStateSetTest, EachStateSendsItsChangeOnceAndNothingTheSecondTime) {
    struct Case {
        const char* what;
        std::function<void(GLStateSet&)> request;
        // The complete list the first apply must send after the request; the apply after that must
        // send an empty one.
        Calls first;
    };
    const Case cases[] = {
        {"depth",
         [](GLStateSet& s) {
             auto& r = s.getDepthState().requested();
             r.mEnabled = true;
             // Three changed fields give three calls in a fixed order: switch, function, write
             // mask.
             r.mFunction = norvo::renderer::CMP_GREATER;
             r.mWriteEnabled = false;
         },
         {"glEnable(GL_DEPTH_TEST)", "glDepthFunc(GL_GREATER)", "glDepthMask(GL_FALSE)"}},
        {"depth range",
         [](GLStateSet& s) {
             auto& r = s.getDepthState().requested();
             // The depth test is not requested here, and the range is still sent, alone: the range
             // does not depend on the test being on.
             r.mCustomRange = true;
             r.mNear = 0.25f;
             r.mFar = 0.75f;
         },
         {"glDepthRange(0.25, 0.75)"}},
        {"blend",
         [](GLStateSet& s) {
             s.getBlendState().requested() = {true, norvo::renderer::BLEND_SRC_ALPHA,
                                              norvo::renderer::BLEND_ONE_MINUS_SRC_ALPHA};
         },
         {"glEnable(GL_BLEND)", "glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA)"}},
        {"alpha",
         [](GLStateSet& s) { s.getAlphaState().requested() = {true, norvo::renderer::CMP_GEQUAL, 0.5f}; },
         {"glEnable(GL_ALPHA_TEST)", "glAlphaFunc(GL_GEQUAL, 0.5)"}},
        {"cull",
         [](GLStateSet& s) {
             // The switch and the face are separate calls. The face is sent here because front
             // differs from what a new context has.
             s.getCullState().requested().mCullEnabled = true;
             s.getCullState().requested().mFace = norvo::renderer::FACE_FRONT;
         },
         {"glEnable(GL_CULL_FACE)", "glCullFace(GL_FRONT)"}},
        {"polygon",
         [](GLStateSet& s) { s.getPolygonState().requested().mMode = norvo::renderer::POLYGON_LINE; },
         {"glPolygonMode(GL_FRONT_AND_BACK, GL_LINE)"}},
        {"colour mask",
         [](GLStateSet& s) { s.getMaterialState().requested().mColorMask = MaterialState::kColorWrites; },
         {"glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE)"}},
        {"alpha reference alone",
         [](GLStateSet& s) {
             // Settles the switch, the function and a reference of 0.5 first; the fixture's apply
             // drops these calls from the record. After that the reference alone differs, so
             // glAlphaFunc goes out again with its unchanged function and there is no second
             // glEnable.
             s.getAlphaState().requested() = {true, norvo::renderer::CMP_GEQUAL, 0.5f};
             s.getAlphaState().apply();
             s.getAlphaState().requested().mReference = 0.75f;
         },
         {"glAlphaFunc(GL_GEQUAL, 0.75)"}},
        {"diffuse",
         [](GLStateSet& s) {
             // Two components are written; the 0.8 and 1 in the expected calls are what was read
             // from OpenGL at the start. With lighting on, a diffuse change goes out twice, as the
             // material's diffuse and as the current colour.
             float* diffuse = s.getMaterialState().requested().mDiffuse;
             diffuse[0] = 0.5f;
             diffuse[1] = 0.25f;
         },
         {"glMaterialfv(GL_FRONT, GL_DIFFUSE, 0.5, 0.25, 0.8, 1)", "glColor4fv(0.5, 0.25, 0.8, 1)"}},
        // Each colour changed in one later component alone.
        {"ambient green", [](GLStateSet& s) { s.getMaterialState().requested().mAmbient[1] = 0.5f; },
         {"glMaterialfv(GL_FRONT, GL_AMBIENT, 0.2, 0.5, 0.2, 1)"}},
        {"diffuse blue",
         [](GLStateSet& s) { s.getMaterialState().requested().mDiffuse[2] = 0.5f; },
         {"glMaterialfv(GL_FRONT, GL_DIFFUSE, 0.8, 0.8, 0.5, 1)", "glColor4fv(0.8, 0.8, 0.5, 1)"}},
        {"diffuse alpha",
         [](GLStateSet& s) { s.getMaterialState().requested().mDiffuse[3] = 0.5f; },
         {"glMaterialfv(GL_FRONT, GL_DIFFUSE, 0.8, 0.8, 0.8, 0.5)", "glColor4fv(0.8, 0.8, 0.8, 0.5)"}},
        {"specular blue", [](GLStateSet& s) { s.getMaterialState().requested().mSpecular[2] = 0.5f; },
         {"glMaterialfv(GL_FRONT, GL_SPECULAR, 0, 0, 0.5, 0)"}},
        {"emission alpha", [](GLStateSet& s) { s.getMaterialState().requested().mEmission[3] = 0.5f; },
         {"glMaterialfv(GL_FRONT, GL_EMISSION, 0, 0, 0, 0.5)"}},
        {"out-of-range indices send the defaults",
         [](GLStateSet& s) {
             // The bad indices lie on both sides of the tables: 99, 40, 7 and 5 are too high, -3
             // and -1 too low. Each must turn into a fixed default before it is used as an index,
             // for example depth function 99 into GL_ALWAYS and both blend factors into GL_ONE.
             // The second apply must still be empty, so a replaced value has to count as settled
             // too.
             s.getDepthState().requested().mEnabled = true;
             s.getDepthState().requested().mFunction = 99;
             s.getBlendState().requested() = {true, -3, 40};
             s.getCullState().requested().mCullEnabled = true;
             s.getCullState().requested().mFace = 7;
             s.getPolygonState().requested().mFace = -1;
             s.getPolygonState().requested().mMode = 5;
         },
         {"glEnable(GL_DEPTH_TEST)", "glDepthFunc(GL_ALWAYS)", "glEnable(GL_BLEND)", "glBlendFunc(GL_ONE, GL_ONE)",
          "glEnable(GL_CULL_FACE)", "glCullFace(GL_BACK)", "glPolygonMode(GL_BACK, GL_FILL)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared inside the loop, so it is destroyed at the end of the case; the shutdown below
        // has to come before that.
        norvo::testing::FakeDevice fresh; // OpenGL as a new context has it
        create(fresh);
        apply(); // settles what initialisation left requested
        c.request(states());
        // The order matters: this apply makes the request current, and the next one proves that it
        // did.
        EXPECT_EQ(apply(), c.first);
        EXPECT_EQ(apply(), Calls{});
        shutdown();
    }
}

// The requested box counts y from the top, while OpenGL counts from the bottom. With 600 rows, a
// box at y 20 that is 50 high starts at 600 - 20 - 50 = 530.
TEST_F(GLStateSetTest, ScissorBoxIsFlippedToWindowRowsAndSentWhileOn) {
    create();
    auto& cull = requestScissor(10, 20, 100, 50);
    EXPECT_EQ(apply(StateSet::kCull), (Calls{"glEnable(GL_SCISSOR_TEST)", "glScissor(10, 530, 100, 50)"}));
    // An unchanged box is sent again on every apply while the scissor is on, but the switch is
    // not. This state is therefore an exception to the rule that a settled state sends nothing.
    EXPECT_EQ(apply(StateSet::kCull), Calls{"glScissor(10, 530, 100, 50)"});
    // Compares addresses: after an apply, the state points at the renderer's own viewport, the one
    // the box was flipped against, and not at a copy.
    EXPECT_EQ(states().getCullState().getScissorViewport(), &renderer().getViewport());

    // Values from a stream cannot wrap the arithmetic.
    cull.mY = INT_MAX;
    // With y and height both at INT_MAX, 600 - y - height is about -4.29 billion, below what 32
    // bits hold, so the result has to be computed wider and clamped to -2147483648. The negative
    // width becomes 0, because glScissor rejects negative sizes.
    cull.mWidth = -5;
    cull.mHeight = INT_MAX;
    EXPECT_EQ(apply(StateSet::kCull), Calls{"glScissor(10, -2147483648, 0, 2147483647)"});

    // The record still holds the extreme box, but with the scissor off it is not sent: one
    // glDisable, then nothing.
    cull.mScissorEnabled = false;
    EXPECT_EQ(apply(StateSet::kCull), Calls{"glDisable(GL_SCISSOR_TEST)"});
    EXPECT_EQ(apply(StateSet::kCull), Calls{});
}

TEST_F(GLStateSetTest, RotatedScissorSwapsTheAxes) {
    // Set before create(), which is where the renderer receives the settings.
    settings.mViewport.mRotated = true;
    create();
    requestScissor(10, 20, 100, 50);
    // The rotated viewport is 800 high: (y, 800 - (800 - x), height, width).
    EXPECT_EQ(apply(StateSet::kCull), (Calls{"glEnable(GL_SCISSOR_TEST)", "glScissor(20, 10, 50, 100)"}));
}

TEST_F(GLStateSetTest, RotatedScissorReadBackTurnsTheBoxBack) {
    settings.mViewport.mRotated = true;
    create();
    // Planted after create(), so the values can reach the record by way of the explicit readBack
    // below and not through the renderer's start-up. The four box numbers differ, so a swapped
    // axis or size would show.
    device.gl.mEnabled.insert(GL_SCISSOR_TEST);
    device.gl.mState[GL_SCISSOR_BOX] = {1, 2, 30, 40};
    states().getCullState().readBack();
    const auto& cull = states().getCullState().requested();
    // x = window width - box y, y = box x, and the sizes swapped.
    EXPECT_EQ((std::vector<int>{cull.mX, cull.mY, cull.mWidth, cull.mHeight}), (std::vector<int>{798, 1, 40, 30}));
}

// The offset follows the same rule as the scissor box: while a mode is on, factor and units are
// sent on every apply, and the switch only when it changes. The values 1.5 and -2 differ in size
// and sign, so exchanged arguments would be noticed.
TEST_F(GLStateSetTest, PolygonOffsetIsSentWithFactorThenUnitsOnEveryApplyWhileOn) {
    create();
    // Settles whatever creation left requested, so that the lists below hold nothing but polygon
    // calls.
    apply();
    auto& polygon = states().getPolygonState().requested();
    polygon.mOffsetModes = norvo::renderer::OFFSET_FILL;
    polygon.mOffsetFactor = 1.5f;
    polygon.mOffsetUnits = -2.0f;
    EXPECT_EQ(apply(StateSet::kPolygon), (Calls{"glEnable(GL_POLYGON_OFFSET_FILL)", "glPolygonOffset(1.5, -2)"}));
    EXPECT_EQ(apply(StateSet::kPolygon), Calls{"glPolygonOffset(1.5, -2)"});
    // No mode at all: the disable is sent once, and the offset values stop being sent even though
    // they are still in the record.
    polygon.mOffsetModes = 0;
    EXPECT_EQ(apply(StateSet::kPolygon), Calls{"glDisable(GL_POLYGON_OFFSET_FILL)"});
    EXPECT_EQ(apply(StateSet::kPolygon), Calls{});
}

// glClear obeys the scissor box and the write masks. With the scissor on and the depth and colour
// writes off, as requested here, a clear would miss pixels or change nothing, so the renderer has
// to put all three right before it clears.
TEST_F(GLStateSetTest, ClearTurnsOffTheScissorAndOnTheWritesItNeeds) {
    create();
    states().getCullState().requested().mScissorEnabled = true;
    states().getDepthState().requested().mWriteEnabled = false;
    states().getMaterialState().requested().mColorMask = 0;
    apply();
    // The clear does not go through the fixture's apply, so the record has to be emptied by hand.
    device.gl.clearCalls();
    renderer().clear(Renderer::kClearColor | Renderer::kClearDepth);
    // The order is the point: all three corrections come before glClear. Its argument is the
    // colour bit 16384 plus the depth bit 256.
    EXPECT_EQ(device.gl.mCalls, (Calls{"glDisable(GL_SCISSOR_TEST)", "glDepthMask(GL_TRUE)",
                                       "glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE)", "glClear(16640)"}));
}

// The camera's range arrives through its own setter, not through the requested record, and must
// still be sent just once. Setting a default-constructed range takes it away, and the state then
// sends OpenGL's default of 0 to 1, again once.
TEST_F(GLStateSetTest, CameraDepthRangeIsSentOnceAndTheDefaultRestoredOnce) {
    create();
    apply();
    states().getDepthState().setCameraRange({true, 0.1f, 0.5f});
    EXPECT_EQ(apply(StateSet::kDepth), Calls{"glDepthRange(0.1, 0.5)"});
    EXPECT_EQ(apply(StateSet::kDepth), Calls{});
    states().getDepthState().setCameraRange({});
    EXPECT_EQ(apply(StateSet::kDepth), Calls{"glDepthRange(0, 1)"});
    EXPECT_EQ(apply(StateSet::kDepth), Calls{});
}

TEST_F(GLStateSetTest, MaterialPublishesItsValuesAndResetsWhenLightingGoesOff) {
    create();
    auto& material = states().getMaterialState();
    auto& r = material.requested();
    r.mLighting = true;
    // 200 is clamped to 128, the upper limit of GL_SHININESS. The comparison has to use the
    // clamped value as well: 200 against a current 128 would differ on every apply and send the
    // call again each time.
    r.setShininess(200.0f); // beyond what OpenGL accepts
    apply();
    // The shininess is clamped before it is sent, and not sent again.
    EXPECT_TRUE(device.gl.called("glMaterialf(GL_FRONT, GL_SHININESS, 128)"));
    EXPECT_EQ(apply(StateSet::kMaterial), Calls{});

    GlobalParameters& parameters = GlobalParameters::instance();
    // Pairs a parameter's number with the array in the current record that it must refer to.
    // Keeping the addresses, not the values, lets the loop check that the parameters point
    // straight into the record.
    const std::pair<std::int32_t, const float*> published[] = {
        {27, material.current().mAmbient},
        {28, material.current().mDiffuse},
        {29, material.current().mSpecular},
        {30, material.current().mEmission},
    };
    for (const auto& [meaning, value] : published) {
        auto* parameter = parameters.getAs<ShaderParameterVector4Ref>(meaning);
        ASSERT_NE(parameter, nullptr);
        // Pointer equality, not equal contents: the parameter holds a reference, so a later change
        // to the current record shows through it without being published again.
        EXPECT_EQ(parameter->getValueRef(), value) << meaning;
    }
    // Shininess is published as a plain float and not by reference, and it is the clamped 128 that
    // arrives, not the requested 200.
    EXPECT_EQ(globalEntry<ShaderParameterFloat>(31).getValue(), 128.0f);

    // Written through the reference taken at the top, after the state has settled and without
    // another call to requested(). The set must notice such a write when it applies, so it cannot
    // depend on requested() being called again.
    r.mLighting = false;
    EXPECT_EQ(apply(StateSet::kMaterial),
              (Calls{"glMaterialfv(GL_FRONT, GL_AMBIENT, 0, 0, 0, 1)", "glMaterialfv(GL_FRONT, GL_DIFFUSE, 1, 1, 1, 1)",
                     "glMaterialfv(GL_FRONT, GL_SPECULAR, 1, 1, 1, 1)", "glMaterialf(GL_FRONT, GL_SHININESS, 32)",
                     "glMaterialfv(GL_FRONT, GL_EMISSION, 0, 0, 0, 1)", "glDisable(GL_COLOR_MATERIAL)"}));
    // The reset changes the published shininess too, so that parameter matches the 32 just sent to
    // OpenGL.
    EXPECT_EQ(globalEntry<ShaderParameterFloat>(31).getValue(), 32.0f);
    // The colour still follows the requested diffuse.
    r.mDiffuse[2] = 0.0f;
    // With lighting off, a diffuse change goes out as the current colour alone, with no
    // glMaterialfv. The 0.8 values show that the reset sent white to the material but left the
    // requested diffuse as it was.
    EXPECT_EQ(apply(StateSet::kMaterial), Calls{"glColor4fv(0.8, 0.8, 0, 1)"});

    // The parameters outlive the state set: they go back to their defaults.
    shutdown();
    // Only the parameter numbers are used from here on. The addresses in the table pointed into
    // the state set, which is gone after the shutdown, so they must not be read.
    for (const auto& [meaning, value] : published) {
        EXPECT_TRUE(globalEntry<ShaderParameterVector4Ref>(meaning).refersToDefault()) << meaning;
    }
}

TEST_F(GLStateSetTest, EqualsComparesTheRequestedFieldsItIsDefinedFor) {
    create();
    // A second set on the same renderer serves as the unchanged side of each comparison. It is a
    // local, so it is destroyed before the fixture's destructor shuts that renderer down.
    GLStateSet other(renderer(), 2);
    other.readBackAll();
    states().readBackAll();
    struct Case {
        const char* what;
        std::function<void(GLStateSet&)> change;
        std::function<const State&(GLStateSet&)> state;
        // True marks a field that equals leaves out: its change must go unnoticed. That holds for
        // the ambient colour, the near value while no custom range is on, and a stage's matrix.
        bool equal;
    };
    const Case cases[] = {
        {"ambient", [](GLStateSet& s) { s.getMaterialState().requested().mAmbient[0] = 0.9f; },
         [](GLStateSet& s) -> const State& { return s.getMaterialState(); }, true},
        {"diffuse", [](GLStateSet& s) { s.getMaterialState().requested().mDiffuse[0] = 0.9f; },
         [](GLStateSet& s) -> const State& { return s.getMaterialState(); }, false},
        {"depth near and far", [](GLStateSet& s) { s.getDepthState().requested().mNear = 0.3f; },
         [](GLStateSet& s) -> const State& { return s.getDepthState(); }, true},
        {"depth custom range", [](GLStateSet& s) { s.getDepthState().requested().mCustomRange = true; },
         [](GLStateSet& s) -> const State& { return s.getDepthState(); }, false},
        {"scissor height", [](GLStateSet& s) { s.getCullState().requested().mHeight = 3; },
         [](GLStateSet& s) -> const State& { return s.getCullState(); }, false},
        {"offset units", [](GLStateSet& s) { s.getPolygonState().requested().mOffsetUnits = 2.0f; },
         [](GLStateSet& s) -> const State& { return s.getPolygonState(); }, false},
        {"stage matrix", [](GLStateSet& s) { s.getTextureState().getStage(1)->getMatrix().mMatrix[3][0] = 5.0f; },
         [](GLStateSet& s) -> const State& { return s.getTextureState(); }, true},
        {"stage mode", [](GLStateSet& s) { s.getTextureState().getStage(1)->setMode(Stage::kModeAdd); },
         [](GLStateSet& s) -> const State& { return s.getTextureState(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new set for each case, read back from the same OpenGL as the other one, so the two
        // agree until the single change below and changes do not pile up.
        GLStateSet changed(renderer(), 2);
        changed.readBackAll();
        c.change(changed);
        // Nothing has been applied since the change, so a difference can only come from the
        // requested records.
        EXPECT_EQ(c.state(changed).equals(c.state(other)), c.equal);
    }
    // States of different kinds are never equal, whatever they hold; equals has to check the kind
    // before it compares fields.
    EXPECT_FALSE(states().getDepthState().equals(states().getBlendState()));
}

// Plants one value per field in the fake, mostly unlike OpenGL's defaults so that a field that was
// not read stands out. The closing apply leaves out cull and polygon because the scissor and the
// offset are on here, and those two are sent on every apply.
TEST_F(GLStateSetTest, ReadBackFindsAKnownState) {
    create();
    norvo::fakes::FakeGL& gl = device.gl;
    gl.mEnabled.insert({GL_DEPTH_TEST, GL_BLEND, GL_CULL_FACE, GL_SCISSOR_TEST, GL_POLYGON_OFFSET_LINE});
    gl.mEnabled.erase(GL_ALPHA_TEST);
    gl.mState[GL_DEPTH_FUNC] = {double(GL_GEQUAL)};
    gl.mState[GL_DEPTH_WRITEMASK] = {0};
    gl.mState[GL_DEPTH_RANGE] = {0.2, 0.6};
    gl.mState[GL_BLEND_SRC] = {double(GL_DST_COLOR)};
    gl.mState[GL_BLEND_DST] = {double(GL_SRC_ALPHA_SATURATE)};
    gl.mState[GL_ALPHA_TEST_FUNC] = {double(GL_NOTEQUAL)};
    gl.mState[GL_ALPHA_TEST_REF] = {0.25};
    gl.mState[GL_CULL_FACE_MODE] = {double(GL_FRONT_AND_BACK)};
    gl.mState[GL_SCISSOR_BOX] = {1, 2, 30, 40};
    // OpenGL reports two polygon modes, front first and then back. The record has room for one,
    // and the test expects the second: point, for both faces.
    gl.mState[GL_POLYGON_MODE] = {double(GL_FILL), double(GL_POINT)};
    gl.mState[GL_POLYGON_OFFSET_FACTOR] = {1.5};
    gl.mState[GL_POLYGON_OFFSET_UNITS] = {-2};
    gl.mState[GL_COLOR_WRITEMASK] = {1, 1, 1, 0};
    gl.mMaterial[{GL_FRONT, GL_DIFFUSE}] = {1, 1, 1, 1};
    // The fourth component, 0.9, is planted to be lost: the record keeps the shininess in that
    // place, so the specular colour must read as 0.1, 0.2, 0.3, 12.
    gl.mMaterial[{GL_FRONT, GL_SPECULAR}] = {0.1f, 0.2f, 0.3f, 0.9f};
    gl.mMaterial[{GL_FRONT, GL_SHININESS}] = {12};
    states().readBackAll();

    const auto& depth = states().getDepthState();
    // The state is checked through current() and requested() alike, because a read-back has to
    // fill both. If it filled just one, the next apply would see a difference and send calls.
    EXPECT_TRUE(depth.current().mEnabled);
    EXPECT_FALSE(depth.current().mWriteEnabled);
    EXPECT_EQ(depth.current().mFunction, norvo::renderer::CMP_GEQUAL);
    EXPECT_FLOAT_EQ(depth.current().mNear, 0.2f);
    EXPECT_FLOAT_EQ(depth.current().mFar, 0.6f);
    // A range of 0.2 to 0.6 was read, yet that does not count as a requested custom range. The
    // closing apply also shows that the range is not put back to 0 to 1 just because the flag is
    // off.
    EXPECT_FALSE(depth.current().mCustomRange);
    EXPECT_TRUE(depth.equals(depth));
    EXPECT_EQ(depth.requested().mFunction, norvo::renderer::CMP_GEQUAL);

    const auto& blend = states().getBlendState().requested();
    EXPECT_TRUE(blend.mEnabled);
    EXPECT_EQ(blend.mSource, norvo::renderer::BLEND_DST_COLOR);
    EXPECT_EQ(blend.mDestination, norvo::renderer::BLEND_SRC_ALPHA_SATURATE);

    const auto& alpha = states().getAlphaState().requested();
    EXPECT_FALSE(alpha.mEnabled);
    EXPECT_EQ(alpha.mFunction, norvo::renderer::CMP_NOTEQUAL);
    EXPECT_FLOAT_EQ(alpha.mReference, 0.25f);

    const auto& cull = states().getCullState().requested();
    EXPECT_TRUE(cull.mCullEnabled);
    EXPECT_EQ(cull.mFace, norvo::renderer::FACE_FRONT_AND_BACK);
    EXPECT_TRUE(cull.mScissorEnabled);
    // Without rotation the box is stored as OpenGL has it, with its y not flipped.
    EXPECT_EQ((std::vector<int>{cull.mX, cull.mY, cull.mWidth, cull.mHeight}), (std::vector<int>{1, 2, 30, 40}));
    // After a read-back the box belongs to the render context's viewport, whereas after an apply
    // the state points at the renderer's viewport.
    EXPECT_EQ(states().getCullState().getScissorViewport(), &renderer().getRenderContext()->getSettings().mViewport);

    const auto& polygon = states().getPolygonState().requested();
    EXPECT_EQ(polygon.mFace, norvo::renderer::FACE_FRONT_AND_BACK);
    EXPECT_EQ(polygon.mMode, norvo::renderer::POLYGON_POINT);
    EXPECT_EQ(polygon.mOffsetModes, norvo::renderer::OFFSET_LINE);
    EXPECT_FLOAT_EQ(polygon.mOffsetFactor, 1.5f);
    EXPECT_FLOAT_EQ(polygon.mOffsetUnits, -2.0f);

    const auto& material = states().getMaterialState().requested();
    EXPECT_FALSE(material.mLighting); // a white diffuse reads as lighting off
    EXPECT_EQ((std::vector<float>(material.mSpecular, material.mSpecular + 4)),
              (std::vector<float>{0.1f, 0.2f, 0.3f, 12.0f}));
    EXPECT_FLOAT_EQ(material.mAmbient[0], 0.2f);
    EXPECT_EQ(material.mColorMask, MaterialState::kColorWrites);

    // What was read is what OpenGL has: applying it sends nothing.
    EXPECT_EQ(apply(StateSet::kAll & ~StateSet::kCull & ~StateSet::kPolygon & ~StateSet::kMaterial), Calls{});
}

TEST_F(GLStateSetTest, TextureReadBackKeepsCoordinateWorkBelowTheCoordinateSets) {
    create();
    const auto& textures = states().getGLTextureState();
    // The checks on units 8 and 15 below rest on these two counts, so the test stops here if the
    // first is different.
    ASSERT_EQ(textures.getUnitCount(), 16);
    EXPECT_EQ(textures.getCoordinateUnits(), 8);
    // The fake keys a unit's state by target times 0x10000 plus the parameter name, so equal names
    // under different targets do not collide.
    device.gl.mUnitState[{GL_TEXTURE2, GL_TEXTURE_ENV * 0x10000u + GL_TEXTURE_ENV_MODE}] = {double(GL_ADD)};
    device.gl.mUnitState[{GL_TEXTURE2, GL_TEXTURE_ENV * 0x10000u + GL_RGB_SCALE}] = {4.0};
    device.gl.mActiveTexture = GL_TEXTURE2;
    // Texture generation switches are kept per unit, with the unit number shifted left by 20 bits
    // and added to the OpenGL name.
    device.gl.mEnabled.insert(GL_TEXTURE_GEN_T + (2u << 20));
    device.gl.mUnitState[{GL_TEXTURE2, GL_T * 0x10000u + GL_TEXTURE_GEN_MODE}] = {double(GL_NORMAL_MAP)};
    device.gl.clearCalls();
    states().getTextureState().readBack();
    EXPECT_EQ(device.gl.mError, static_cast<GLenum>(GL_NO_ERROR));
    const Stage* unit2 = textures.getCurrentStage(2);
    EXPECT_EQ(unit2->getMode(), Stage::kModeAdd);
    // The stage does not store the factor itself: a factor of 4 reads as 3, while setScale(2)
    // sends a factor of 2.
    EXPECT_EQ(unit2->getScale(), 3);
    // Generation flags use one byte per coordinate, S lowest, then T, then R. The normal map
    // planted on T is the value 4 in the second byte, hence 0x0400.
    EXPECT_EQ(unit2->getTexgen().mFlags, 0x0400u);
    // The combine environment reads as no mode, so the first apply sets one.
    EXPECT_EQ(textures.getCurrentStage(0)->getMode(), 0);
    // Requested stages are left alone.
    EXPECT_EQ(states().getTextureState().getStage(2)->getMode(), Stage::kModeModulate);
    // Planes and generation queries stop at unit 7; the last unit stays selected.
    const Calls calls = device.gl.mCalls;
    // Units are visited in rising order, so everything from the first selection of unit 8 to the
    // end belongs to units 8 to 15, where no generation call may appear.
    const auto unit8 = std::find(calls.begin(), calls.end(), "glActiveTexture(GL_TEXTURE8)");
    ASSERT_NE(unit8, calls.end());
    for (auto it = unit8; it != calls.end(); ++it) {
        EXPECT_EQ(it->find("TexGen"), std::string::npos) << *it;
        EXPECT_EQ(it->find("GL_TEXTURE_GEN"), std::string::npos) << *it;
    }
    EXPECT_EQ(device.gl.mActiveTexture, static_cast<GLenum>(GL_TEXTURE0 + 15));
    // Both planes of S, T and R on each of the eight coordinate units.
    for (const char* plane : {"GL_OBJECT_PLANE", "GL_EYE_PLANE"}) {
        // Two string literals cannot be joined with +, so the plane's name has to be a std::string
        // first.
        const std::string p = plane;
        for (const std::string& call : {"glTexGenfv(GL_S, " + p + ", 1, 0, 0, 0)", "glTexGenfv(GL_T, " + p + ", 0, 1, 0, 0)",
                                        "glTexGenfv(GL_R, " + p + ", 0, 0, 1, 0)"}) {
            // Exactly eight: fewer would mean a coordinate unit was left out, more that a unit
            // without coordinates was touched.
            EXPECT_EQ(std::count(calls.begin(), calls.end(), call), 8) << call;
        }
    }
}

// When both targets are enabled on a unit, fixed-function OpenGL samples the cube map and ignores
// the 2D texture. Binding the new texture is therefore not enough; the old target has to be
// disabled.
TEST_F(GLStateSetTest, AUnitSwitchingFromACubeMapTo2DDisablesTheCubeMap) {
    create();
    apply();
    ::core::SmartPtr<Texture> cube(new Texture("state.cube"));
    cube->setMode(Texture::kModeCube);
    cube->setFormat(norvo::texture::BF_RGB);
    cube->setExtents(2, 2, 1);
    cube->setMipMap(false);
    // A cube map needs all six faces, and surfaces number them from 1, not 0.
    for (std::int32_t face = 1; face <= 6; ++face) {
        auto* surface = new norvo::texture::Surface(2, norvo::texture::BF_RGB, 2);
        surface->setFace(face);
        cube->addSurface(surface);
    }
    renderer().uploadTexture(*cube);
    ::core::SmartPtr<Texture> flat = uploadedTexture("state.flat");
    ASSERT_NE(objectOf(*cube), 0u);
    Stage& stage = *states().getTextureState().getStage(0);
    stage.setTexture(cube.get());
    apply(StateSet::kTexture);
    EXPECT_EQ(device.gl.mEnabled.count(GL_TEXTURE_CUBE_MAP), 1u);
    stage.setTexture(flat.get());
    EXPECT_EQ(apply(StateSet::kTexture),
              (Calls{"glActiveTexture(GL_TEXTURE0)", "glDisable(GL_TEXTURE_CUBE_MAP)", "glEnable(GL_TEXTURE_2D)",
                     "glBindTexture(GL_TEXTURE_2D, " + std::to_string(objectOf(*flat)) + ")"}));
    EXPECT_EQ(device.gl.mEnabled.count(GL_TEXTURE_CUBE_MAP), 0u);
}

TEST_F(GLStateSetTest, TexgenTurnedOffIsDisabled) {
    create();
    apply();
    ::core::SmartPtr<Texture> texture = uploadedTexture("state.texgen");
    Stage& stage = *states().getTextureState().getStage(0);
    stage.setTexture(texture.get());
    // Sphere mapping on S and, shifted by one byte, on T.
    stage.setTexgen(Stage::Texgen::kSphereMap | (Stage::Texgen::kSphereMap << 8));
    apply(StateSet::kTexture);
    EXPECT_TRUE(device.gl.called("glEnable(GL_TEXTURE_GEN_T)"));
    stage.setTexgen(0);
    // Each coordinate is disabled on its own. The texture did not change, so the unit is selected
    // but not bound again.
    EXPECT_EQ(apply(StateSet::kTexture),
              (Calls{"glActiveTexture(GL_TEXTURE0)", "glDisable(GL_TEXTURE_GEN_S)", "glDisable(GL_TEXTURE_GEN_T)"}));
}

// Traces two units through a first and a second apply. Unit 0 has just a texture; unit 1 also
// adds, doubles, generates S and has a matrix, so its calls show where each of these falls in the
// order. The matrix mode is queried before the switch to GL_TEXTURE and put back at the end.
TEST_F(GLStateSetTest, TexturedUnitsBindOnceAndThenOnlyReselect) {
    create();
    apply();
    ::core::SmartPtr<Texture> first = uploadedTexture("state.first");
    ::core::SmartPtr<Texture> second = uploadedTexture("state.second");
    ASSERT_NE(objectOf(*first), 0u);
    ASSERT_NE(objectOf(*second), 0u);
    auto& textures = states().getTextureState();
    textures.getStage(0)->setTexture(first.get());
    Stage& unit1 = *textures.getStage(1);
    unit1.setTexture(second.get());
    unit1.setMode(Stage::kModeAdd);
    unit1.setScale(2);
    unit1.setTexgen(Stage::Texgen::kSphereMap);
    unit1.setMatrixEnabled(true);
    unit1.getMatrix().mMatrix[3][0] = 0.5f;
    const std::string bindFirst = "glBindTexture(GL_TEXTURE_2D, " + std::to_string(objectOf(*first)) + ")";
    const std::string bindSecond = "glBindTexture(GL_TEXTURE_2D, " + std::to_string(objectOf(*second)) + ")";
    // Taken beforehand because the test checks the increase, one per unit, and not the total.
    const std::uint32_t switchesBefore = renderer().getFrameStatistics().mTextureSwitches;

    EXPECT_EQ(apply(StateSet::kTexture),
              (Calls{"glActiveTexture(GL_TEXTURE0)", "glEnable(GL_TEXTURE_2D)", bindFirst,
                     "glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, 8448)", "glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, 8448)",
                     "glActiveTexture(GL_TEXTURE1)", "glEnable(GL_TEXTURE_2D)", bindSecond,
                     "glGetIntegerv(GL_MATRIX_MODE)", "glMatrixMode(GL_TEXTURE)", "glLoadMatrixf(ptr)",
                     "glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, 260)", "glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, 8448)",
                     "glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, 2)", "glTexEnvf(GL_TEXTURE_ENV, GL_ALPHA_SCALE, 1)",
                     "glEnable(GL_TEXTURE_GEN_S)", "glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP)",
                     "glMatrixMode(GL_MODELVIEW)"}));
    EXPECT_EQ(renderer().getFrameStatistics().mTextureSwitches, switchesBefore + 2);
    // Row 3, column 0 of the stage's matrix is element 3 * 4 + 0 = 12, OpenGL's x translation.
    // Unit 0 must keep 0 there, which shows that the matrix was loaded with unit 1 selected.
    EXPECT_FLOAT_EQ(device.gl.textureMatrix(1)[12], 0.5f);
    EXPECT_FLOAT_EQ(device.gl.textureMatrix(0)[12], 0.0f);

    // Nothing changed: each textured unit is selected, and the enabled matrix loaded again.
    EXPECT_EQ(apply(StateSet::kTexture),
              (Calls{"glActiveTexture(GL_TEXTURE0)", "glActiveTexture(GL_TEXTURE1)", "glGetIntegerv(GL_MATRIX_MODE)",
                     "glMatrixMode(GL_TEXTURE)", "glLoadMatrixf(ptr)", "glMatrixMode(GL_MODELVIEW)"}));

    // Shutdown lets OpenGL drop both textures before the state set goes.
    device.gl.clearCalls();
    shutdown();
    EXPECT_EQ(device.gl.callsStartingWith("glDisable(GL_TEXTURE_2D)").size(), 2u);
    // The one reference left is the test's own pointer, so the shut-down renderer no longer holds
    // the texture.
    EXPECT_EQ(first->getRefCount(), 1);
}

TEST_F(GLStateSetTest, ReflectionTexgenMultipliesTheMirroredCameraRotationOnEveryApply) {
    create();
    apply();
    ::core::SmartPtr<Texture> texture = uploadedTexture("state.reflection");
    // A camera turned 90 degrees about z, placed away from the origin.
    const float world[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 7, 8, 9, 1};
    auto* cameraWorld = GlobalParameters::instance().getAs<ShaderParameterMatrix4Ref>(3);
    ASSERT_NE(cameraWorld, nullptr);
    // The parameter keeps the address of this local array and outlives the test, so it has to be
    // reset before the array goes out of scope.
    cameraWorld->setValueRef(world);
    Stage& stage = *states().getTextureState().getStage(0);
    stage.setTexture(texture.get());
    // The third byte belongs to R, and 5 there selects the reflection map; S and T stay without
    // generation.
    stage.setTexgen(0x050000);
    const Calls first = apply(StateSet::kTexture);
    EXPECT_TRUE(std::find(first.begin(), first.end(), "glEnable(GL_TEXTURE_GEN_R)") != first.end());
    EXPECT_TRUE(std::find(first.begin(), first.end(), "glTexGeni(GL_R, GL_TEXTURE_GEN_MODE, GL_REFLECTION_MAP)") !=
                first.end());
    EXPECT_EQ(device.gl.callsStartingWith("glEnable(GL_TEXTURE_GEN_S)").size(), 0u);
    // Rotation only, column 0 negated, no translation.
    const norvo::fakes::FakeGL::Matrix expected = {0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Traced by rows: negating the first column turns -1, 0, 0 into 1, 0, 0 and leaves the other
    // rows alone, and the translation 7, 8, 9 is replaced by zeros.
    EXPECT_EQ(device.gl.textureMatrix(0), expected);
    const Calls second = apply(StateSet::kTexture);
    EXPECT_EQ(second, (Calls{"glActiveTexture(GL_TEXTURE0)", "glGetIntegerv(GL_MATRIX_MODE)",
                             "glMatrixMode(GL_TEXTURE)", "glLoadIdentity()", "glMultMatrixf(ptr)",
                             "glMatrixMode(GL_MODELVIEW)"}));
    // The matrix is multiplied in on every apply, so the camera can turn without the stage
    // changing. Loading the identity first keeps the products from piling up, and the result stays
    // the same.
    EXPECT_EQ(device.gl.textureMatrix(0), expected);
    cameraWorld->resetValueRef();
}

TEST_F(GLStateSetTest, UnknownStageModeModulatesWithOneWarningPerValue) {
    create();
    apply();
    ::core::SmartPtr<Texture> texture = uploadedTexture("state.mode");
    auto& textures = states().getTextureState();
    textures.getStage(0)->setTexture(texture.get());
    textures.getStage(1)->setTexture(texture.get());
    // Makes unit 1 switch the matrix mode, so the test can also check that GL_MODELVIEW comes back
    // when the stage's mode is unknown.
    textures.getStage(1)->setMatrixEnabled(true);
    textures.getStage(1)->setMode(7);
    norvo::testing::LogCapture log;
    Calls calls = apply(StateSet::kTexture);
    // Unit 0 modulates as asked, unit 1 instead of mode 7.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, 8448)"), 2);
    EXPECT_EQ(device.gl.matrixMode(), static_cast<GLenum>(GL_MODELVIEW));
    EXPECT_EQ(textures.getCurrentStage(0)->getTexture(), texture.get());
    EXPECT_EQ(textures.getCurrentStage(1)->getTexture(), texture.get());
    // The current stage keeps the 7 that was asked for, not the mode used in its place.
    EXPECT_EQ(textures.getCurrentStage(1)->getMode(), 7);
    // Another value warns once too; the first one again says nothing.
    for (const std::int32_t mode : {0, 7, 0, 7}) {
        textures.getStage(1)->setMode(mode);
        apply(StateSet::kTexture);
    }
    EXPECT_EQ(log.at(logging::LEVEL_WARNING), (Calls{"Unknown texture stage mode 7: modulating instead",
                                                     "Unknown texture stage mode 0: modulating instead"}));
    EXPECT_TRUE(log.at(logging::LEVEL_ERROR).empty());
}

TEST_F(GLStateSetTest, FailedUploadDrawsWithTheErrorTexture) {
    create();
    apply();
    ::core::SmartPtr<norvo::renderer::TextureData> errorData = TexturePool::getInstance()->getErrorTextureData();
    ASSERT_NE(errorData, nullptr);
    const GLuint errorObject = static_cast<GLTextureData&>(*errorData).getTextureObject();
    ::core::SmartPtr<Texture> broken(new Texture("state.broken"));
    // Both ways of uploading an image are made to fail, so the outcome does not depend on which
    // one the renderer picks.
    device.gl.mCallErrors["glTexImage2D"] = GL_OUT_OF_MEMORY;
    device.gl.mCallErrors["gluBuild2DMipmaps"] = GL_OUT_OF_MEMORY;
    states().getTextureState().getStage(0)->setTexture(broken.get());
    norvo::testing::LogCapture log;
    const Calls calls = apply(StateSet::kTexture);
    EXPECT_TRUE(std::find(calls.begin(), calls.end(), "glBindTexture(GL_TEXTURE_2D, " + std::to_string(errorObject) +
                                                          ")") != calls.end());
    // Has to be an assert: back() on an empty list is undefined.
    ASSERT_FALSE(log.at(logging::LEVEL_ERROR).empty());
    EXPECT_EQ(log.at(logging::LEVEL_ERROR).back(),
              "Unable to upload texture 'state.broken': drawing with the error texture");
    // The current stage names the error texture, although the stage was given the broken one.
    EXPECT_EQ(states().getTextureState().getCurrentStage(0)->getTexture(), TexturePool::getInstance()->getErrorTexture());

    // Not tried again: no more texture names, no more error lines.
    for (int i = 0; i < 4; ++i) {
        const Calls again = apply(StateSet::kTexture);
        // rfind with position 0 can match at the start alone, so this counts the lines that begin
        // with glGenTextures.
        EXPECT_EQ(std::count_if(again.begin(), again.end(),
                                [](const std::string& line) { return line.rfind("glGenTextures", 0) == 0; }),
                  0);
    }
    EXPECT_EQ(log.at(logging::LEVEL_ERROR).size(), 1u);
    EXPECT_EQ(states().getTextureState().getCurrentStage(0)->getTexture(), TexturePool::getInstance()->getErrorTexture());
}

TEST_F(GLStateSetTest, TextureOfAnUnknownKindDrawsAsNoTexture) {
    create();
    apply();
    ::core::SmartPtr<Texture> texture = uploadedTexture("state.kind");
    // The mode changes after a valid upload, and the data is then created again, so the renderer
    // meets a real texture whose kind it does not know.
    texture->setMode(9);
    renderer().createTextureData(*texture);
    states().getTextureState().getStage(0)->setTexture(texture.get());
    const Calls calls = apply(StateSet::kTexture);
    // An unknown kind has no OpenGL target. Passing 0 on as one would raise GL_INVALID_ENUM, so
    // neither an enable nor a bind may carry it.
    for (const std::string& line : calls) {
        EXPECT_EQ(line.find("glEnable(0)"), std::string::npos) << line;
        EXPECT_EQ(line.find("glBindTexture(0"), std::string::npos) << line;
    }
    EXPECT_EQ(device.gl.mError, static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(states().getTextureState().getCurrentStage(0)->getTexture(), nullptr);
    EXPECT_EQ(states().getGLTextureState().getEnabledTarget(0), 0u);
}

TEST_F(GLStateSetTest, WithoutUnitSelectionOnlyUnitZeroIsWorkedOn) {
    // Both names of the entry point are removed, and before create(), because the unit count
    // depends on what the renderer finds there.
    device.gl.mMissingEntryPoints = {"glActiveTexture", "glActiveTextureARB"};
    create();
    EXPECT_EQ(states().getTextureState().getUnitCount(), 1);
    ::core::SmartPtr<Texture> texture = uploadedTexture("state.single");
    states().getTextureState().getStage(0)->setTexture(texture.get());
    const Calls calls = apply(StateSet::kTexture);
    EXPECT_TRUE(std::find(calls.begin(), calls.end(), "glEnable(GL_TEXTURE_2D)") != calls.end());
    EXPECT_EQ(device.gl.callsStartingWith("glActiveTexture").size(), 0u);
}

} // namespace

// The set skips states that nothing was written to since they settled; a
// change made behind its back (a state applied or read back on its own, a
// subset of bits, the camera) must still reach OpenGL.
TEST_F(GLStateSetTest, SkippingSettledStatesNeverHidesAChange) {
    struct Case {
        const char* what;
        std::function<void(GLStateSet&)> behindTheSet;
        Calls next;
    };
    const Case cases[] = {
        {"a state applied on its own, then its request taken back",
         [](GLStateSet& s) {
             // OpenGL now has the depth test on, while the request ends up at its old value.
             // Comparing with the request the set last saw would find no change, so the set has to
             // compare with what was really sent.
             s.getDepthState().requested().mEnabled = true;
             s.getDepthState().apply();
             s.getDepthState().requested().mEnabled = false;
         },
         {"glDisable(GL_DEPTH_TEST)"}},
        {"OpenGL changed and read back, then the old request written again",
         [](GLStateSet& s) {
             // Goes straight to OpenGL; the readBack then records blending as on. Writing false
             // again must count as a change from that.
             static_cast<GLRenderer&>(*Renderer::getInstance()).gl().Enable(GL_BLEND);
             s.getBlendState().readBack();
             s.getBlendState().requested().mEnabled = false;
         },
         {"glDisable(GL_BLEND)"}},
        {"only some states applied",
         [](GLStateSet& s) {
             // Two states are written but one is applied. The cull state must stay pending, and
             // the next full apply must not send the depth switch again.
             s.getDepthState().requested().mEnabled = true;
             s.getCullState().requested().mCullEnabled = true;
             s.apply(StateSet::kDepth);
         },
         {"glEnable(GL_CULL_FACE)"}},
        {"the camera's range",
         [](GLStateSet& s) { s.getDepthState().setCameraRange({true, 0.25f, 0.5f}); },
         {"glDepthRange(0.25, 0.5)"}},
        {"a material value written through the record",
         [](GLStateSet& s) { s.getMaterialState().requested().mEmission[0] = 0.5f; },
         {"glMaterialfv(GL_FRONT, GL_EMISSION, 0.5, 0, 0, 1)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        norvo::testing::FakeDevice fresh;
        create(fresh);
        // With lighting off, an emission change would not be sent, so the last case needs this.
        states().getMaterialState().requested().mLighting = true;
        apply();
        ASSERT_EQ(apply(), Calls{}); // settled
        c.behindTheSet(states());
        // The fixture's apply clears the record first, so calls made behind the set do not show up
        // here; the list holds just what the set still had to send.
        EXPECT_EQ(apply(), c.next);
        EXPECT_EQ(apply(), Calls{});
        shutdown();
    }
}
