// The built-in shaders and materials that renderer initialisation makes, on
// the recording OpenGL and on the machine's own: what exists afterwards, and
// that a renderer deleted and made again gets fresh ones with nothing left
// pointing into the old renderer.

#include "FakeDevice.h"
#include "LogCapture.h"
#include "RealRendererTest.h"

#include "renderer/ShaderParameter.h"
#include "renderer/gl/GLRenderer.h"
#include "renderer/gl/GLStateSet.h"
#include "shading/DefaultShader.h"
#include "shading/ErrorShader.h"
#include "shading/ReflectionMaskShader.h"
#include "shading/ShaderManager.h"
#include "shading/SimpleMaterial.h"
#include "shading/StandardMaterial.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using ::core::SmartPtr;
using norvo::renderer::DefaultShader;
using norvo::renderer::ErrorShader;
using norvo::renderer::Material;
using norvo::renderer::ReflectionMaskShader;
using norvo::renderer::Renderer;
using norvo::renderer::RendererSettings;
using norvo::renderer::Shader;
using norvo::renderer::ShaderManager;
using norvo::renderer::SimpleMaterial;
using norvo::renderer::StandardMaterial;
using norvo::renderer::gl::GLRenderer;

// What initialisation must have left, checked against the live renderer.
void expectBuiltInsOf(GLRenderer& renderer, std::uint32_t lights) {
    // These checks read the static pointers that initialisation fills. A dynamic_cast of a null
    // pointer gives null, so one assertion covers both a missing shader and one of the wrong
    // class. A failed ASSERT leaves only this helper; the calling test goes on.
    auto* defaultShader = dynamic_cast<DefaultShader*>(Shader::sDefaultShader.get());
    ASSERT_NE(defaultShader, nullptr);
    EXPECT_EQ(defaultShader->getName(), "<default.shader>");
    ASSERT_EQ(defaultShader->getPassCount(), 1u);
    EXPECT_EQ(defaultShader->getPass(0)->mLightsPerRepeat, lights);
    EXPECT_EQ(renderer.getCurrentShader(), defaultShader);

    auto* errorShader = dynamic_cast<ErrorShader*>(Shader::sErrorShader.get());
    ASSERT_NE(errorShader, nullptr);
    EXPECT_EQ(errorShader->getName(), "<error.shader>");
    ASSERT_EQ(errorShader->getPassCount(), 1u);
    // The default shader takes as many lights per repeat as the caller expects, while the error
    // shader takes none whatever the limit is.
    EXPECT_EQ(errorShader->getPass(0)->mLightsPerRepeat, 0u);

    auto* standard = dynamic_cast<StandardMaterial*>(Material::sDefaultMaterial.get());
    ASSERT_NE(standard, nullptr);
    EXPECT_EQ(standard->getName(), "StandardMaterial");
    auto* error = dynamic_cast<SimpleMaterial*>(Material::sErrorMaterial.get());
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->getName(), "SimpleMaterial");
    // The error material is tied to the error shader twice, by pointer and by the name it asked
    // for, and both must agree.
    EXPECT_EQ(error->getShader(), errorShader);
    EXPECT_EQ(error->getRequestedShaderName(), "<error.shader>");

    // Every shader caches this renderer's objects.
    for (Shader* shader : {static_cast<Shader*>(defaultShader), static_cast<Shader*>(errorShader)}) {
        EXPECT_EQ(shader->getRenderer(), &renderer);
        EXPECT_EQ(shader->getStateSet(), renderer.getStateSet());
    }
}

// The destructor body runs before the members are destroyed, so a renderer that a test leaves
// installed is shut down while the device it was created on still exists.
class GLRendererShadingTest : public ::testing::Test {
protected:
    void SetUp() override { device.gl.setLimit(GL_MAX_LIGHTS, 8); }
    ~GLRendererShadingTest() override {
        if (Renderer::getInstance() != nullptr) {
            Renderer::getInstance()->shutdown();
        }
    }

    // Limits and extensions must be set on the device before this call, because initialisation
    // reads them. The reference is good only until the renderer is shut down or deleted.
    GLRenderer& create() {
        GLRenderer::create({0, 1}, RendererSettings{}, device.windowing, device.driver);
        return static_cast<GLRenderer&>(*Renderer::getInstance());
    }

    norvo::testing::FakeDevice device;
};

TEST_F(GLRendererShadingTest, InitialisationMakesTheBuiltInShadersAndMaterials) {
    GLRenderer& renderer = create();
    expectBuiltInsOf(renderer, 8);

    // The manager, made after initialisation, resolves the built-in names to
    // the built-ins without a fallback warning.
    norvo::testing::LogCapture log;
    // The log capture begins after create() on purpose: initialisation itself logs at warning
    // level, which would spoil the check for no warnings at the end.
    ShaderManager& manager = ShaderManager::instance();
    EXPECT_EQ(manager.getShader("<default.shader>"), Shader::sDefaultShader.get());
    EXPECT_EQ(manager.getShader("<error.shader>"), Shader::sErrorShader.get());
    // A name without a shader yields the error shader, so the cast to the mask's own class also
    // rules out the fallback.
    auto* mask = dynamic_cast<ReflectionMaskShader*>(manager.getShader("<reflection.mask.shader>"));
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->getRenderer(), &renderer);
    EXPECT_TRUE(log.at(::logging::LEVEL_WARNING).empty());
}

TEST_F(GLRendererShadingTest, ThePaletteHasOneMatrixPerEightVertexUniformComponents) {
    // 527 is no multiple of 8 (65 * 8 = 520, remainder 7), so the test also shows that the
    // division rounds down.
    device.gl.setLimit(GL_MAX_VERTEX_UNIFORM_COMPONENTS, 527);
    GLRenderer& renderer = create();
    // 527 / 8 = 65 identity matrices, and the bone-matrix entry as many.
    ASSERT_EQ(renderer.getMatrixPalette().size(), 65u);
    const GLRenderer::Matrix4 identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    EXPECT_EQ(renderer.getMatrixPalette().front(), identity);
    EXPECT_EQ(renderer.getMatrixPalette().back(), identity);
    auto* bones = norvo::renderer::GlobalParameters::instance().getAs<norvo::renderer::ShaderParameterMatrix4>(
        norvo::renderer::PM_BONE_MATRICES);
    ASSERT_NE(bones, nullptr);
    EXPECT_EQ(bones->getCapacity(), 65u);
}

// The reflection mask shader's second pass needs cube maps.
TEST_F(GLRendererShadingTest, TheReflectionMaskShaderHasItsSecondPassOnlyWithCubeMaps) {
    struct Case {
        const char* extensions;
        std::size_t passes;
    };
    // Both cases run on one device. The extension text has to be in place before create(), and the
    // shutdown at the end of each turn lets the next one start with no renderer installed.
    for (const Case& test : {Case{"GL_ARB_texture_cube_map", 2}, Case{"", 1}}) {
        SCOPED_TRACE(test.extensions);
        device.gl.mExtensions = test.extensions;
        GLRenderer& renderer = create();
        // This confirms the premise first: if the caps missed the extension, the pass count below
        // would say nothing about the shader.
        ASSERT_EQ(renderer.getCaps().mCubeMapTextures, test.passes == 2);
        Shader* mask = ShaderManager::instance().getShader("<reflection.mask.shader>");
        ASSERT_NE(mask, nullptr);
        EXPECT_EQ(mask->getRenderer(), &renderer);
        EXPECT_EQ(mask->getPassCount(), test.passes);
        renderer.shutdown();
    }
}

// Follows one shader manager across two renderers: its entries must vanish with the first renderer
// and be filled again from the second.
TEST_F(GLRendererShadingTest, TeardownDropsTheBuiltInsAndANewRendererGetsItsOwn) {
    GLRenderer& first = create();
    // Held across the teardown, so the new built-ins cannot reuse their
    // addresses: a stale pointer would then show as equal.
    const SmartPtr<Shader> oldDefault = Shader::sDefaultShader;
    const SmartPtr<Shader> oldError = Shader::sErrorShader;
    const SmartPtr<Material> oldStandard = Material::sDefaultMaterial;
    const SmartPtr<Material> oldErrorMaterial = Material::sErrorMaterial;
    ShaderManager& manager = ShaderManager::instance();
    // Nothing provides a shader called glass, so getShader() answers with the error shader. That
    // makes the fallback one more pointer that could go stale.
    ASSERT_EQ(manager.getShader("glass"), oldError.get());
    ASSERT_NE(manager.findShader("<reflection.mask.shader>"), nullptr);
    ASSERT_EQ(oldDefault->getRenderer(), &first);

    // Shutdown throws while someone else references the renderer. It must pass here, so holding
    // the old shaders and materials does not count as holding their renderer.
    first.shutdown();
    EXPECT_EQ(Shader::sDefaultShader.get(), nullptr);
    EXPECT_EQ(Shader::sErrorShader.get(), nullptr);
    EXPECT_EQ(Material::sDefaultMaterial.get(), nullptr);
    EXPECT_EQ(Material::sErrorMaterial.get(), nullptr);
    // findShader() gives null where getShader() would fall back, so it shows what the manager
    // still knows.
    for (const char* name : {"<default.shader>", "<error.shader>", "<reflection.mask.shader>", "glass"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(manager.findShader(name), nullptr);
    }

    GLRenderer& second = create();
    expectBuiltInsOf(second, 8);
    EXPECT_NE(Shader::sDefaultShader.get(), oldDefault.get());
    EXPECT_NE(Shader::sErrorShader.get(), oldError.get());
    EXPECT_NE(Material::sDefaultMaterial.get(), oldStandard.get());
    EXPECT_NE(Material::sErrorMaterial.get(), oldErrorMaterial.get());
    // The manager that outlived the first renderer now hands out the new
    // renderer's shaders, the fallback included.
    EXPECT_EQ(manager.findShader("<default.shader>"), Shader::sDefaultShader.get());
    EXPECT_EQ(manager.findShader("<error.shader>"), Shader::sErrorShader.get());
    Shader* mask = manager.findShader("<reflection.mask.shader>");
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->getRenderer(), &second);
    EXPECT_EQ(manager.getShader("glass"), Shader::sErrorShader.get());
}

// The capability probe's way: the renderer deleted without shutdown.
TEST_F(GLRendererShadingTest, ARendererDeletedWithoutShutdownDropsItsBuiltInsToo) {
    // Only the singleton refers to this renderer, as deleteSingleton() requires; it throws when
    // other references exist.
    create();
    const SmartPtr<Shader> oldDefault = Shader::sDefaultShader;
    Renderer::deleteSingleton();
    EXPECT_EQ(Shader::sDefaultShader.get(), nullptr);
    EXPECT_EQ(Shader::sErrorShader.get(), nullptr);
    EXPECT_EQ(Material::sDefaultMaterial.get(), nullptr);
    EXPECT_EQ(Material::sErrorMaterial.get(), nullptr);
    // The one reference left is oldDefault itself, so nothing else kept the shader alive past its
    // renderer.
    EXPECT_EQ(oldDefault->getRefCount(), 1);
}

TEST_F(GLRendererShadingTest, ReinitialisationReplacesTheBuiltIns) {
    GLRenderer& renderer = create();
    const SmartPtr<Shader> oldDefault = Shader::sDefaultShader;
    // The limit drops from 8 to 4 between the two initialisations, so a default shader that still
    // expects 8 lights would show that the old one, or the old caps, had been kept.
    device.gl.setLimit(GL_MAX_LIGHTS, 4);
    renderer.reinitialize();
    expectBuiltInsOf(renderer, 4);
    // oldDefault keeps the first shader alive, so its address cannot be given to the new one and
    // the comparison is meaningful.
    EXPECT_NE(Shader::sDefaultShader.get(), oldDefault.get());
}

using BuiltInShadingGLTest = norvo::testing::RealRendererTest;

TEST_F(BuiltInShadingGLTest, TheMachinesOpenGLGetsTheBuiltInsEachTime) {
    // The light limit depends on the machine's driver, so the expected count comes from the caps
    // rather than from a fixed number.
    expectBuiltInsOf(*renderer, static_cast<std::uint32_t>(renderer->getCaps().mMaxLights));
    const SmartPtr<Shader> oldDefault = Shader::sDefaultShader;
    renderer->shutdown();
    EXPECT_EQ(Shader::sDefaultShader.get(), nullptr);
    EXPECT_EQ(Material::sDefaultMaterial.get(), nullptr);

    GLRenderer::create({0, 1}, {});
    // The fixture's pointer still refers to the renderer that was shut down, so it has to be set
    // to the new one before it is used again.
    renderer = static_cast<GLRenderer*>(Renderer::getInstance());
    expectBuiltInsOf(*renderer, static_cast<std::uint32_t>(renderer->getCaps().mMaxLights));
    EXPECT_NE(Shader::sDefaultShader.get(), oldDefault.get());
}

} // namespace
