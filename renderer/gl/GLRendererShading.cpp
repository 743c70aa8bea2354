// The built-in shaders and materials of a renderer: made at the end of the
// device set-up, dropped at teardown so that nothing outlives the renderer
// while pointing into it (shaders cache the renderer, its state set and its
// lighting manager).

#include "renderer/gl/GLRenderer.h"

#include "shading/DefaultShader.h"
#include "shading/ErrorShader.h"
#include "shading/Material.h"
#include "shading/ShaderManager.h"
#include "shading/SimpleMaterial.h"
#include "shading/StandardMaterial.h"

namespace norvo::renderer::gl {

void GLRenderer::createBuiltInShading() {
    // The creation order is fixed: default shader, standard material, error
    // shader, error material; then the static references in their order.
    ::core::SmartPtr<Shader> defaultShader(new DefaultShader());
    setCurrentShader(defaultShader.get());
    ::core::SmartPtr<Material> standardMaterial(new StandardMaterial());
    ::core::SmartPtr<Shader> errorShader(new ErrorShader());
    ::core::SmartPtr<Material> errorMaterial(new SimpleMaterial(errorShader.get()));

    Material::sDefaultMaterial = standardMaterial;
    Material::sErrorMaterial = errorMaterial;
    Shader::sErrorShader = errorShader;
    Shader::sDefaultShader = defaultShader;
    mBuiltInMaterials = {standardMaterial.get(), errorMaterial.get()};

    // A manager made before (or for an earlier renderer) resolves the
    // built-in names to these shaders from now on.
    ShaderManager::rendererInitialized();
}

void GLRenderer::releaseBuiltInShading() {
    setCurrentShader(nullptr);
    setCurrentMaterial(nullptr);
    // Only this renderer's materials: a later renderer may have replaced them.
    if (Material::sDefaultMaterial.get() == mBuiltInMaterials[0]) {
        Material::sDefaultMaterial = nullptr;
    }
    if (Material::sErrorMaterial.get() == mBuiltInMaterials[1]) {
        Material::sErrorMaterial = nullptr;
    }
    mBuiltInMaterials = {nullptr, nullptr};
    ShaderManager::rendererDestroyed(*this);
}

} // namespace norvo::renderer::gl
