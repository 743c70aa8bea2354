// The three built-in shaders: their passes, what the error shader imposes,
// and the reflection mask shader's own state writing on one and on several
// texture units.

#include "ShaderTestSupport.h"
#include "object/MemoryStream.h"
#include "object/ObjectTestSupport.h"
#include "object/Serializer.h"
#include "renderer/GlobalParameterEntry.h"
#include "renderer/gl/GLLightingManager.h"
#include "scene/properties/AlphaProperty.h"
#include "scene/properties/CullProperty.h"
#include "scene/properties/DepthProperty.h"
#include "scene/properties/MaterialProperty.h"
#include "scene/properties/PolygonProperty.h"
#include "scene/properties/PropertySet.h"
#include "scene/properties/TextureProperty.h"
#include "shading/DefaultShader.h"
#include "shading/ErrorShader.h"
#include "shading/ReflectionMaskShader.h"
#include "texture/Texture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using ::core::SmartPtr;
using norvo::renderer::DefaultShader;
using norvo::renderer::ErrorShader;
using norvo::renderer::ReflectionMaskShader;
using norvo::renderer::Shader;
using norvo::renderer::ShaderParameterFloat;
using norvo::renderer::ShaderPass;
using norvo::renderer::StateSet;
using norvo::scene::PropertySet;
using norvo::testing::globalEntry;
namespace props = norvo::scene::properties;
using Floats = std::vector<float>;

// Fixture that runs a built-in shader by hand and then reads what it requested from the renderer's
// states. Each test calls create() before it builds a shader or touches states(), because the
// passes a shader gets can depend on the renderer's capabilities.
class BuiltInShaderTest : public norvo::testing::ShaderRendererTest {
protected:
    // Walks a shader through one pass in the order it needs: context and lights first, then the
    // reset to an enabled pass, then begin() and nextPass(). The result is nextPass()'s own word.
    // The reset is checked with EXPECT because ASSERT cannot be used in a function that returns a
    // value.
    static std::uint32_t runOnce(Shader& shader, const PropertySet* context) {
        shader.setRenderContext(context);
        shader.setLights(nullptr);
        EXPECT_TRUE(shader.resetToFirstEnabledPass());
        shader.begin();
        return shader.nextPass(0);
    }
    // Copies exactly four floats, so the pointer must have that many behind it. As a vector they
    // compare by value, where two raw arrays would compare by address.
    static Floats four(const float* values) { return Floats(values, values + 4); }
    norvo::texture::Texture* stateTexture(std::int32_t unit) {
        return states().getTextureState().getStage(unit)->getTexture();
    }
    // Hands out a texture and keeps a reference in kept. Callers mostly take .get() from the
    // temporary pointer, so without that reference the raw pointers they store and compare later
    // would not be sure to stay valid. Two calls with one name give two different textures.
    SmartPtr<norvo::texture::Texture> texture(const char* name) {
        kept.emplace_back(new norvo::texture::Texture(name));
        return kept.back();
    }
    std::vector<SmartPtr<norvo::texture::Texture>> kept;
};

TEST_F(BuiltInShaderTest, DefaultShaderHasOneDefaultPassLitByEveryLight) {
    create();
    SmartPtr<DefaultShader> shader(new DefaultShader());
    EXPECT_EQ(shader->getName(), "<default.shader>");
    // The reported type is Shader, not DefaultShader. The error shader streams under the same type
    // name, so only the shader's name tells the two apart.
    EXPECT_STREQ(shader->getType().getName(), "Shader");
    ASSERT_EQ(shader->getPassCount(), 1u);
    EXPECT_EQ(shader->getPass(0)->mLightsPerRepeat, 8u);
    EXPECT_EQ(shader->getPass(0)->mSources[ShaderPass::GROUP_MATERIAL], ShaderPass::SOURCE_PROPERTIES);

    // A clone holds the source's passes once, not its constructor's as well.
    norvo::core::CloningOptions options;
    SmartPtr<norvo::core::Object> clone(shader->clone(options));
    auto* copy = dynamic_cast<DefaultShader*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getPassCount(), 1u);
}

TEST_F(BuiltInShaderTest, ShaderStreamsItsNameUnderItsOwnType) {
    create();
    SmartPtr<ErrorShader> shader(new ErrorShader());
    norvo::core::Serializer serializer;
    norvo::stream::MemoryStream stream;
    shader->serialize(stream, serializer);
    const auto expected = norvo::test::Bytes().le32(2).le32(2).str("Shader").str("<error.shader>");
    // The whole stream is compared, not just its start. It ends after the name, which shows that
    // the passes are not part of what a shader writes.
    EXPECT_EQ(norvo::test::bytesOf(stream), expected.vec());

    // A DefaultShader can read what an ErrorShader wrote because both use the type name Shader. It
    // takes over the streamed name, and the check on available() shows that it consumes every
    // byte.
    SmartPtr<DefaultShader> other(new DefaultShader());
    other->setName("");
    norvo::stream::MemoryStream input(expected.vec());
    other->deserialize(input, serializer);
    EXPECT_EQ(other->getName(), "<error.shader>");
    EXPECT_EQ(input.available(), 0);
}

TEST_F(BuiltInShaderTest, ErrorShaderDrawsAdditiveUnlitWireFrameWhateverTheMaterial) {
    create();
    SmartPtr<ErrorShader> shader(new ErrorShader());
    ASSERT_EQ(shader->getPassCount(), 1u);
    EXPECT_EQ(shader->getPass(0)->mLightsPerRepeat, 0u);

    SmartPtr<PropertySet> context(new PropertySet());
    SmartPtr<props::MaterialProperty> material(new props::MaterialProperty("lit"));
    // Lighting on and filled polygons are the opposite of what the pass imposes, so a value let
    // through from the object would show up in the checks below.
    material->mLighting = true;
    context->setProperty(material.get());
    SmartPtr<props::PolygonProperty> polygon(new props::PolygonProperty("filled"));
    polygon->mMode = norvo::renderer::POLYGON_FILL;
    context->setProperty(polygon.get());
    // Depth and alpha come from the pass whatever the object says; culling
    // is the object's.
    SmartPtr<props::DepthProperty> depthProperty(new props::DepthProperty("untested"));
    depthProperty->mEnabled = false;
    depthProperty->mFunction = norvo::renderer::CMP_ALWAYS;
    context->setProperty(depthProperty.get());
    SmartPtr<props::AlphaProperty> alphaProperty(new props::AlphaProperty("tested"));
    alphaProperty->mTestEnabled = true;
    alphaProperty->mBlendEnabled = false;
    context->setProperty(alphaProperty.get());
    SmartPtr<props::CullProperty> cullProperty(new props::CullProperty("front"));
    cullProperty->mCullEnabled = true;
    cullProperty->mFace = norvo::renderer::FACE_FRONT;
    context->setProperty(cullProperty.get());
    SmartPtr<props::TextureProperty> textures(new props::TextureProperty("textured"));
    textures->getStage(0)->setTexture(texture("object.texture").get());
    context->setProperty(textures.get());
    states().getTextureState().getStage(0)->setTexture(texture("held.texture").get());
    // The mode is changed along with the texture. A run that only cleared the texture would leave
    // kModeAdd behind and fail the equals() check on the whole stage.
    states().getTextureState().getStage(0)->setMode(norvo::texture::Stage::kModeAdd);
    // The states start out opposite to the expected result: culling off must become on through the
    // object's property, and the alpha test must go from on to off. A run that left either one
    // alone would fail.
    states().getCullState().requested().mCullEnabled = false;
    states().getAlphaState().requested().mEnabled = true;
    ShaderParameterFloat& entry0 = globalEntry<ShaderParameterFloat>(0);
    // Taken right before the run, so that an equal count afterwards means nothing wrote to entry 0
    // in between.
    const std::uint32_t entry0Changes = entry0.getChangeCount();

    EXPECT_EQ(runOnce(*shader, context.get()), Shader::kPassRun | 255u);
    const auto& depth = states().getDepthState().requested();
    EXPECT_TRUE(depth.mEnabled);
    // The object asked for no depth test and CMP_ALWAYS. Both are overruled, so the wire frame is
    // still hidden behind nearer geometry.
    EXPECT_EQ(depth.mFunction, norvo::renderer::CMP_LEQUAL);
    const auto& blend = states().getBlendState().requested();
    EXPECT_TRUE(blend.mEnabled);
    // With ONE and ONE the colour is added unscaled, and the alpha of 0.5 does not weaken it. The
    // red of 0.2 builds up where lines overlap: on black, two give 0.4 and five reach 1.0.
    EXPECT_EQ(blend.mSource, norvo::renderer::BLEND_ONE);
    EXPECT_EQ(blend.mDestination, norvo::renderer::BLEND_ONE);
    EXPECT_FALSE(states().getAlphaState().requested().mEnabled);
    EXPECT_TRUE(states().getCullState().requested().mCullEnabled);
    EXPECT_EQ(states().getCullState().requested().mFace, norvo::renderer::FACE_FRONT);
    const auto& record = states().getMaterialState().requested();
    EXPECT_FALSE(record.mLighting);
    EXPECT_EQ(four(record.mAmbient), (Floats{0, 0, 0, 1}));
    EXPECT_EQ(four(record.mDiffuse), (Floats{0.2f, 0, 0, 0.5f}));
    EXPECT_EQ(four(record.mEmission), (Floats{0, 0, 0, 0}));
    EXPECT_EQ(four(record.mSpecular), (Floats{0, 0, 0, 16}));
    EXPECT_EQ(states().getPolygonState().requested().mMode, norvo::renderer::POLYGON_LINE);
    EXPECT_EQ(states().getPolygonState().requested().mFace, norvo::renderer::FACE_FRONT_AND_BACK);
    EXPECT_EQ(stateTexture(0), nullptr);
    // Every unit takes the pass's own stage whole, not just its empty texture.
    EXPECT_TRUE(states().getTextureState().getStage(0)->equals(*shader->getPass(0)->getStage(0)));
    // Its stages carry meaning 0: entry 0 is a float and stays untouched.
    EXPECT_EQ(entry0.getChangeCount(), entry0Changes);
    // The lighting manager is asked as well, since the material record only holds what was
    // requested and the manager keeps its own on/off state.
    EXPECT_FALSE(renderer().getLightingManager()->isLightingOn());

    // Forgets the calls made by the setup and the run, so the three checks below can only be met
    // by this apply().
    device.gl.clearCalls();
    states().apply(StateSet::kAll & ~StateSet::kTexture);
    EXPECT_TRUE(device.gl.called("glPolygonMode(GL_FRONT_AND_BACK, GL_LINE)"));
    EXPECT_TRUE(device.gl.called("glEnable(GL_BLEND)"));
    // With lighting off the diffuse colour has to reach GL as the current colour, and its four
    // components are those of mDiffuse above.
    EXPECT_TRUE(device.gl.called("glColor4fv(0.2, 0, 0, 0.5)"));
}

TEST_F(BuiltInShaderTest, ReflectionMaskHasOnePassWithoutCubeMaps) {
    // These arguments give a renderer without cube maps, which is asserted before the shader is
    // built. The plain create() gives one with them, and there the same constructor makes two
    // passes.
    create("2.1", std::nullopt);
    ASSERT_FALSE(renderer().getCaps().mCubeMapTextures);
    SmartPtr<ReflectionMaskShader> shader(new ReflectionMaskShader());
    ASSERT_EQ(shader->getPassCount(), 1u);
    EXPECT_EQ(shader->getFirstPass(), shader->getPass(0));
    // The second pass can be null, so code that wants it has to check before it dereferences. The
    // tests below assert it for that reason.
    EXPECT_EQ(shader->getSecondPass(), nullptr);
    EXPECT_EQ(shader->getPass(0)->mLightsPerRepeat, 8u);
}

class ReflectionMaskTest : public BuiltInShaderTest {
protected:
    // Puts a different texture in every property stage, so that comparing pointers tells which
    // stage a unit was filled from. The ambient channels differ too, which would expose swapped
    // ones.
    void fillContext() {
        context = new PropertySet();
        textures = new props::TextureProperty("reflection");
        for (std::int32_t i = 0; i < props::TextureProperty::kStageCount; ++i) {
            stages[i] = texture(("stage" + std::to_string(i)).c_str()).get();
            textures->getStage(i)->setTexture(stages[i]);
        }
        context->setProperty(textures.get());
        material = new props::MaterialProperty("material");
        const float ambient[4] = {0.25f, 0.5f, 0.75f, 1.0f};
        std::copy(ambient, ambient + 4, material->mAmbient);
        context->setProperty(material.get());
    }

    SmartPtr<PropertySet> context;
    SmartPtr<props::TextureProperty> textures;
    SmartPtr<props::MaterialProperty> material;
    // Borrowed pointers, kept alive by the fixture's kept list. fillContext() writes one per
    // property stage, so kStageCount must not exceed these nine slots.
    norvo::texture::Texture* stages[9] = {};
};

TEST_F(ReflectionMaskTest, WithoutATexturePropertyNothingChanges) {
    create();
    SmartPtr<ReflectionMaskShader> shader(new ReflectionMaskShader());
    // CMP_NEVER serves as a marker. The second pass would replace it with CMP_EQUAL, so finding it
    // at the end shows that the calls returned 0 without writing the depth state.
    states().getDepthState().requested().mFunction = norvo::renderer::CMP_NEVER;
    EXPECT_EQ(shader->applyStates(nullptr, *shader->getFirstPass()), 0);
    SmartPtr<PropertySet> noTextures(new PropertySet());
    EXPECT_EQ(shader->applyStates(noTextures.get(), *shader->getFirstPass()), 0);
    ASSERT_NE(shader->getSecondPass(), nullptr);
    EXPECT_EQ(shader->applyStates(noTextures.get(), *shader->getSecondPass()), 0);
    EXPECT_EQ(states().getDepthState().requested().mFunction, norvo::renderer::CMP_NEVER);
}

TEST_F(ReflectionMaskTest, FirstPassMasksWithStagesZeroAndOne) {
    create();
    SmartPtr<ReflectionMaskShader> shader(new ReflectionMaskShader());
    fillContext();
    EXPECT_EQ(shader->applyStates(context.get(), *shader->getFirstPass()), 255);
    // The material's ambient is 0.25, 0.5, 0.75, 1, so the zeros come from the pass and not from
    // the object.
    EXPECT_EQ(four(states().getMaterialState().requested().mAmbient), (Floats{0, 0, 0, 0}));
    EXPECT_EQ(stateTexture(0), stages[0]);
    EXPECT_EQ(stateTexture(1), stages[1]);
    // The property has a texture in its stage 2 as well. A null here shows that the first pass
    // does not copy beyond its two stages.
    EXPECT_EQ(stateTexture(2), nullptr);
}

TEST_F(ReflectionMaskTest, EachPassCopiesItsTwoPropertyStagesWholeIncludingAnEmptyOne) {
    create();
    SmartPtr<ReflectionMaskShader> shader(new ReflectionMaskShader());
    ASSERT_NE(shader->getSecondPass(), nullptr);
    struct Case {
        // textured and empty are stage numbers in the property, not texture units. They land on
        // units 0 and 1 in that order, so the second pass moves stage 4 to unit 0 and stage 6 to
        // unit 1.
        const char* what;
        ShaderPass* pass;
        std::int32_t textured;
        std::int32_t empty;
        std::int32_t mode;
        std::int32_t scale;
    };
    const Case cases[] = {
        {"first pass", shader->getFirstPass(), 0, 1, norvo::texture::Stage::kModeAdd, 2},
        {"second pass", shader->getSecondPass(), 4, 6, norvo::texture::Stage::kModeSubtract, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new context and property for each round keep the stage filled for the first pass from
        // still being there for the second.
        context = new PropertySet();
        textures = new props::TextureProperty("reflection");
        norvo::texture::Stage& source = *textures->getStage(c.textured);
        source.setTexture(texture("mask").get());
        source.setMode(c.mode);
        source.setScale(c.scale);
        source.setUVSet(c.scale);
        context->setProperty(textures.get());
        // Whatever the units held before.
        states().getTextureState().getStage(0)->setTexture(texture("before0").get());
        states().getTextureState().getStage(1)->setTexture(texture("before1").get());
        // This context has no material property and the result is still 255: the texture property
        // is the one that applyStates() cannot do without.
        EXPECT_EQ(shader->applyStates(context.get(), *c.pass), 255);
        EXPECT_TRUE(states().getTextureState().getStage(0)->equals(source));
        EXPECT_TRUE(states().getTextureState().getStage(1)->equals(*textures->getStage(c.empty)));
        // The empty stage has to replace the texture put there before. Skipping empty stages would
        // leave before1 bound and mix it into the drawing.
        EXPECT_EQ(stateTexture(1), nullptr);
    }
}

TEST_F(ReflectionMaskTest, SecondPassAddsTheReflectionWhereTheMaskDrew) {
    create();
    ASSERT_TRUE(renderer().getCaps().mCubeMapTextures);
    SmartPtr<ReflectionMaskShader> shader(new ReflectionMaskShader());
    ASSERT_EQ(shader->getPassCount(), 2u);
    fillContext();
    states().getAlphaState().requested().mEnabled = true;
    EXPECT_EQ(shader->applyStates(context.get(), *shader->getSecondPass()), 255);
    const auto& blend = states().getBlendState().requested();
    EXPECT_TRUE(blend.mEnabled);
    EXPECT_EQ(blend.mSource, norvo::renderer::BLEND_SRC_ALPHA);
    // The reflection is scaled by its alpha and added: a value of 0.8 at alpha 0.5 adds 0.4 to the
    // pixel and leaves what the first pass drew in place.
    EXPECT_EQ(blend.mDestination, norvo::renderer::BLEND_ONE);
    EXPECT_FALSE(states().getAlphaState().requested().mEnabled);
    const auto& record = states().getMaterialState().requested();
    EXPECT_FALSE(record.mLighting);
    // The second pass takes its diffuse colour from the material's ambient, channel by channel.
    // With lighting off this is the colour that tints the reflection.
    EXPECT_FLOAT_EQ(record.mDiffuse[0], 0.25f);
    EXPECT_FLOAT_EQ(record.mDiffuse[1], 0.5f);
    EXPECT_FLOAT_EQ(record.mDiffuse[2], 0.75f);
    EXPECT_TRUE(states().getDepthState().requested().mEnabled);
    // Only fragments at exactly the stored depth pass, so both passes must draw the same geometry
    // with the same transform.
    EXPECT_EQ(states().getDepthState().requested().mFunction, norvo::renderer::CMP_EQUAL);
    EXPECT_EQ(stateTexture(0), stages[4]);
    EXPECT_EQ(stateTexture(1), stages[6]);

    // A pass of someone else's is left alone.
    SmartPtr<norvo::testing::TestShader> other(new norvo::testing::TestShader());
    states().getDepthState().requested().mFunction = norvo::renderer::CMP_NEVER;
    // The result is 255 and not 0, because the context does have textures. Only the state writing
    // is tied to the shader's own two passes.
    EXPECT_EQ(shader->applyStates(context.get(), other->addPass(0)), 255);
    EXPECT_EQ(states().getDepthState().requested().mFunction, norvo::renderer::CMP_NEVER);

    // A clone keeps treating its own copies as first and second pass.
    norvo::core::CloningOptions options;
    SmartPtr<norvo::core::Object> clone(shader->clone(options));
    auto* copy = dynamic_cast<ReflectionMaskShader*>(clone.get());
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->getPassCount(), 2u);
    // Had the clone kept pointers to the source's passes, both comparisons would fail, since its
    // own passes are separate objects.
    EXPECT_EQ(copy->getFirstPass(), copy->getPass(0));
    EXPECT_EQ(copy->getSecondPass(), copy->getPass(1));
}

} // namespace
