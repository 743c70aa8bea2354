// The lighting manager on the recording OpenGL: what construction sets up,
// what each update sends, what it publishes as shader parameters, and that an
// unchanged list within a frame sends nothing.

#include "FakeDevice.h"
#include "GlobalParameterEntry.h"
#include "renderer/ShaderParameter.h"
#include "renderer/gl/GLLightingManager.h"
#include "renderer/gl/GLRenderer.h"
#include "scene/FX.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using ::core::SmartPtr;
using norvo::renderer::GlobalParameters;
using norvo::renderer::Renderer;
using norvo::renderer::RendererSettings;
using norvo::renderer::ShaderParameterFloat;
using norvo::renderer::ShaderParameterVector3;
using norvo::renderer::ShaderParameterVector4;
using norvo::renderer::Transform;
using norvo::renderer::gl::GLLightingManager;
using norvo::renderer::gl::GLRenderer;
using norvo::scene::Effect;
using norvo::scene::FX;
using norvo::testing::globalEntry;
using Calls = std::vector<std::string>;
using Floats = std::vector<float>;

// The low 16 bits of the update mask. An update with all of them clear does nothing, as the
// 0x10000 case below shows.
constexpr std::uint32_t kAll = 0xFFFFu;

class GLLightingManagerTest : public ::testing::Test {
protected:
    // Set before create(), because the manager takes its capacity from this limit when it is
    // built. A test that wants another limit changes it before its own create().
    void SetUp() override { device.gl.setLimit(GL_MAX_LIGHTS, 8); }
    // The body of a destructor runs before the members are destroyed, so the renderer shuts down
    // while the device it calls into still exists.
    ~GLLightingManagerTest() override {
        if (Renderer::getInstance() != nullptr) {
            Renderer::getInstance()->shutdown();
        }
    }

    GLRenderer& create() {
        GLRenderer::create({0, 1}, RendererSettings{}, device.windowing, device.driver);
        return renderer();
    }
    // Valid only after create(): there is no instance to dereference before it.
    GLRenderer& renderer() { return static_cast<GLRenderer&>(*Renderer::getInstance()); }
    GLLightingManager& lights() { return *renderer().getLightingManager(); }
    // Starts and finishes an empty frame. Within one frame the manager skips a light list it has
    // already applied; after this call the same list is sent again.
    void newFrame() {
        renderer().beginFrame();
        renderer().endFrame();
    }

    // A light whose world transform has the axis row and the position row.
    static SmartPtr<FX> light(std::int32_t kind, Floats axis = {0, 0, 1, 0}, Floats position = {0, 0, 0, 1}) {
        SmartPtr<FX> fx(new FX("light", kind));
        Transform local;
        for (int c = 0; c < 4; ++c) {
            // Row 2 of the matrix is the light's axis and row 3 its position. The fourth position
            // value is stored as given, which lets a test pass something other than 1.
            local.mMatrix[2][c] = axis[static_cast<std::size_t>(c)];
            local.mMatrix[3][c] = position[static_cast<std::size_t>(c)];
        }
        fx->setLocalTransform(local);
        // Carries the local transform over to the world transform, which is the one the manager
        // reads. Without it a moved light would still be sent from its old place.
        fx->update(0.0f, false);
        return fx;
    }

    // The calls one update sends for the list.
    Calls update(const std::vector<FX*>& list) {
        lights().setRequestedLights(list.data(), static_cast<std::uint32_t>(list.size()));
        // The record is cleared after the request and before the update, so the result holds the
        // update's own calls. It is returned as a copy and stays valid when the record is cleared
        // again.
        device.gl.clearCalls();
        lights().update(kAll);
        return device.gl.mCalls;
    }
    // at() throws when the value was never sent, so a missing call fails the test and does not
    // read as zeros.
    Floats lightValue(GLenum light, GLenum name) { return device.gl.mLights.at({light, name}); }

    norvo::testing::FakeDevice device;
};

TEST_F(GLLightingManagerTest, InitialisationSetsUpTheLightModelAndDisablesEveryLight) {
    create();
    const Calls model = device.gl.callsStartingWith("glLightModel");
    EXPECT_EQ(model, (Calls{"glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, " + std::to_string(GL_SEPARATE_SPECULAR_COLOR) + ")",
                            "glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 1)",
                            "glLightModelfv(GL_LIGHT_MODEL_AMBIENT, 0)"}));
    EXPECT_EQ(lights().getCapacity(), 8u);
    EXPECT_EQ(renderer().getCaps().mMaxLights, 8);
    EXPECT_TRUE(lights().getLocalViewer());
    // Lighting as a whole is on from the start, while the single lights stay off until an update
    // enables them.
    EXPECT_EQ(device.gl.mEnabled.count(GL_LIGHTING), 1u);
    for (GLenum i = 0; i < 8; ++i) {
        EXPECT_TRUE(device.gl.called("glDisable(" + norvo::fakes::enumName(GL_LIGHT0 + i) + ")")) << i;
    }
    EXPECT_EQ(device.gl.mError, static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GLLightingManagerTest, OpenGL11GetsNoColourControl) {
    // The colour control arrived with OpenGL 1.2. An older implementation would answer it with an
    // error, so it must be left out, while the local viewer is still sent.
    device.gl.mVersion = "1.1";
    create();
    EXPECT_TRUE(device.gl.callsStartingWith("glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL").empty());
    EXPECT_TRUE(device.gl.called("glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 1)"));
}

TEST_F(GLLightingManagerTest, ReinitialisationReplacesTheManager) {
    create();
    lights().setLocalViewer(false);
    device.gl.clearCalls();
    // The manager object is replaced here, so a reference taken earlier would dangle. lights()
    // asks the renderer anew on each call.
    renderer().reinitialize();
    // A fresh manager: its mirror is back to true and the model was set up again.
    EXPECT_TRUE(lights().getLocalViewer());
    EXPECT_TRUE(device.gl.called("glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 1)"));
}

TEST_F(GLLightingManagerTest, SameListInTheSameFrameSendsNothingAndANewFrameSendsItAgain) {
    create();
    SmartPtr<FX> sun = light(Effect::KIND_DIRECTIONAL);
    SmartPtr<FX> lamp = light(Effect::KIND_POINT);
    newFrame();
    EXPECT_FALSE(update({sun.get(), lamp.get()}).empty());
    EXPECT_EQ(lights().getAppliedCount(), 2u);
    EXPECT_EQ(update({sun.get(), lamp.get()}), Calls{});

    // The same objects, moved: a new frame must carry their new positions.
    Transform moved = lamp->getLocalTransform();
    moved.mMatrix[3][0] = 5.0f;
    lamp->setLocalTransform(moved);
    lamp->update(0.0f, false);
    // The list holds the same pointers as before, so a comparison of lists cannot notice the move.
    // The new frame is what makes the manager send the lights again.
    newFrame();
    const Calls resent = update({sun.get(), lamp.get()});
    EXPECT_EQ(lightValue(GL_LIGHT1, GL_POSITION), (Floats{5, 0, 0, 1}));
    // Directional 5 calls, point 8, no enables (both were on), and the six
    // matrix calls around them.
    EXPECT_EQ(resent.size(), 5u + 8u + 6u);
    // Values are sent again but the enables are not: the manager knows that both lights are
    // already on.
    EXPECT_TRUE(std::none_of(resent.begin(), resent.end(), [](const std::string& call) {
        return call.rfind("glEnable", 0) == 0;
    }));
    EXPECT_EQ(update({sun.get(), lamp.get()}), Calls{});
    // Low 16 bits clear: nothing even with a different list.
    lights().setRequestedLights(nullptr, 0);
    device.gl.clearCalls();
    // The request is now empty, and a real update would disable both lights. No call at all shows
    // that the mask is tested before the lists.
    lights().update(0x10000u);
    EXPECT_EQ(device.gl.mCalls, Calls{});
}

TEST_F(GLLightingManagerTest, ChangedSlotInTheSameFrameSendsOnlyThatLight) {
    create();
    SmartPtr<FX> a = light(Effect::KIND_DIRECTIONAL);
    SmartPtr<FX> b = light(Effect::KIND_DIRECTIONAL, {1, 0, 0, 0});
    SmartPtr<FX> c = light(Effect::KIND_DIRECTIONAL, {0, 1, 0, 0});
    update({a.get(), b.get()});
    EXPECT_EQ(lights().applyLights(), 2u) << "an explicit apply in a new frame counts both";
    const Calls calls = update({a.get(), c.get()});
    EXPECT_TRUE(device.gl.callsStartingWith("glLightfv(GL_LIGHT0").empty());
    // A directional light is sent as the direction towards it, the opposite of its axis (0, 1, 0),
    // with a fourth value of 0. The negation turns the other zeros into -0, which still compares
    // equal to 0.
    EXPECT_EQ(lightValue(GL_LIGHT1, GL_POSITION), (Floats{0, -1, 0, 0}));
    EXPECT_FALSE(calls.empty());
}

TEST_F(GLLightingManagerTest, FewerLightsDisableTheRest) {
    create();
    SmartPtr<FX> a = light(Effect::KIND_POINT);
    SmartPtr<FX> b = light(Effect::KIND_POINT);
    SmartPtr<FX> c = light(Effect::KIND_POINT);
    update({a.get(), b.get(), c.get()});
    EXPECT_EQ(device.gl.mEnabled.count(GL_LIGHT2), 1u);
    const Calls calls = update({a.get()});
    // Just the slots between the new count of 1 and the old count of 3 are switched off. Slots 3
    // to 7 were never on and get no call.
    EXPECT_EQ(device.gl.callsStartingWith("glDisable"), (Calls{"glDisable(GL_LIGHT1)", "glDisable(GL_LIGHT2)"}));
    EXPECT_EQ(device.gl.mEnabled.count(GL_LIGHT1) + device.gl.mEnabled.count(GL_LIGHT2), 0u);
    EXPECT_EQ(device.gl.mEnabled.count(GL_LIGHT0), 1u);
    // The published arrays shrink as well, so a shader does not go on reading the lights that were
    // dropped.
    EXPECT_EQ(globalEntry<ShaderParameterVector4>(norvo::renderer::PM_LIGHT_POSITIONS).getUsedCount(), 1u);
    EXPECT_EQ(lights().getAppliedCount(), 1u);
}

TEST_F(GLLightingManagerTest, EachKindSendsAndPublishesItsValues) {
    create();
    SmartPtr<FX> sun = light(Effect::KIND_DIRECTIONAL, {0, 0, 1, 0});
    // The position's fourth value is 7 on purpose: both the sent and the published position must
    // come out with 1.
    SmartPtr<FX> lamp = light(Effect::KIND_POINT, {0, 0, 1, 0}, {1, 2, 3, 7});
    SmartPtr<FX> spot = light(Effect::KIND_SPOT, {0, -1, 0, 0}, {4, 5, 6, 1});
    Effect::LightParameters& sunValues = sun->getLightParameters();
    sunValues.mColour[0] = 1.0f;
    sunValues.mColour[1] = 0.5f;
    sunValues.mColour[2] = 0.25f;
    sunValues.mIntensity = 2.0f;
    sunValues.mAmbientFactor = 0.1f;
    lamp->getLightParameters().mAttenuation[0] = 0.5f;
    lamp->getLightParameters().mAttenuation[1] = 0.25f;
    lamp->getLightParameters().mAttenuation[2] = 0.125f;
    spot->getLightParameters().mCutOffAngle = 0.5f;
    spot->getLightParameters().mSpotExponent = 10.0f;
    spot->getLightParameters().mSecondSpotValue = 3.0f;
    update({sun.get(), lamp.get(), spot.get()});

    EXPECT_EQ(lightValue(GL_LIGHT0, GL_POSITION), (Floats{0, 0, -1, 0}));
    // The colour is multiplied by the intensity: (1, 0.5, 0.25) * 2 = (2, 1, 0.5). The fourth
    // value equals the intensity too.
    EXPECT_EQ(lightValue(GL_LIGHT0, GL_DIFFUSE), (Floats{2, 1, 0.5f, 2}));
    EXPECT_EQ(lightValue(GL_LIGHT0, GL_SPECULAR), (Floats{2, 1, 0.5f, 2}));
    // The light's own ambient stays black. Its ambient share goes into the light model's global
    // ambient, checked at the end, and would be counted twice if it were sent here as well.
    EXPECT_EQ(lightValue(GL_LIGHT0, GL_AMBIENT), (Floats{0, 0, 0, 0}));
    // 180 is OpenGL's value for a light that shines in every direction, so a light that is not a
    // spot must carry it.
    EXPECT_EQ(lightValue(GL_LIGHT0, GL_SPOT_CUTOFF), Floats{180});
    EXPECT_EQ(lightValue(GL_LIGHT1, GL_POSITION), (Floats{1, 2, 3, 1}));
    EXPECT_EQ(lightValue(GL_LIGHT1, GL_CONSTANT_ATTENUATION), Floats{0.5f});
    EXPECT_EQ(lightValue(GL_LIGHT1, GL_LINEAR_ATTENUATION), Floats{0.25f});
    EXPECT_EQ(lightValue(GL_LIGHT1, GL_QUADRATIC_ATTENUATION), Floats{0.125f});
    EXPECT_EQ(lightValue(GL_LIGHT2, GL_POSITION), (Floats{4, 5, 6, 1}));
    // Unlike the position of a directional light, the spot direction is the axis itself and is not
    // negated.
    EXPECT_EQ(lightValue(GL_LIGHT2, GL_SPOT_DIRECTION), (Floats{0, -1, 0}));
    EXPECT_EQ(lightValue(GL_LIGHT2, GL_SPOT_EXPONENT), Floats{10});
    // OpenGL wants degrees: 0.5 radians become about 28.65.
    EXPECT_FLOAT_EQ(lightValue(GL_LIGHT2, GL_SPOT_CUTOFF)[0], 0.5f * 57.29583f);

    // Shaders get the plain axis (0, 0, 1), where OpenGL was sent the opposite. Code that reads
    // this parameter has to turn the sign itself.
    const auto& positions = globalEntry<ShaderParameterVector4>(norvo::renderer::PM_LIGHT_POSITIONS);
    EXPECT_EQ(Floats(positions.element(0), positions.element(0) + 4), (Floats{0, 0, 1, 0})) << "the published axis";
    EXPECT_EQ(Floats(positions.element(1), positions.element(1) + 4), (Floats{1, 2, 3, 1}));
    EXPECT_EQ(positions.getUsedCount(), 3u);
    const auto& directions = globalEntry<ShaderParameterVector4>(norvo::renderer::PM_SPOT_DIRECTIONS);
    EXPECT_EQ(Floats(directions.element(2), directions.element(2) + 4), (Floats{0, -1, 0, 0}));
    const auto& spots = globalEntry<ShaderParameterVector4>(norvo::renderer::PM_SPOT_VALUES);
    // The exponent and the second spot value share one vector, in that order, with the rest zero.
    EXPECT_EQ(Floats(spots.element(2), spots.element(2) + 4), (Floats{10, 3, 0, 0}));
    const auto& attenuations = globalEntry<ShaderParameterVector3>(norvo::renderer::PM_LIGHT_ATTENUATIONS);
    EXPECT_EQ(Floats(attenuations.element(1), attenuations.element(1) + 3), (Floats{0.5f, 0.25f, 0.125f}));
    const auto& colours = globalEntry<ShaderParameterVector4>(norvo::renderer::PM_LIGHT_COLORS);
    // The published colours already contain the intensity, which is also published by itself.
    // Multiplying the two again would apply it twice.
    EXPECT_EQ(Floats(colours.element(0), colours.element(0) + 4), (Floats{2, 1, 0.5f, 2}));
    EXPECT_EQ(colours.getUsedCount(), 3u);
    EXPECT_EQ(globalEntry<ShaderParameterFloat>(norvo::renderer::PM_LIGHT_INTENSITIES).element(0)[0], 2.0f);

    // Ambient share: colour x intensity x factor = (0.2, 0.1, 0.05).
    const auto& ambient = globalEntry<ShaderParameterVector4>(norvo::renderer::PM_GLOBAL_AMBIENT);
    // Exact comparison works because the other factors are powers of two: 0.1f * 2, * 1 and * 0.5
    // give exactly 0.2f, 0.1f and 0.05f. The fourth value is fixed at 1.
    EXPECT_EQ(Floats(ambient.element(0), ambient.element(0) + 4), (Floats{0.2f, 0.1f, 0.05f, 1}));
    EXPECT_EQ(device.gl.mState.at(GL_LIGHT_MODEL_AMBIENT),
              (std::vector<double>{0.2f, 0.1f, 0.05f, 1.0}));
}

TEST_F(GLLightingManagerTest, ALightOfAnUnknownKindLightsNothingAndKeepsNothingOfTheSlotsLastLight) {
    create();
    // The spot leaves a cut-off, a linear attenuation and an ambient share in slot 0, so a value
    // that the next light fails to reset would show.
    SmartPtr<FX> spot = light(Effect::KIND_SPOT, {0, -1, 0, 0}, {4, 5, 6, 1});
    spot->getLightParameters().mCutOffAngle = 0.5f;
    spot->getLightParameters().mAttenuation[1] = 0.25f;
    spot->getLightParameters().mAmbientFactor = 0.5f;
    update({spot.get()});
    newFrame();
    // None of these numbers is the directional, point or spot kind.
    for (const std::int32_t kind : {0, 1, 5, 99}) {
        SmartPtr<FX> odd = light(kind, {0, -1, 0, 0}, {7, 8, 9, 1});
        odd->getLightParameters().mAmbientFactor = 0.5f;
        update({odd.get()});
        EXPECT_EQ(lightValue(GL_LIGHT0, GL_DIFFUSE), (Floats{0, 0, 0, 0})) << kind;
        EXPECT_EQ(lightValue(GL_LIGHT0, GL_SPECULAR), (Floats{0, 0, 0, 0})) << kind;
        // OpenGL's own default position, not the (7, 8, 9) of the light. The cut-off of 180 and
        // the attenuation of 1, 0, 0 are the defaults too, so the slot looks as if it had never
        // been used.
        EXPECT_EQ(lightValue(GL_LIGHT0, GL_POSITION), (Floats{0, 0, 1, 0})) << kind;
        EXPECT_EQ(lightValue(GL_LIGHT0, GL_SPOT_CUTOFF), Floats{180}) << kind;
        EXPECT_EQ(lightValue(GL_LIGHT0, GL_CONSTANT_ATTENUATION), Floats{1}) << kind;
        EXPECT_EQ(lightValue(GL_LIGHT0, GL_LINEAR_ATTENUATION), Floats{0}) << kind;
        EXPECT_EQ(lightValue(GL_LIGHT0, GL_QUADRATIC_ATTENUATION), Floats{0}) << kind;
        // The factor of 0.5 must not reach the scene: a light without a known kind adds no ambient
        // either.
        EXPECT_EQ(device.gl.mState.at(GL_LIGHT_MODEL_AMBIENT), (std::vector<double>{0, 0, 0, 1})) << kind;
        const auto& colours = globalEntry<ShaderParameterVector4>(norvo::renderer::PM_LIGHT_COLORS);
        EXPECT_EQ(Floats(colours.element(0), colours.element(0) + 4), (Floats{0, 0, 0, 0})) << kind;
        newFrame();
    }
}

TEST_F(GLLightingManagerTest, PositionsGoThroughTheViewMatrix) {
    create();
    // A view that turns x into -z and moves everything by (0, 0, -10).
    renderer().setViewMatrix({0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, -10, 1});
    SmartPtr<FX> sun = light(Effect::KIND_DIRECTIONAL, {-1, 0, 0, 0});
    SmartPtr<FX> lamp = light(Effect::KIND_POINT, {0, 0, 1, 0}, {2, 3, 0, 1});
    // Marks the caller's matrix. If the update multiplied onto it instead of loading the view, the
    // 99 would shift the lamp's position below; and the mark must still be there afterwards.
    device.gl.matrixStack(GL_MODELVIEW).back()[12] = 99.0f;
    update({sun.get(), lamp.get()});
    // Towards the light (1, 0, 0) seen from the view: (0, 0, -1).
    EXPECT_EQ(lightValue(GL_LIGHT0, GL_POSITION), (Floats{0, 0, -1, 0}));
    // Worked out by rows: 2 * (0, 0, -1) + 3 * (0, 1, 0) + (0, 0, -10) = (0, 3, -12). The sun
    // above has a fourth value of 0, so the translation does not move it.
    EXPECT_EQ(lightValue(GL_LIGHT1, GL_POSITION), (Floats{0, 3, -12, 1}));
    // The caller's modelview and matrix mode are back.
    EXPECT_EQ(device.gl.matrixStack(GL_MODELVIEW).size(), 1u);
    // A depth of 1 together with the mark shows that each push was matched by a pop.
    EXPECT_EQ(device.gl.matrixStack(GL_MODELVIEW).back()[12], 99.0f);
}

TEST_F(GLLightingManagerTest, SpotValuesAreClampedToWhatOpenGLAccepts) {
    struct Case {
        float cutOffRadians, exponent, attenuation;
        float sentCutOff, sentExponent, sentAttenuation;
    };
    // OpenGL accepts cut-offs from 0 to 90 degrees or exactly 180, exponents from 0 to 128 and
    // attenuations from 0 up. Two radians are about 114.6 degrees and become 90. In the last row
    // the conversion gives slightly more than 180, about 180.0002, and has to come out as exactly
    // 180.
    const Case cases[] = {
        {0.5f, 10.0f, 0.5f, 0.5f * 57.29583f, 10.0f, 0.5f},
        {-1.0f, -3.0f, -2.0f, 0.0f, 0.0f, 0.0f},
        {2.0f, 500.0f, 1.0f, 90.0f, 128.0f, 1.0f},
        {3.14159265f, 128.0f, 0.0f, 180.0f, 128.0f, 0.0f},
    };
    create();
    for (const Case& c : cases) {
        SmartPtr<FX> spot = light(Effect::KIND_SPOT);
        Effect::LightParameters& values = spot->getLightParameters();
        values.mCutOffAngle = c.cutOffRadians;
        values.mSpotExponent = c.exponent;
        values.mAttenuation[0] = values.mAttenuation[1] = values.mAttenuation[2] = c.attenuation;
        update({spot.get()});
        EXPECT_FLOAT_EQ(lightValue(GL_LIGHT0, GL_SPOT_CUTOFF)[0], c.sentCutOff) << c.cutOffRadians;
        EXPECT_EQ(lightValue(GL_LIGHT0, GL_SPOT_EXPONENT), Floats{c.sentExponent}) << c.exponent;
        EXPECT_EQ(lightValue(GL_LIGHT0, GL_QUADRATIC_ATTENUATION), Floats{c.sentAttenuation}) << c.attenuation;
    }
    // A value outside OpenGL's ranges would have left an error behind.
    EXPECT_EQ(device.gl.mError, static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GLLightingManagerTest, AppliedLightsAreHeldSoAFreedAddressCannotPassForThem) {
    create();
    SmartPtr<FX> sun = light(Effect::KIND_DIRECTIONAL);
    FX* const address = sun.get();
    update({address});
    // One reference is the test's, the other belongs to the applied list. The manager recognises
    // an unchanged slot by its pointer, so without its own reference a new light at a reused
    // address could pass for the old one.
    EXPECT_EQ(address->getRefCount(), 2);
    sun = nullptr;
    // Still alive through the applied list: no other light can take its address.
    EXPECT_EQ(lights().getAppliedLight(0), address);
    EXPECT_EQ(address->getRefCount(), 1);
    // Applying an empty list drops the last reference. The light is gone after this, and address
    // must not be used any more.
    update({});
    EXPECT_EQ(lights().getAppliedCount(), 0u);
    EXPECT_TRUE(device.gl.called("glDisable(GL_LIGHT0)"));
}

TEST_F(GLLightingManagerTest, RequestBeyondTheCapacityIsCut) {
    device.gl.setLimit(GL_MAX_LIGHTS, 2);
    create();
    SmartPtr<FX> a = light(Effect::KIND_POINT);
    // The same light may take several slots: the list is cut at the capacity, not searched for
    // repeats.
    std::vector<FX*> three = {a.get(), a.get(), a.get()};
    EXPECT_EQ(lights().setRequestedLights(three.data(), 3), 2u);
    // With both slots taken, another light is refused and the request stays as it is.
    EXPECT_FALSE(lights().addRequestedLight(*a));
}

TEST_F(GLLightingManagerTest, EmptyEntriesAreLeftOutOfTheRequest) {
    create();
    SmartPtr<FX> a = light(Effect::KIND_POINT);
    SmartPtr<FX> b = light(Effect::KIND_DIRECTIONAL);
    std::vector<FX*> list = {nullptr, a.get(), nullptr, b.get()};
    // The result counts the lights that were taken, not the entries passed in. The rest move up
    // without gaps, so a and b land in slots 0 and 1, and no slot is enabled for an empty entry.
    EXPECT_EQ(lights().setRequestedLights(list.data(), 4), 2u);
    EXPECT_EQ(lights().getRequestedCount(), 2u);
    lights().update(kAll);
    EXPECT_EQ(lights().getAppliedCount(), 2u);
    EXPECT_EQ(lights().getAppliedLight(0), a.get());
    EXPECT_EQ(lights().getAppliedLight(1), b.get());
    EXPECT_TRUE(device.gl.called("glEnable(GL_LIGHT1)"));
    EXPECT_FALSE(device.gl.called("glEnable(GL_LIGHT2)"));
}

TEST_F(GLLightingManagerTest, LocalViewerIsSentOnlyWhenItChanges) {
    create();
    device.gl.clearCalls();
    // Creation already sent 1, and the manager remembers it, so asking for the same value costs no
    // call.
    lights().setLocalViewer(true);
    EXPECT_EQ(device.gl.mCalls, Calls{});
    lights().setLocalViewer(false);
    EXPECT_EQ(device.gl.mCalls, Calls{"glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 0)"});
    EXPECT_FALSE(lights().getLocalViewer());
    lights().setLightingEnabled(false);
    EXPECT_EQ(device.gl.mEnabled.count(GL_LIGHTING), 0u);
}

} // namespace

namespace {

// The caller's matrix mode, the used count of every published array, and a
// global ambient published again when only the parameter lost it.
TEST_F(GLLightingManagerTest, AnUpdateLeavesTheMatrixModeAndRepublishesWhatTheParametersLost) {
    create();
    SmartPtr<FX> sun = light(Effect::KIND_DIRECTIONAL);
    SmartPtr<FX> lamp = light(Effect::KIND_POINT);
    SmartPtr<FX> spot = light(Effect::KIND_SPOT, {0, -1, 0, 0});
    sun->getLightParameters().mIntensity = 1.0f;
    sun->getLightParameters().mAmbientFactor = 0.5f;
    // A mode the update does not leave behind by accident: it works on the modelview matrix and
    // has to put the caller's mode back.
    renderer().gl().MatrixMode(GL_TEXTURE);
    update({sun.get(), lamp.get(), spot.get()});
    GLint mode = 0;
    renderer().gl().GetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_TEXTURE);
    renderer().gl().MatrixMode(GL_MODELVIEW);

    // The arrays are indexed by light slot, so each counts three entries, even the spot arrays
    // with a single spot in the list. Attenuations are checked apart because their entries have
    // three values.
    for (const std::int32_t meaning : {norvo::renderer::PM_LIGHT_POSITIONS, norvo::renderer::PM_SPOT_DIRECTIONS,
                                       norvo::renderer::PM_SPOT_VALUES, norvo::renderer::PM_LIGHT_COLORS}) {
        EXPECT_EQ(globalEntry<ShaderParameterVector4>(meaning).getUsedCount(), 3u) << meaning;
    }
    EXPECT_EQ(globalEntry<ShaderParameterVector3>(norvo::renderer::PM_LIGHT_ATTENUATIONS).getUsedCount(), 3u);

    // Someone overwrote the published ambient; OpenGL still has it. The next
    // frame's update publishes it again without sending it.
    auto& ambient = globalEntry<ShaderParameterVector4>(norvo::renderer::PM_GLOBAL_AMBIENT);
    std::fill(ambient.element(0), ambient.element(0) + 4, 0.0f);
    // In the same frame the unchanged list would end the update early, and the lost ambient would
    // not be noticed.
    newFrame();
    const Calls again = update({sun.get(), lamp.get(), spot.get()});
    // OpenGL still holds the right ambient, so sending it again would be a wasted call. The sent
    // value and the published value are therefore checked separately.
    EXPECT_TRUE(std::none_of(again.begin(), again.end(),
                             [](const std::string& call) { return call.rfind("glLightModelfv", 0) == 0; }));
    // The reference still refers to the live parameter and sees the new value: intensity 1 times
    // factor 0.5 on a white light.
    EXPECT_EQ(Floats(ambient.element(0), ambient.element(0) + 4), (Floats{0.5f, 0.5f, 0.5f, 1}));
}

} // namespace
