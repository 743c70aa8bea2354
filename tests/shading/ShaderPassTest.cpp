// Shader passes on the recording OpenGL: the defaults of a new pass, where
// each state group takes its values from, the flags of nextPass, the repeats
// per light count, the lights each repeat requests, the texture stages a pass
// binds with the unit numbers of their meanings, and copies of a shader.

#include "ShaderTestSupport.h"
#include "core/Exception.h"
#include "renderer/ShaderParameter.h"
#include "renderer/gl/GLLightingManager.h"
#include "renderer/GlobalParameterEntry.h"
#include "scene/EffectList.h"
#include "scene/FX.h"
#include "scene/properties/AlphaProperty.h"
#include "scene/properties/CullProperty.h"
#include "scene/properties/DepthProperty.h"
#include "scene/properties/MaterialProperty.h"
#include "scene/properties/PolygonProperty.h"
#include "scene/properties/PropertySet.h"
#include "scene/properties/TextureProperty.h"
#include "shading/ShaderManager.h"
#include "texture/Texture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using ::core::SmartPtr;
using norvo::renderer::BlendRecord;
using norvo::renderer::DepthRecord;
using norvo::renderer::MaterialRecord;
using norvo::renderer::Renderer;
using norvo::renderer::Shader;
using norvo::renderer::ShaderAttribute;
using norvo::renderer::ShaderListener;
using norvo::renderer::ShaderParameterFloat;
using norvo::renderer::ShaderParameterInt;
using norvo::renderer::ShaderPass;
using norvo::renderer::StateSet;
using norvo::scene::EffectList;
using norvo::scene::FX;
using norvo::scene::PropertySet;
using norvo::testing::globalEntry;
using norvo::testing::TestShader;
namespace props = norvo::scene::properties;

// nextPass combines these bits with the state groups to apply, which fill the low byte; 255 means
// all of its bits. A lit run with more to come gives kRun | kMore | kLit | 255, and a plain 0
// means that nothing is left to run.
constexpr std::uint32_t kRun = Shader::kPassRun;
constexpr std::uint32_t kMore = Shader::kMorePasses;
constexpr std::uint32_t kLit = Shader::kLightingActive;

// Lights of one list, all kind 2, the frames kept alive here.
struct Lights {
    explicit Lights(std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            frames.emplace_back(new FX("light" + std::to_string(i)));
            list.add(*frames.back());
        }
    }
    // Members are destroyed in reverse order, so the list goes first and the frames it was filled
    // from outlive it. Swapping the two declarations would turn that round.
    std::vector<SmartPtr<FX>> frames;
    EffectList list;
};

class ShaderPassTest : public norvo::testing::ShaderRendererTest {
protected:
    // Runs the shader as a material does; returns the flags of every pass.
    static std::vector<std::uint32_t> iterate(Shader& shader) {
        std::vector<std::uint32_t> flags;
        // The reset looks for the first enabled pass and fails when there is none. The empty
        // vector then stands for a shader that runs nothing.
        if (!shader.resetToFirstEnabledPass()) {
            return flags;
        }
        shader.begin();
        // The counter counts calls, not passes of the shader: one lit pass that repeats three
        // times takes calls 0, 1 and 2. The loop has no bound of its own and relies on nextPass to
        // return 0 or to leave out kMorePasses.
        for (std::int32_t pass = 0;; ++pass) {
            const std::uint32_t f = shader.nextPass(pass);
            if (f == 0) {
                break;
            }
            flags.push_back(f);
            if ((f & kMore) == 0) {
                break;
            }
        }
        return flags;
    }

    norvo::renderer::gl::GLLightingManager& lighting() { return *renderer().getLightingManager(); }
};

TEST_F(ShaderPassTest, NewPassHasTheDocumentedDefaults) {
    create();
    const std::int32_t units = renderer().getCaps().mTextureUnits;
    // More than one unit is needed so that stage 0 and the last stage, units - 1, are different
    // stages.
    ASSERT_GT(units, 1);
    SmartPtr<TestShader> shader(new TestShader());
    // The argument is the number of lights per repeat. A pass added with 0 counts as unlit, and
    // its runs do not carry kLightingActive.
    ShaderPass& first = shader->addPass(3);
    ShaderPass& second = shader->addPass(0);

    EXPECT_EQ(first.getIndex(), 0);
    EXPECT_EQ(second.getIndex(), 1);
    EXPECT_EQ(shader->getEnabledPassCount(), 2);
    EXPECT_EQ(shader->getFirstEnabledPass(), &first);
    EXPECT_TRUE(first.isEnabled());
    // With one repeat as the default limit, a pass for 3 lights that is given 7 runs once and
    // leaves the last four out. A caller who wants them all has to raise mMaxRepeats.
    EXPECT_EQ(first.mMaxRepeats, 1u);
    EXPECT_EQ(first.mLightsPerRepeat, 3u);
    EXPECT_EQ(first.mRepeatCount, 1u);
    EXPECT_EQ(first.mCurrentRepeat, 0u);
    EXPECT_FALSE(first.hasLightPosition());
    for (std::int32_t source : first.mSources) {
        EXPECT_EQ(source, ShaderPass::SOURCE_PROPERTIES);
    }
    // Each hex digit holds the source of one stage, lowest digit first. The default has A in all
    // eight digits, the value that the stage tests compare with kStagesFromProperties.
    EXPECT_EQ(first.mStageSources, 0xAAAAAAAAu);

    EXPECT_TRUE(first.mDepth.mEnabled);
    EXPECT_TRUE(first.mDepth.mWriteEnabled);
    EXPECT_FALSE(first.mDepth.mCustomRange);
    EXPECT_EQ(first.mDepth.mFunction, 3);
    EXPECT_FALSE(first.mBlend.mEnabled);
    EXPECT_EQ(first.mBlend.mSource, 1);
    EXPECT_EQ(first.mBlend.mDestination, 0);
    EXPECT_FALSE(first.mAlpha.mEnabled);
    EXPECT_EQ(first.mAlpha.mFunction, 4);
    EXPECT_FLOAT_EQ(first.mAlpha.mReference, 0.5f);
    EXPECT_TRUE(first.mCull.mCullEnabled);
    EXPECT_EQ(first.mCull.mFace, 1);
    EXPECT_FALSE(first.mCull.mScissorEnabled);
    const MaterialRecord& material = first.mMaterial;
    EXPECT_TRUE(material.mLighting);
    EXPECT_EQ(std::vector<float>(material.mAmbient, material.mAmbient + 4), std::vector<float>({1, 1, 1, 1}));
    EXPECT_EQ(std::vector<float>(material.mDiffuse, material.mDiffuse + 4), std::vector<float>({1, 1, 1, 1}));
    EXPECT_EQ(std::vector<float>(material.mEmission, material.mEmission + 4), std::vector<float>({0, 0, 0, 0}));
    EXPECT_EQ(std::vector<float>(material.mSpecular, material.mSpecular + 4), std::vector<float>({1, 1, 1, 16}));
    EXPECT_EQ(material.mColorMask, 3);
    EXPECT_EQ(first.mPolygon.mFace, 2);
    EXPECT_EQ(first.mPolygon.mMode, 2);
    EXPECT_EQ(first.mPolygon.mOffsetModes, 0);
    // There is one stage per texture unit. Valid indexes run from 0 to units - 1, and an index on
    // either side of that range gives null.
    ASSERT_EQ(first.getStageCount(), units);
    EXPECT_EQ(first.getStage(0)->getTexture(), nullptr);
    EXPECT_EQ(first.getStage(0)->getMeaning(), 0);
    EXPECT_NE(first.getStage(units - 1), nullptr);
    EXPECT_EQ(first.getStage(units), nullptr);
    EXPECT_EQ(first.getStage(-1), nullptr);
}

TEST_F(ShaderPassTest, ShaderWithoutARendererThrowsIllegalState) {
    ASSERT_EQ(Renderer::getInstance(), nullptr);
    EXPECT_THROW(TestShader("orphan"), ::core::IllegalStateException);
}

TEST_F(ShaderPassTest, ShaderKeptBeyondItsRendererRunsNothing) {
    create();
    SmartPtr<TestShader> shader(new TestShader());
    // With the pass as the source, a run would write the pass's own depth function over the
    // CMP_NEVER set further down. The value found at the end therefore shows whether the shader
    // touched the state.
    shader->addPass(8).mSources[ShaderPass::GROUP_DEPTH] = ShaderPass::SOURCE_PASS;
    EXPECT_TRUE(shader->hasLiveRenderer());
    renderer().shutdown();
    EXPECT_FALSE(shader->hasLiveRenderer());
    // A new renderer, possibly at the old one's address, is not the shader's.
    create();
    EXPECT_FALSE(shader->hasLiveRenderer());
    states().getDepthState().requested().mFunction = norvo::renderer::CMP_NEVER;
    // The pass is still there and enabled, so the reset succeeds. It is nextPass that must refuse,
    // because the shader's own renderer is gone.
    ASSERT_TRUE(shader->resetToFirstEnabledPass());
    shader->begin();
    EXPECT_EQ(shader->nextPass(0), 0u);
    // Both steps are also called directly, past nextPass, and must report nothing and leave the
    // new renderer's state alone.
    EXPECT_EQ(shader->applyStates(nullptr, *shader->getPass(0)), 0);
    EXPECT_EQ(shader->applyLights(nullptr, *shader->getPass(0)), 0);
    EXPECT_EQ(states().getDepthState().requested().mFunction, norvo::renderer::CMP_NEVER);
}

TEST_F(ShaderPassTest, TwoUnlitPassesReportMoreThenLastThenNothing) {
    create();
    SmartPtr<TestShader> shader(new TestShader());
    shader->addPass(0);
    shader->addPass(0);
    ASSERT_TRUE(shader->resetToFirstEnabledPass());
    EXPECT_EQ(shader->begin(), 2u);
    EXPECT_EQ(shader->nextPass(0), kRun | kMore | 255u);
    EXPECT_EQ(shader->nextPass(1), kRun | 255u);
    // The shader remembers the argument of the last call that ran a pass. The call with 2 finds no
    // pass left, returns 0 and leaves the 1 in place.
    EXPECT_EQ(shader->getPassArgument(), 1);
    EXPECT_EQ(shader->nextPass(2), 0u);
    EXPECT_EQ(shader->getPassArgument(), 1);
}

TEST_F(ShaderPassTest, PassesWithoutEnabledOnesGiveAnEmptyIteration) {
    create();
    SmartPtr<TestShader> none(new TestShader());
    EXPECT_FALSE(none->resetToFirstEnabledPass());
    EXPECT_TRUE(iterate(*none).empty());
    // begin without the reset still runs nothing.
    EXPECT_EQ(none->begin(), 1u);
    // The 1 reported by begin does not promise a run; what counts is the 0 returned here.
    EXPECT_EQ(none->nextPass(0), 0u);

    SmartPtr<TestShader> disabled(new TestShader());
    disabled->addPass(0).setEnabled(false);
    EXPECT_EQ(disabled->getEnabledPassCount(), 0);
    EXPECT_FALSE(disabled->resetToFirstEnabledPass());

    // A disabled pass between two enabled ones is skipped.
    SmartPtr<TestShader> middle(new TestShader());
    middle->addPass(0);
    ShaderPass& skipped = middle->addPass(0);
    middle->addPass(0);
    skipped.setEnabled(false);
    // The disabled pass gets a depth function of its own, so that applying its states by mistake
    // would show up as CMP_NEVER in the requested record.
    skipped.mSources[ShaderPass::GROUP_DEPTH] = ShaderPass::SOURCE_PASS;
    skipped.mDepth.mFunction = norvo::renderer::CMP_NEVER;
    EXPECT_EQ(middle->getEnabledPassCount(), 2);
    EXPECT_EQ(iterate(*middle), (std::vector<std::uint32_t>{kRun | kMore | 255u, kRun | 255u}));
    EXPECT_NE(states().getDepthState().requested().mFunction, norvo::renderer::CMP_NEVER);
}

// Repeats of one lit pass: ceil(lights / per repeat), at most mMaxRepeats,
// and once even without lights.
TEST_F(ShaderPassTest, LitPassRepeatsPerLightCount) {
    create();
    struct Case {
        std::size_t lights;
        std::uint32_t perRepeat;
        std::uint32_t maxRepeats;
        // Differs from runs only in the row without lights: the computed count is 0, yet the pass
        // runs once.
        std::uint32_t repeatCount;
        std::size_t runs;
    };
    // Nine lights at 8 per repeat need 2 runs; 17 need 3 but are cut to 2 by the limit. The last
    // row guards the rounding up: in 32 bits 5 + 0xFFFFFFFF - 1 wraps to 3, and 3 / 0xFFFFFFFF is
    // 0 instead of the expected 1.
    const Case cases[] = {
        {0, 8, 5, 0, 1}, {1, 8, 5, 1, 1}, {8, 8, 5, 1, 1}, {9, 8, 5, 2, 2},
        {7, 3, 5, 3, 3}, {7, 3, 1, 1, 1}, {17, 8, 2, 2, 2}, {5, 0xFFFFFFFFu, 5, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lights << " lights, " << c.perRepeat << " per repeat, max "
                                        << c.maxRepeats);
        // Each row gets a new shader and pass, because the run writes mRepeatCount into the pass
        // and a count from the row before must not be mistaken for a result.
        SmartPtr<TestShader> shader(new TestShader());
        ShaderPass& pass = shader->addPass(c.perRepeat);
        pass.mMaxRepeats = c.maxRepeats;
        Lights lights(c.lights);
        shader->setLights(&lights.list);
        const std::vector<std::uint32_t> flags = iterate(*shader);
        EXPECT_EQ(pass.mRepeatCount, c.repeatCount);
        ASSERT_EQ(flags.size(), c.runs);
        // The first run reports the full state as well as the lighting. kMore is expected only if
        // the row has further runs.
        EXPECT_EQ(flags[0], kRun | kLit | 255u | (c.runs > 1 ? kMore : 0u));
        for (std::size_t i = 1; i < flags.size(); ++i) {
            // Further repeats add to the first with depth writes off.
            EXPECT_EQ(flags[i], kRun | kLit | StateSet::kDepth | StateSet::kBlend | (i + 1 < c.runs ? kMore : 0u));
        }
    }
}

TEST_F(ShaderPassTest, RepeatsAddWithoutDepthWritesAndEachRequestsItsLights) {
    create();
    SmartPtr<TestShader> shader(new TestShader());
    ShaderPass& pass = shader->addPass(3);
    pass.mMaxRepeats = 5;
    // Seven lights at three per repeat give ceil(7 / 3) = 3 runs, which is within the limit of 5.
    Lights lights(7);
    // Light 1 is not requested but still takes its place in the repeat: steps 0 to 2 request
    // lights 0 and 2, steps 3 to 5 request three lights, and step 6 requests the last one. That
    // gives the counts 2, 3 and 1.
    lights.frames[1]->setInactive(true);
    shader->setLights(&lights.list);
    ASSERT_TRUE(shader->resetToFirstEnabledPass());
    shader->begin();

    // References to the live requested records, so they show the current values after each
    // nextPass without being fetched again.
    const DepthRecord& depth = states().getDepthState().requested();
    const BlendRecord& blend = states().getBlendState().requested();
    std::vector<std::uint32_t> requested;
    std::vector<std::uint32_t> flags;
    do {
        // The argument is 0 each time. The shader keeps its own place in the repeats, and the
        // argument does not choose the run.
        flags.push_back(shader->nextPass(0));
        requested.push_back(lighting().getRequestedCount());
        if (flags.size() == 1) {
            EXPECT_TRUE(depth.mWriteEnabled);
            EXPECT_FALSE(blend.mEnabled);
        } else {
            EXPECT_FALSE(depth.mWriteEnabled);
            EXPECT_TRUE(blend.mEnabled);
            EXPECT_EQ(blend.mDestination, norvo::renderer::BLEND_ONE);
        }
    } while ((flags.back() & kMore) != 0);
    ASSERT_EQ(flags.size(), 3u);
    // Three steps per repeat along the list: the inactive light uses a step.
    EXPECT_EQ(requested, (std::vector<std::uint32_t>{2, 3, 1}));
}

TEST_F(ShaderPassTest, RequestedLightsAreTheListEntriesInOrder) {
    create();
    // The eight lights of one repeat must fit into one request. With a smaller capacity the first
    // count would be cut and the two runs could not be compared with the list.
    ASSERT_EQ(lighting().getCapacity(), 8u);
    SmartPtr<TestShader> shader(new TestShader());
    ShaderPass& pass = shader->addPass(8);
    pass.mMaxRepeats = 2;
    Lights lights(9);
    shader->setLights(&lights.list);
    ASSERT_TRUE(shader->resetToFirstEnabledPass());
    shader->begin();

    // The requested list is private to the manager; an update sends it and
    // makes it the applied list, which can be read.
    EXPECT_EQ(shader->nextPass(0), kRun | kMore | kLit | 255u);
    ASSERT_EQ(lighting().getRequestedCount(), 8u);
    lighting().update(0xFFFF);
    std::vector<const FX*> first;
    for (std::uint32_t i = 0; i < lighting().getAppliedCount(); ++i) {
        first.push_back(lighting().getAppliedLight(i));
    }
    std::vector<const FX*> expected;
    for (std::size_t i = 0; i < 8; ++i) {
        expected.push_back(lights.frames[i].get());
    }
    EXPECT_EQ(first, expected);

    EXPECT_EQ(shader->nextPass(1), kRun | kLit | StateSet::kDepth | StateSet::kBlend);
    // The second repeat starts at index 8, where the first one stopped, and finds the one light
    // that is left of nine.
    ASSERT_EQ(lighting().getRequestedCount(), 1u);
    lighting().update(0xFFFF);
    ASSERT_EQ(lighting().getAppliedCount(), 1u);
    EXPECT_EQ(lighting().getAppliedLight(0), lights.frames[8].get());
}

TEST_F(ShaderPassTest, SecondLitPassAddsAndLaterDrawsGetTheirBlendAndDepthBack) {
    create();
    SmartPtr<TestShader> shader(new TestShader());
    shader->addPass(8);
    ShaderPass& second = shader->addPass(8);
    // The pass asks for blending to be left alone, yet the light of a second lit pass has to be
    // added to what the first one drew. The lighting therefore turns additive blending on whatever
    // the pass says about the group.
    second.mSources[ShaderPass::GROUP_BLEND] = ShaderPass::SOURCE_LEAVE;
    Lights lights(1);
    shader->setLights(&lights.list);

    BlendRecord& blend = states().getBlendState().requested();
    DepthRecord& depth = states().getDepthState().requested();
    ASSERT_TRUE(shader->resetToFirstEnabledPass());
    shader->begin();
    EXPECT_EQ(shader->nextPass(0), kRun | kMore | kLit | 255u);
    EXPECT_FALSE(blend.mEnabled);
    // All groups are reported again, unlike for a repeat of the same pass: this is another pass,
    // whose own states have not been applied yet.
    EXPECT_EQ(shader->nextPass(1), kRun | kLit | 255u);
    EXPECT_TRUE(blend.mEnabled);
    EXPECT_EQ(blend.mDestination, norvo::renderer::BLEND_ONE);

    // A later draw whose pass leaves blending and depth alone gets what the
    // lighting changed put back, not additive blending.
    SmartPtr<TestShader> leaving(new TestShader("leaving"));
    ShaderPass& pass = leaving->addPass(0);
    pass.mSources[ShaderPass::GROUP_BLEND] = ShaderPass::SOURCE_LEAVE;
    // With both groups left alone the pass itself writes neither of them, so the values checked
    // below can only come from putting the earlier ones back.
    pass.mSources[ShaderPass::GROUP_DEPTH] = ShaderPass::SOURCE_LEAVE;
    EXPECT_EQ(iterate(*leaving), (std::vector<std::uint32_t>{kRun | 255u}));
    EXPECT_FALSE(blend.mEnabled);
    EXPECT_EQ(blend.mDestination, 8); // the default alpha property's one minus source alpha
    EXPECT_TRUE(depth.mWriteEnabled);
}

TEST_F(ShaderPassTest, GroupsComeFromThePassThePropertiesOrStayUntouched) {
    create();
    SmartPtr<TestShader> shader(new TestShader());
    ShaderPass& pass = shader->addPass(0);
    pass.mSources[ShaderPass::GROUP_DEPTH] = ShaderPass::SOURCE_PASS;
    pass.mDepth.mFunction = norvo::renderer::CMP_GEQUAL;
    pass.mDepth.mWriteEnabled = false;
    pass.mSources[ShaderPass::GROUP_BLEND] = ShaderPass::SOURCE_PASS;
    pass.mBlend = {true, norvo::renderer::BLEND_DST_COLOR, norvo::renderer::BLEND_SRC_COLOR};
    pass.mSources[ShaderPass::GROUP_ALPHA] = ShaderPass::SOURCE_PROPERTIES;
    pass.mSources[ShaderPass::GROUP_CULL] = ShaderPass::SOURCE_LEAVE;
    pass.mSources[ShaderPass::GROUP_MATERIAL] = ShaderPass::SOURCE_PROPERTIES;
    pass.mSources[ShaderPass::GROUP_POLYGON] = ShaderPass::SOURCE_PASS;
    pass.mPolygon.mMode = norvo::renderer::POLYGON_POINT;
    pass.mSources[ShaderPass::GROUP_TEXTURE] = ShaderPass::SOURCE_LEAVE;

    SmartPtr<PropertySet> context(new PropertySet());
    // One alpha property feeds two groups: its test fields go to the alpha group, and its blend
    // switch and factors go to the blend group. The two groups have different sources here, so
    // just the test half may arrive.
    SmartPtr<props::AlphaProperty> alpha(new props::AlphaProperty("alpha"));
    alpha->mTestEnabled = true;
    alpha->mFunction = norvo::renderer::CMP_LESS;
    alpha->mReference = 0.25f;
    alpha->mBlendEnabled = false; // must not reach the blend group: its source is the pass
    context->setProperty(alpha.get());
    SmartPtr<props::MaterialProperty> material(new props::MaterialProperty("material"));
    material->mDiffuse[0] = 0.5f;
    material->mLighting = false;
    context->setProperty(material.get());
    SmartPtr<props::CullProperty> cull(new props::CullProperty("cull"));
    // The property asks for FACE_FRONT, but the cull group is to be left alone. The
    // FACE_FRONT_AND_BACK that is put into the requested record before the run has to survive it.
    cull->mFace = norvo::renderer::FACE_FRONT;
    context->setProperty(cull.get());

    states().getCullState().requested().mFace = norvo::renderer::FACE_FRONT_AND_BACK;
    shader->setRenderContext(context.get());
    ASSERT_EQ(iterate(*shader), (std::vector<std::uint32_t>{kRun | 255u}));

    const DepthRecord& depth = states().getDepthState().requested();
    EXPECT_EQ(depth.mFunction, norvo::renderer::CMP_GEQUAL);
    EXPECT_FALSE(depth.mWriteEnabled);
    const BlendRecord& blend = states().getBlendState().requested();
    EXPECT_TRUE(blend.mEnabled);
    EXPECT_EQ(blend.mSource, norvo::renderer::BLEND_DST_COLOR);
    EXPECT_EQ(blend.mDestination, norvo::renderer::BLEND_SRC_COLOR);
    const auto& alphaRecord = states().getAlphaState().requested();
    EXPECT_TRUE(alphaRecord.mEnabled);
    EXPECT_EQ(alphaRecord.mFunction, norvo::renderer::CMP_LESS);
    EXPECT_FLOAT_EQ(alphaRecord.mReference, 0.25f);
    EXPECT_EQ(states().getCullState().requested().mFace, norvo::renderer::FACE_FRONT_AND_BACK);
    EXPECT_FLOAT_EQ(states().getMaterialState().requested().mDiffuse[0], 0.5f);
    EXPECT_FALSE(states().getMaterialState().requested().mLighting);
    EXPECT_EQ(states().getPolygonState().requested().mMode, norvo::renderer::POLYGON_POINT);

    // What OpenGL receives once the renderer applies the flags.
    device.gl.clearCalls();
    // The run filled the requested records, and this call turns them into OpenGL calls. The log
    // was cleared just before, so an equal call made earlier cannot satisfy the checks. Textures
    // are left out because the pass did not touch that group.
    states().apply(StateSet::kAll & ~StateSet::kTexture);
    EXPECT_TRUE(device.gl.called("glDepthFunc(GL_GEQUAL)"));
    EXPECT_TRUE(device.gl.called("glBlendFunc(GL_DST_COLOR, GL_SRC_COLOR)"));
    EXPECT_TRUE(device.gl.called("glAlphaFunc(GL_LESS, 0.25)"));
    EXPECT_TRUE(device.gl.called("glPolygonMode(GL_FRONT_AND_BACK, GL_POINT)"));
}

TEST_F(ShaderPassTest, BlendFromTheAlphaPropertyLeavesTheAlphaTestToThePass) {
    create();
    SmartPtr<TestShader> shader(new TestShader());
    ShaderPass& pass = shader->addPass(0);
    // The blend group keeps its default source, the properties. The same alpha property is thus
    // read for blending and ignored for the alpha test.
    pass.mSources[ShaderPass::GROUP_ALPHA] = ShaderPass::SOURCE_LEAVE;
    SmartPtr<PropertySet> context(new PropertySet());
    SmartPtr<props::AlphaProperty> alpha(new props::AlphaProperty("alpha"));
    alpha->mTestEnabled = true;
    alpha->mBlendEnabled = true;
    alpha->mSource = norvo::renderer::BLEND_ZERO;
    context->setProperty(alpha.get());
    // Set to the opposite of the property's mTestEnabled: a true after the run would mean that the
    // property had reached the alpha group after all.
    states().getAlphaState().requested().mEnabled = false;
    shader->setRenderContext(context.get());
    iterate(*shader);
    EXPECT_FALSE(states().getAlphaState().requested().mEnabled);
    EXPECT_TRUE(states().getBlendState().requested().mEnabled);
    EXPECT_EQ(states().getBlendState().requested().mSource, norvo::renderer::BLEND_ZERO);
}

TEST_F(ShaderPassTest, NoContextMeansTheDefaultPropertiesAndNoLights) {
    create();
    SmartPtr<TestShader> shader(new TestShader());
    shader->addPass(8);
    // A marker that must be overwritten. Without a context the depth group still takes its values
    // from a default property and does not keep what was requested before.
    states().getDepthState().requested().mFunction = norvo::renderer::CMP_NEVER;
    shader->setRenderContext(nullptr);
    shader->setLights(nullptr);
    // kLit depends on the pass being made for lights, not on finding some: 8 per repeat with a
    // null list still gives a lit run, with nothing requested.
    EXPECT_EQ(iterate(*shader), (std::vector<std::uint32_t>{kRun | kLit | 255u}));
    EXPECT_EQ(states().getDepthState().requested().mFunction,
              norvo::scene::properties::DepthProperty().mFunction);
    EXPECT_EQ(lighting().getRequestedCount(), 0u);
}

TEST_F(ShaderPassTest, UnlitPassSwitchesLightingOffAndALitOneBackOn) {
    create();
    SmartPtr<TestShader> unlit(new TestShader("unlit"));
    unlit->addPass(0);
    // The check for glDisable below expects a change, so lighting has to be on beforehand.
    ASSERT_TRUE(lighting().isLightingOn());
    device.gl.clearCalls();
    EXPECT_EQ(iterate(*unlit), (std::vector<std::uint32_t>{kRun | 255u}));
    EXPECT_FALSE(lighting().isLightingOn());
    EXPECT_TRUE(device.gl.called("glDisable(GL_LIGHTING)"));

    SmartPtr<TestShader> lit(new TestShader("lit"));
    lit->addPass(2);
    device.gl.clearCalls();
    EXPECT_EQ(iterate(*lit), (std::vector<std::uint32_t>{kRun | kLit | 255u}));
    EXPECT_TRUE(lighting().isLightingOn());
    EXPECT_TRUE(device.gl.called("glEnable(GL_LIGHTING)"));

    // A pass that handles lights but imposes a material without lighting
    // hands out none and switches lighting off.
    SmartPtr<TestShader> dark(new TestShader("dark"));
    ShaderPass& darkPass = dark->addPass(2);
    darkPass.mSources[ShaderPass::GROUP_MATERIAL] = ShaderPass::SOURCE_PASS;
    // Because the material group comes from the pass, this false outweighs the two lights per
    // repeat: the run lacks kLit and neither of the two lights is requested.
    darkPass.mMaterial.mLighting = false;
    Lights lights(2);
    dark->setLights(&lights.list);
    device.gl.clearCalls();
    EXPECT_EQ(iterate(*dark), (std::vector<std::uint32_t>{kRun | 255u}));
    EXPECT_FALSE(lighting().isLightingOn());
    EXPECT_EQ(lighting().getRequestedCount(), 0u);
    EXPECT_TRUE(device.gl.called("glDisable(GL_LIGHTING)"));
}

class ShaderStageTest : public ShaderPassTest {
protected:
    void SetUp() override {
        create();
        context = new PropertySet();
        textures = new props::TextureProperty("textures");
        context->setProperty(textures.get());
        // Presets the unit parameters of meanings 11 to 19 with -1, which is no texture unit. A
        // test can then tell a meaning that was bound from one left untouched, and values from an
        // earlier test cannot be mistaken for results.
        for (std::int32_t meaning = 11; meaning <= 19; ++meaning) {
            globalEntry<ShaderParameterInt>(meaning).setValue(-1);
        }
    }
    SmartPtr<norvo::texture::Texture> texture(const char* name) {
        SmartPtr<norvo::texture::Texture> t(new norvo::texture::Texture(name));
        // The tests call get() on the returned SmartPtr, which is gone at the end of that
        // statement. This second reference keeps the texture alive behind their raw pointers.
        kept.push_back(t);
        return t;
    }
    norvo::texture::Texture* stateTexture(std::int32_t unit) {
        return states().getTextureState().getStage(unit)->getTexture();
    }
    static std::int32_t unitOf(std::int32_t meaning) { return globalEntry<ShaderParameterInt>(meaning).getValue(); }

    SmartPtr<PropertySet> context;
    SmartPtr<props::TextureProperty> textures;
    std::vector<SmartPtr<norvo::texture::Texture>> kept;
};

TEST_F(ShaderStageTest, PropertyStagesWithTexturesFillTheUnitsInOrder) {
    auto* a = texture("a").get();
    auto* b = texture("b").get();
    textures->getStage(1)->setTexture(a);
    // Stages 1 and 3 have textures while 0 and 2 are empty. Units are filled without gaps, so
    // stage 1 goes to unit 0 and stage 3 to unit 1.
    textures->getStage(3)->setTexture(b);
    // Placed on unit 2, beyond the last unit this run fills, to show that textures from earlier
    // draws are cleared from unused units.
    states().getTextureState().getStage(2)->setTexture(texture("stale").get());
    SmartPtr<TestShader> shader(new TestShader());
    shader->addPass(0);
    shader->setRenderContext(context.get());
    iterate(*shader);
    EXPECT_EQ(stateTexture(0), a);
    EXPECT_EQ(stateTexture(1), b);
    EXPECT_EQ(stateTexture(2), nullptr);
    EXPECT_EQ(stateTexture(3), nullptr);
    // Property stage i carries meaning 11 + i.
    EXPECT_EQ(unitOf(12), 0);
    EXPECT_EQ(unitOf(14), 1);
    // Stage 0 has no texture, so its meaning is given no unit and the -1 from SetUp stays.
    EXPECT_EQ(unitOf(11), -1);
}

TEST_F(ShaderStageTest, PassStagesBindInOrderAndMeaningZeroTouchesNoParameter) {
    auto* own0 = texture("own0").get();
    auto* own2 = texture("own2").get();
    SmartPtr<TestShader> shader(new TestShader());
    ShaderPass& pass = shader->addPass(0);
    pass.mSources[ShaderPass::GROUP_TEXTURE] = ShaderPass::SOURCE_PASS;
    // Stage 1 skipped, stages 0, 2 and 3 the pass's own.
    pass.mStageSources = 0x1101u;
    // In 0x1101 each hex digit stands for one stage, lowest first: 1, 0, 1, 1 for stages 0 to 3. A
    // 1 takes the pass's own texture and a 0 skips the stage. Stage 3 is given no texture, so it
    // uses up no unit either.
    pass.getStage(0)->setTexture(own0);
    pass.getStage(2)->setTexture(own2);
    pass.getStage(2)->setMeaning(13);
    // A skipped stage takes nothing, not even the property stage its
    // meaning names.
    pass.getStage(1)->setMeaning(12);
    // Meaning 12 names property stage 12 - 11 = 1, so the skipped stage has a texture it could
    // wrongly pick up. If it did, own2 would move on to unit 2 and meaning 12 would lose its -1.
    textures->getStage(1)->setTexture(texture("property1").get());
    // Stage 0 keeps meaning 0, under which a real float entry exists. Writing the unit number
    // there would overwrite that value. The change count catches a write even if the value came
    // out the same.
    ShaderParameterFloat& frameTime = globalEntry<ShaderParameterFloat>(norvo::renderer::PM_NONE);
    const float time = frameTime.getValue();
    const std::uint32_t changes = frameTime.getChangeCount();
    shader->setRenderContext(context.get());
    iterate(*shader);
    EXPECT_EQ(stateTexture(0), own0);
    EXPECT_EQ(stateTexture(1), own2);
    EXPECT_EQ(stateTexture(2), nullptr);
    EXPECT_EQ(stateTexture(3), nullptr);
    EXPECT_EQ(unitOf(13), 1);
    EXPECT_EQ(unitOf(12), -1);
    EXPECT_EQ(frameTime.getValue(), time);
    EXPECT_EQ(frameTime.getChangeCount(), changes);
}

TEST_F(ShaderStageTest, PropertySourceSelectsByMeaningAndSkipsMeaningsOutsideTheStages) {
    auto* c = texture("c").get();
    auto* h = texture("h").get();
    textures->getStage(2)->setTexture(c);
    textures->getStage(8)->setTexture(h);
    SmartPtr<TestShader> shader(new TestShader());
    ShaderPass& pass = shader->addPass(0);
    // With this source for the group, the stage word decides stage by stage, and its default still
    // sends the stages to the properties. The difference from SOURCE_PROPERTIES is that the
    // meaning now picks the property stage, so order and gaps are up to the pass.
    pass.mSources[ShaderPass::GROUP_TEXTURE] = ShaderPass::SOURCE_PASS;
    ASSERT_EQ(pass.mStageSources, ShaderPass::kStagesFromProperties);
    pass.getStage(0)->setMeaning(19); // property stage 8
    pass.getStage(1)->setMeaning(0);  // would be stage -11: none
    pass.getStage(2)->setMeaning(20); // would be stage 9: none
    pass.getStage(3)->setMeaning(13); // property stage 2
    shader->setRenderContext(context.get());
    iterate(*shader);
    // Pass stages 1 and 2 resolve to no property stage and use up no unit, so pass stage 3 lands
    // on unit 1 and not on unit 3.
    EXPECT_EQ(stateTexture(0), h);
    EXPECT_EQ(stateTexture(1), c);
    EXPECT_EQ(stateTexture(2), nullptr);
    EXPECT_EQ(unitOf(19), 0);
    EXPECT_EQ(unitOf(13), 1);
}

class CountingListener : public ShaderListener {
public:
    CountingListener() : ShaderListener(kStatesApplied | kLightsApplied) {}
    // What the listener writes into the mask replaces the groups that the pass reported, and
    // nextPass returns the result. Here the 255 shrinks to the material group.
    void statesApplied(const PropertySet*, std::uint16_t* groupMask) override {
        ++states;
        *groupMask = StateSet::kMaterial;
    }
    // Writing 0 to the flag takes kLightingActive out of the result, although the pass is a lit
    // one and has lights.
    void lightsApplied(const EffectList* list, std::uint16_t* lightingFlag) override {
        lights = list;
        *lightingFlag = 0;
    }
    int states = 0;
    const EffectList* lights = nullptr;
};

TEST_F(ShaderPassTest, ListenerSeesAndChangesTheFlags) {
    create();
    SmartPtr<TestShader> shader(new TestShader());
    shader->addPass(8);
    SmartPtr<CountingListener> listener(new CountingListener());
    shader->setListener(listener.get());
    Lights lights(2);
    shader->setLights(&lights.list);
    // Without the listener this run would give kRun | kLit | 255. Both of its calls leave their
    // mark in the one value.
    EXPECT_EQ(iterate(*shader), (std::vector<std::uint32_t>{kRun | StateSet::kMaterial}));
    EXPECT_EQ(listener->states, 1);
    EXPECT_EQ(listener->lights, &lights.list);
}

TEST_F(ShaderPassTest, ListenerGetsOnlyTheCallsItsFlagsAskFor) {
    struct Case {
        const char* what;
        std::uint32_t flags;
        int states;
        bool lights;
    };
    const Case cases[] = {
        {"states only", ShaderListener::kStatesApplied, 1, false},
        {"lights only", ShaderListener::kLightsApplied, 0, true},
        {"neither", 0, 0, false},
    };
    create();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SmartPtr<TestShader> shader(new TestShader());
        shader->addPass(8);
        SmartPtr<CountingListener> listener(new CountingListener());
        // Replaces the flags given in the constructor, so that one listener class serves all three
        // rows.
        listener->setFlags(c.flags);
        shader->setListener(listener.get());
        Lights lights(1);
        shader->setLights(&lights.list);
        // The expected flags follow from who is called: a listener that is not asked about the
        // states cannot cut the groups down, so the full 255 stays. The same goes for the lighting
        // flag in the next line.
        const std::uint32_t groups = c.states == 1 ? StateSet::kMaterial : 255u;
        const std::uint32_t lit = c.lights ? 0u : kLit;
        EXPECT_EQ(iterate(*shader), (std::vector<std::uint32_t>{kRun | groups | lit}));
        EXPECT_EQ(listener->states, c.states);
        EXPECT_EQ(listener->lights, c.lights ? &lights.list : nullptr);
    }
}

// Reports only the material group, so the restored groups show on their own.
class MaterialOnlyShader : public TestShader {
public:
    using TestShader::TestShader;
    std::uint16_t applyStates(const PropertySet* context, ShaderPass& pass) override {
        // The states are still applied in full, and just the report is cut down. In a report of
        // 255, depth and blend bits added by nextPass itself could not be seen.
        TestShader::applyStates(context, pass);
        return StateSet::kMaterial;
    }
};

TEST_F(ShaderPassTest, RestoringWhatTheLightingChangedFlagsDepthAndBlend) {
    create();
    SmartPtr<TestShader> shader(new TestShader());
    shader->addPass(8);
    // The second lit pass is what switches additive blending on, and this shader does not undo it
    // at its end. Putting the old values back is left to the shader that runs next.
    shader->addPass(8);
    Lights lights(1);
    shader->setLights(&lights.list);
    iterate(*shader);
    ASSERT_TRUE(states().getBlendState().requested().mEnabled);

    SmartPtr<MaterialOnlyShader> later(new MaterialOnlyShader("later"));
    later->addPass(0);
    // kMaterial is the shader's own report. The other two bits are added because this run puts
    // back what the earlier lighting had changed, and the renderer has to learn that these groups
    // need sending.
    EXPECT_EQ(iterate(*later), (std::vector<std::uint32_t>{kRun | StateSet::kMaterial | StateSet::kDepth |
                                                             StateSet::kBlend}));
    // Nothing left to restore: the next run reports its own groups only.
    EXPECT_EQ(iterate(*later), (std::vector<std::uint32_t>{kRun | StateSet::kMaterial}));
}

TEST_F(ShaderPassTest, ADestroyedStateSetLeavesNothingToRestore) {
    create();
    SmartPtr<TestShader> shader(new TestShader());
    shader->addPass(8);
    // Two lit passes again, so that there is something waiting to be put back when the state set
    // is reported gone.
    shader->addPass(8);
    Lights lights(1);
    shader->setLights(&lights.list);
    iterate(*shader);
    ASSERT_TRUE(states().getBlendState().requested().mEnabled);
    // The renderer reports its state set gone; a state set made later at the
    // same address (this one stands for it) must not get the old values.
    norvo::renderer::ShaderManager::rendererDestroyed(renderer());
    SmartPtr<MaterialOnlyShader> later(new MaterialOnlyShader("later"));
    later->addPass(0);
    // A restore still pending would add kDepth and kBlend here, as in the test before. The bare
    // material group shows that the saved values were dropped.
    EXPECT_EQ(iterate(*later), (std::vector<std::uint32_t>{kRun | StateSet::kMaterial}));
}

TEST_F(ShaderPassTest, CopyHoldsCopiedPassesWithoutLightPositionAndSharesTheRest) {
    create();
    SmartPtr<TestShader> shader(new TestShader("source"));
    ShaderPass& lit = shader->addPass(2);
    // This and the settings below differ from the defaults of a new pass, so that a field left out
    // of the copy would show. The default limit, for example, is 1 repeat.
    lit.mMaxRepeats = 4;
    lit.mSources[ShaderPass::GROUP_CULL] = ShaderPass::SOURCE_PASS;
    lit.mCull.mFace = norvo::renderer::FACE_FRONT;
    lit.getStage(1)->setMeaning(15);
    lit.mStageSources = 0x12345678u;
    lit.mDepth.mFunction = norvo::renderer::CMP_GEQUAL;
    lit.mBlend.mDestination = norvo::renderer::BLEND_SRC_COLOR;
    lit.mAlpha.mReference = 0.125f;
    lit.mMaterial.mDiffuse[2] = 0.25f;
    lit.mMaterial.setShininess(40.0f);
    lit.mPolygon.mMode = norvo::renderer::POLYGON_POINT;
    // A matrix kept while the stage's matrix is off.
    lit.getStage(1)->getMatrix().mMatrix[3][0] = 7.0f;
    // A disabled pass is copied as well. The copy therefore has 2 passes with 1 enabled, and the
    // indexes stay the same as in the source.
    ShaderPass& off = shader->addPass(0);
    off.setEnabled(false);
    SmartPtr<PropertySet> context(new PropertySet());
    shader->setRenderContext(context.get());
    // The constructor used decides where addParameter files a parameter: this one ends up among
    // the automatic parameters and the next one among the user parameters, as the checks on the
    // copy show.
    SmartPtr<ShaderParameterFloat> automatic(new ShaderParameterFloat(2, 1, 1));
    SmartPtr<ShaderParameterFloat> user(new ShaderParameterFloat(1u));
    shader->addParameter("time", *automatic);
    shader->addParameter("user", *user);
    SmartPtr<ShaderAttribute> attribute(new ShaderAttribute("weights", norvo::geometry::BLEND_WEIGHT));
    shader->addAttribute(*attribute);
    SmartPtr<CountingListener> listener(new CountingListener());
    shader->setListener(listener.get());
    Lights lights(3);
    shader->setLights(&lights.list);
    // A run gives the lit pass a position in the light list. The source must have one, or finding
    // none in the copy would prove nothing.
    iterate(*shader);
    ASSERT_TRUE(lit.hasLightPosition());

    SmartPtr<TestShader> copy(new TestShader("copy"));
    // The target starts with a pass of its own. copyTo replaces it; appending the copies would
    // give three passes instead of two.
    copy->addPass(0);
    norvo::core::CloningOptions options;
    shader->copyTo(*copy, options);

    EXPECT_EQ(copy->getName(), "source");
    ASSERT_EQ(copy->getPassCount(), 2u);
    EXPECT_EQ(copy->getEnabledPassCount(), 1);
    ShaderPass& copiedLit = *copy->getPass(0);
    // A copied pass must belong to its new shader, not point back to the source.
    EXPECT_EQ(&copiedLit.getShader(), copy.get());
    EXPECT_EQ(copiedLit.mLightsPerRepeat, 2u);
    EXPECT_EQ(copiedLit.mMaxRepeats, 4u);
    EXPECT_EQ(copiedLit.mSources[ShaderPass::GROUP_CULL], ShaderPass::SOURCE_PASS);
    EXPECT_EQ(copiedLit.mCull.mFace, norvo::renderer::FACE_FRONT);
    EXPECT_EQ(copiedLit.getStage(1)->getMeaning(), 15);
    // The stages are separate objects, so setting a texture or meaning in the copy does not reach
    // the source.
    EXPECT_NE(copiedLit.getStage(1), lit.getStage(1));
    EXPECT_EQ(copiedLit.mStageSources, 0x12345678u);
    EXPECT_EQ(copiedLit.mDepth.mFunction, norvo::renderer::CMP_GEQUAL);
    EXPECT_EQ(copiedLit.mBlend.mDestination, norvo::renderer::BLEND_SRC_COLOR);
    EXPECT_EQ(copiedLit.mAlpha.mReference, 0.125f);
    EXPECT_EQ(copiedLit.mMaterial.mDiffuse[2], 0.25f);
    EXPECT_EQ(copiedLit.mMaterial.shininess(), 40.0f);
    EXPECT_EQ(copiedLit.mPolygon.mMode, norvo::renderer::POLYGON_POINT);
    // The matrix is switched off in both, yet its contents are copied, so switching it on later in
    // the copy starts from the same values.
    EXPECT_FALSE(copiedLit.getStage(1)->getMatrixEnabled());
    EXPECT_EQ(copiedLit.getStage(1)->getMatrix().mMatrix[3][0], 7.0f);
    EXPECT_EQ(copy->getRenderContext(), context.get());
    EXPECT_FALSE(copiedLit.hasLightPosition());
    EXPECT_FALSE(copy->getPass(1)->isEnabled());
    EXPECT_EQ(copy->getPass(1)->getIndex(), 1);
    EXPECT_EQ(copy->getLights(), &lights.list);
    EXPECT_EQ(copy->getStateSet(), shader->getStateSet());

    // The same object, not a copy: a value set through one shader is seen by the other. The lists
    // hold the same pointers, and the split into automatic and user parameters is kept.
    EXPECT_EQ(copy->getParameter("time"), automatic.get());
    EXPECT_EQ(copy->getAutoParameters().get("time"), automatic.get());
    EXPECT_EQ(copy->getUserParameters().get("user"), user.get());
    EXPECT_EQ(copy->getAutoParameters().get("user"), nullptr);
    EXPECT_FALSE(copy->getAutoParameters().getDispose());
    EXPECT_TRUE(copy->usesAttribute(norvo::geometry::BLEND_WEIGHT));
    EXPECT_FALSE(copy->usesAttribute(norvo::geometry::NORMAL));
    EXPECT_EQ(copy->getListener(), listener.get());
    // A null name is a lookup that finds nothing, not an error.
    EXPECT_EQ(copy->getParameter(nullptr), nullptr);
}

} // namespace

namespace {

TEST_F(ShaderPassTest, StepsTakenWhileTheRequestIsFullStillCount) {
    create();
    ASSERT_EQ(lighting().getCapacity(), 8u);
    SmartPtr<TestShader> shader(new TestShader());
    // Ten lights per repeat are more than the 8 that one request holds. With 12 lights there are
    // ceil(12 / 10) = 2 runs.
    ShaderPass& pass = shader->addPass(10);
    pass.mMaxRepeats = 2;
    Lights lights(12);
    shader->setLights(&lights.list);
    ASSERT_TRUE(shader->resetToFirstEnabledPass());
    shader->begin();
    EXPECT_EQ(shader->nextPass(0) & kMore, kMore);
    // The first run walks over lights 0 to 9, but the request has room for lights 0 to 7 only.
    EXPECT_EQ(lighting().getRequestedCount(), 8u);
    lighting().update(0xFFFF);
    EXPECT_EQ(shader->nextPass(1) & kMore, 0u);
    // Lights 8 and 9 were passed over while the list was full.
    ASSERT_EQ(lighting().getRequestedCount(), 2u);
    lighting().update(0xFFFF);
    ASSERT_EQ(lighting().getAppliedCount(), 2u);
    // The second run starts at light 10 because the position moves on by the steps taken. Counting
    // the lights actually requested would have started it at light 8.
    EXPECT_EQ(lighting().getAppliedLight(0), lights.frames[10].get());
    EXPECT_EQ(lighting().getAppliedLight(1), lights.frames[11].get());
}

} // namespace
