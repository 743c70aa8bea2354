// Materials driving shaders on a FakeGL renderer: which shader a material
// resolves or chooses per mesh, how it hands a mesh to its shader and
// switches the renderer's current shader, and the attribute query.

#include "ShaderTestSupport.h"
#include "renderer/LogCapture.h"

#include "scene/Frame.h"
#include "scene/Node.h"
#include "scene/properties/TextureProperty.h"
#include "shading/MaterialInfo.h"
#include "shading/ReflectionMaskShader.h"
#include "shading/ShaderManager.h"
#include "shading/SimpleMaterial.h"
#include "shading/StandardMaterial.h"
#include "shading/StandardMaterialInfo.h"
#include "texture/Texture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using ::core::SmartPtr;
using norvo::geometry::NORMAL;
using norvo::geometry::POSITION;
using norvo::renderer::Material;
using norvo::renderer::MaterialInfo;
using norvo::renderer::ReflectionMaskShader;
using norvo::renderer::Shader;
using norvo::renderer::ShaderAttribute;
using norvo::renderer::ShaderManager;
using norvo::renderer::SimpleMaterial;
using norvo::renderer::StandardMaterial;
using norvo::renderer::StandardMaterialInfo;
using norvo::scene::Frame;
using norvo::scene::Node;
using norvo::scene::properties::TextureProperty;
using norvo::texture::Texture;

// A shader that counts its activations.
class CountingShader : public norvo::testing::TestShader {
public:
    using TestShader::TestShader;
    // Neither override calls the base class, so switching to or from this shader does nothing but
    // move the counters.
    void activate() override { ++mActivated; }
    void deactivate() override { ++mDeactivated; }
    int mActivated = 0;
    int mDeactivated = 0;
};

class MaterialShaderTest : public norvo::testing::ShaderRendererTest {
protected:
    // The renderer must exist before the test body runs, because the default and error shaders
    // that the tests compare against come with it.
    void SetUp() override { create(); }

    // A texture property with textures in the given stages.
    static SmartPtr<TextureProperty> texturesIn(std::initializer_list<int> stages) {
        // Each listed stage gets a texture object of its own; the stages not listed are left as
        // the property creates them.
        SmartPtr<TextureProperty> property(new TextureProperty("textures"));
        for (int stage : stages) {
            property->getStage(stage)->setTexture(new Texture("stage.texture"));
        }
        return property;
    }

    // Replaces mInfo on every call, so pointers into the previous info are no longer valid
    // afterwards. The result is null both for an info of another type and for one without a
    // shader; the info stays in mInfo for further checks.
    Shader* chosenShader(Material& material, Frame& mesh) {
        mInfo.reset(material.createInfo(&mesh));
        auto* info = dynamic_cast<StandardMaterialInfo*>(mInfo.get());
        return info != nullptr ? info->mShader.get() : nullptr;
    }

    std::unique_ptr<MaterialInfo> mInfo;
};

TEST_F(MaterialShaderTest, TheStandardMaterialPicksTheReflectionMaskForTheMeshsOwnReflectionTextures) {
    StandardMaterial material;
    // Fetched by name from the shared manager, so the checks below can compare pointers: the
    // material has to choose this very instance, not just a shader of the same class.
    Shader* mask = ShaderManager::instance().getShader("<reflection.mask.shader>");
    ASSERT_NE(dynamic_cast<ReflectionMaskShader*>(mask), nullptr);

    SmartPtr<Frame> mesh(new Frame("mesh"));
    EXPECT_EQ(chosenShader(material, *mesh), Shader::sDefaultShader.get());
    EXPECT_EQ(mInfo->mMaterial, &material);
    EXPECT_EQ(mInfo->mObject, mesh.get());

    // Both stages, 4 and 6, must hold a texture for the mask to be chosen.
    SmartPtr<TextureProperty> textures = texturesIn({4, 6});
    mesh->setProperty(textures.get());
    EXPECT_EQ(chosenShader(material, *mesh), mask);

    // One of the two gone: a new choice on the same info.
    textures->getStage(6)->setTexture(nullptr);
    // selectShader stores its choice in the info it is given, so the same info goes from the mask
    // back to the default shader without being created anew.
    material.selectShader(*mInfo);
    EXPECT_EQ(dynamic_cast<StandardMaterialInfo&>(*mInfo).mShader.get(), Shader::sDefaultShader.get());

    // Stage 4 alone, or 6 alone, is not enough.
    mesh->setProperty(texturesIn({6}).get());
    // The step above left stage 4 alone; this one is stage 6 alone.
    EXPECT_EQ(chosenShader(material, *mesh), Shader::sDefaultShader.get());
}

TEST_F(MaterialShaderTest, AnInheritedReflectionTextureDoesNotCount) {
    StandardMaterial material;
    SmartPtr<Node> parent(new Node("parent"));
    SmartPtr<Frame> mesh(new Frame("mesh"));
    ASSERT_TRUE(parent->attachChild(mesh.get()));
    parent->setProperty(texturesIn({4, 6}).get());
    // The parent's property reaches the child's effective properties through this update, so it
    // must come after both the attachment and the property.
    parent->updateProperties();
    // Shows that the textures did arrive at the mesh. Without this check the default shader below
    // could just mean that nothing was inherited.
    ASSERT_TRUE(mesh->getEffectiveProperties().isSet(norvo::scene::Property::KIND_TEXTURE));
    EXPECT_EQ(chosenShader(material, *mesh), Shader::sDefaultShader.get());
}

TEST_F(MaterialShaderTest, ASimpleMaterialResolvesItsShaderByName) {
    norvo::testing::LogCapture log;
    struct Case {
        const char* name;
        Shader* expected;
    };
    // The last two cases end at the same shader, but only the unknown name does so as a fallback,
    // and only that one is logged.
    const Case cases[] = {
        {"<default.shader>", Shader::sDefaultShader.get()},
        {"<error.shader>", Shader::sErrorShader.get()},
        {"glass", Shader::sErrorShader.get()},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        SimpleMaterial material;
        material.setRequestedShaderName(test.name);
        // Not resolved until an info is made.
        EXPECT_EQ(material.getShader(), nullptr);
        // Creating the info is what triggers the lookup, even without a mesh.
        std::unique_ptr<MaterialInfo> info(material.createInfo(nullptr));
        EXPECT_EQ(material.getShader(), test.expected);
    }
    // The list is compared whole, so asking for the error shader by its own name must not warn.
    EXPECT_EQ(log.at(::logging::LEVEL_WARNING),
              std::vector<std::string>{"Unable to resolve shader 'glass'. Using error shader"});

    // A bound material resolves a new name at once.
    SimpleMaterial bound(Shader::sDefaultShader.get());
    // A material built from a shader takes over that shader's name as its requested name.
    EXPECT_EQ(bound.getRequestedShaderName(), "<default.shader>");
    bound.setRequestedShaderName("<error.shader>");
    // No info was created in between, so here the setter itself did the lookup.
    EXPECT_EQ(bound.getShader(), Shader::sErrorShader.get());
}

TEST_F(MaterialShaderTest, PassesRunOnTheMeshsPropertiesAndLightsAndSwitchTheCurrentShader) {
    SmartPtr<CountingShader> shader(new CountingShader("counting"));
    shader->addPass(0);
    shader->addPass(0);
    SimpleMaterial material(shader.get());
    SmartPtr<Frame> mesh(new Frame("mesh"));
    std::unique_ptr<MaterialInfo> info(material.createInfo(mesh.get()));
    // Creating the info leaves the current shader alone; the switch belongs to the passes.
    ASSERT_EQ(renderer().getCurrentShader(), Shader::sDefaultShader.get());

    EXPECT_EQ(material.beginPasses(*info), 2);
    // Addresses are compared: the shader works on the mesh's own properties and lights, not on
    // copies, so the mesh must stay alive while the passes run.
    EXPECT_EQ(shader->getRenderContext(), &mesh->getEffectiveProperties());
    EXPECT_EQ(shader->getLights(), &mesh->getInheritedEffects());

    // With two passes, the first reports that more follow, the second does not, and a third call
    // returns 0, which ends a drawing loop. The number handed in (7, 8, 9) is passed on to the
    // shader.
    EXPECT_EQ(material.nextMaterialPass(*info, 7), Shader::kPassRun | Shader::kMorePasses | Shader::kAllGroups);
    EXPECT_EQ(renderer().getCurrentShader(), shader.get());
    EXPECT_EQ(shader->getPassArgument(), 7);
    EXPECT_EQ(material.nextMaterialPass(*info, 8), Shader::kPassRun | Shader::kAllGroups);
    EXPECT_EQ(material.nextMaterialPass(*info, 9), 0u);
    // Made current once, never left.
    EXPECT_EQ(shader->mActivated, 1);
    EXPECT_EQ(shader->mDeactivated, 0);

    // Another material's shader takes over.
    std::unique_ptr<MaterialInfo> errorInfo(Material::sErrorMaterial->createInfo(mesh.get()));
    // The error material brings a different shader, so its first pass has to deactivate the
    // counting shader before the renderer moves on.
    ASSERT_EQ(Material::sErrorMaterial->beginPasses(*errorInfo), 1);
    EXPECT_NE(Material::sErrorMaterial->nextMaterialPass(*errorInfo, 0) & Shader::kPassRun, 0u);
    EXPECT_EQ(renderer().getCurrentShader(), Shader::sErrorShader.get());
    EXPECT_EQ(shader->mDeactivated, 1);
}

TEST_F(MaterialShaderTest, AShaderWithoutAnEnabledPassDrawsNothingAndIsNotBegun) {
    SmartPtr<CountingShader> shader(new CountingShader("counting"));
    SimpleMaterial material(shader.get());
    std::unique_ptr<MaterialInfo> info(material.createInfo(nullptr));
    // The shader has no pass at all here; the next step adds one that is disabled, and both count
    // as nothing to draw.
    EXPECT_EQ(material.beginPasses(*info), 0);

    shader->addPass(0).setEnabled(false);
    EXPECT_EQ(material.beginPasses(*info), 0);
    // begin() would have reset the last state pass to -1 and the passes to run.
    EXPECT_EQ(shader->getPassesToRun(), 0u);
    // Asking for a pass after a count of 0 is allowed and returns no flags.
    EXPECT_EQ(material.nextMaterialPass(*info, 0), 0u);
}

TEST_F(MaterialShaderTest, UsesAttributeAsksTheShaderInUse) {
    SmartPtr<CountingShader> shader(new CountingShader("counting"));
    shader->addAttribute(*new ShaderAttribute("normal", NORMAL));
    SimpleMaterial material(shader.get());
    std::unique_ptr<MaterialInfo> info(material.createInfo(nullptr));
    // The simple material answers from the shader it is bound to, which declares the normal and
    // nothing else.
    EXPECT_TRUE(material.usesAttribute(*info, NORMAL));
    EXPECT_FALSE(material.usesAttribute(*info, POSITION));

    StandardMaterial standard;
    SmartPtr<Frame> mesh(new Frame("mesh"));
    std::unique_ptr<MaterialInfo> standardInfo(standard.createInfo(mesh.get()));
    EXPECT_FALSE(standard.usesAttribute(*standardInfo, NORMAL));
    // The standard material keeps its shader in the info, not in itself. Swapping it there changes
    // the answer from false to true for the same material and mesh.
    dynamic_cast<StandardMaterialInfo&>(*standardInfo).mShader = shader.get();
    EXPECT_TRUE(standard.usesAttribute(*standardInfo, NORMAL));
}

} // namespace
