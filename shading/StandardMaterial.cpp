#include "shading/StandardMaterial.h"

#include "object/ObjectFactory.h"
#include "renderer/Renderer.h"
#include "scene/Frame.h"
#include "scene/properties/TextureProperty.h"
#include "shading/Shader.h"
#include "shading/ShaderManager.h"
#include "shading/StandardMaterialInfo.h"

#include <memory>
#include <typeinfo>

namespace norvo::renderer {

NORVO_DEFINE_TYPE(StandardMaterial, "StandardMaterial", &Material::sType)
NORVO_REGISTER_FACTORY(StandardMaterial)

namespace {

// Reflection map and reflection mask: only the mesh's own texture property
// counts, not one it inherits.
bool hasReflectionTextures(const scene::Frame* mesh) {
    if (mesh == nullptr) {
        return false;
    }
    const auto* textures = dynamic_cast<const scene::properties::TextureProperty*>(
        mesh->getOwnProperties().getProperty(scene::Property::KIND_TEXTURE));
    if (textures == nullptr) {
        return false;
    }
    const texture::Stage* reflection = textures->getStage(4);
    const texture::Stage* mask = textures->getStage(6);
    return reflection != nullptr && reflection->getTexture() != nullptr && mask != nullptr &&
           mask->getTexture() != nullptr;
}

Shader* shaderOf(MaterialInfo& info) {
    // Asked for every mesh of every frame: the exact class compares two
    // type records, only a subclass pays for the full cast.
    auto* standard = typeid(info) == typeid(StandardMaterialInfo) ? static_cast<StandardMaterialInfo*>(&info)
                                                                  : dynamic_cast<StandardMaterialInfo*>(&info);
    return standard != nullptr ? standard->mShader.get() : nullptr;
}

} // namespace

StandardMaterial::StandardMaterial() : Material("StandardMaterial") {}

StandardMaterial::~StandardMaterial() = default;

std::int32_t StandardMaterial::beginPasses(MaterialInfo& info) {
    // After a reinitialisation or a new renderer the mesh's shader is the
    // old one's: it is chosen again (always a live one).
    if (shaderOutlivedItsRenderer(shaderOf(info))) {
        selectShader(info);
    }
    return beginShaderPasses(shaderOf(info), info);
}

std::uint32_t StandardMaterial::nextMaterialPass(MaterialInfo& info, std::int32_t argument) {
    return nextShaderPass(shaderOf(info), argument);
}

bool StandardMaterial::usesAttribute(MaterialInfo& info, geometry::AttributeMapping mapping) {
    if (shaderOutlivedItsRenderer(shaderOf(info))) {
        selectShader(info);
    }
    return shaderUsesAttribute(shaderOf(info), mapping);
}

MaterialInfo* StandardMaterial::createInfo(scene::Frame* mesh) {
    auto info = std::make_unique<StandardMaterialInfo>(this, mesh);
    selectShader(*info);
    return info.release();
}

Shader* StandardMaterial::getShaderFor(MaterialInfo& info) {
    // A stale shader is replaced at the next draw: which one is not known yet.
    Shader* shader = shaderOf(info);
    return shaderOutlivedItsRenderer(shader) ? nullptr : shader;
}

void StandardMaterial::selectShader(MaterialInfo& info) {
    auto* standard = dynamic_cast<StandardMaterialInfo*>(&info);
    if (standard == nullptr) {
        return;
    }
    Shader* shader = nullptr;
    // Without an initialised renderer there is no shader manager to ask (see
    // SimpleMaterial::resolveShader).
    const Renderer* renderer = Renderer::getInstance();
    if (renderer != nullptr && renderer->isInitialized() && hasReflectionTextures(info.mObject)) {
        shader = ShaderManager::getInstance()->getShader("<reflection.mask.shader>");
    }
    standard->mShader = shader != nullptr ? shader : Shader::sDefaultShader.get();
}

} // namespace norvo::renderer
