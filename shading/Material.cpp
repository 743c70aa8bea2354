/*
 * Gives a material a hash identity, computed on demand from its type and name, and drives a shader
 * through its passes for one mesh. beginShaderPasses must come first, since it hands the shader
 * the mesh's properties and lights and rewinds it; nextShaderPass then runs one pass per call. The
 * stale-shader tests tell a material when its shader belongs to a renderer that is gone.
 */
#include "shading/Material.h"

#include "object/Stream.h"
#include "renderer/Renderer.h"
#include "scene/Frame.h"
#include "shading/MaterialInfo.h"
#include "shading/Shader.h"

namespace norvo::renderer {

NORVO_DEFINE_TYPE(Material, "Material", &core::NamedObject::sType)
NORVO_DEFINE_SERIALIZABLE(Material, Material::Deserializer_1, Material::Deserializer_2, Material::Deserializer_3)
NORVO_DEFINE_TYPE(MaterialFactory, "MaterialFactory", &core::Object::sType)
NORVO_DEFINE_TYPE(StandardMaterialFactory, "StandardMaterialFactory", &MaterialFactory::sType)

Material::~Material() = default;

void Material::computeUID(MaterialUID& uid) const {
    uid = MaterialUID::ofText(identityText());
}

std::string Material::identityText() const {
    std::string text = getType().getName();
    text += ':';
    text += mName;
    return text;
}

const MaterialUID& Material::ensureUID() {
    // Hashed once: while the flag is set, later calls return the stored value, including one read
    // from a stream.
    if (!mUIDComputed) {
        computeUID(mMaterialUID);
        mUIDComputed = true;
    }
    return mMaterialUID;
}

std::int32_t Material::beginShaderPasses(Shader* shader, const MaterialInfo& info) {
    if (shader == nullptr) {
        return 0;
    }
    const scene::Frame* mesh = info.mObject;
    // A null mesh clears the context and the lights rather than leaving those of an earlier draw.
    shader->setRenderContext(mesh != nullptr ? &mesh->getEffectiveProperties() : nullptr);
    shader->setLights(mesh != nullptr ? &mesh->getInheritedEffects() : nullptr);
    if (!shader->resetToFirstEnabledPass()) {
        return 0;
    }
    return static_cast<std::int32_t>(shader->begin());
}

std::uint32_t Material::nextShaderPass(Shader* shader, std::int32_t argument) {
    if (shader == nullptr) {
        return 0;
    }
    if (Renderer* renderer = Renderer::getInstance()) {
        Shader* current = renderer->getCurrentShader();
        // Tested on each pass, not just at the start, because another shader may have become
        // current in between. The old one is deactivated before the new one is activated.
        if (current != shader) {
            if (current != nullptr) {
                current->deactivate();
            }
            renderer->setCurrentShader(shader);
            shader->activate();
        }
    }
    return shader->nextPass(argument);
}

bool Material::shaderOutlivedItsRenderer(const Shader* shader) {
    const Renderer* renderer = Renderer::getInstance();
    return shader != nullptr && renderer != nullptr && renderer->isInitialized() && !shader->hasLiveRenderer();
}

bool Material::shouldResolveShaderAgain(const Shader* shader) {
    if (!shaderOutlivedItsRenderer(shader)) {
        return false;
    }
    const std::uint64_t generation = Renderer::getInstance()->getGeneration();
    if (mResolvedAgainIn == generation) {
        return false;
    }
    // With generation 4, the first stale call stores 4 and returns true, further calls return
    // false, and generation 5 allows one more. Storing it before the caller looks the shader up
    // means a failed lookup is not repeated either.
    mResolvedAgainIn = generation;
    return true;
}

bool Material::shaderUsesAttribute(const Shader* shader, geometry::AttributeMapping mapping) {
    return shader != nullptr && shader->usesAttribute(mapping);
}

void Material::serialize(stream::Stream& stream, core::Serializer& serializer) const {
    checkSerialize(stream.writeSUID(kSerialVersionUID), "writeSUID");
    NamedObject::serialize(stream, serializer);
    checkSerialize(stream.writeBool(mUIDComputed), "Material::mUIDComputed");
    // Written even when the flag is false, so the record has the same layout either way.
    mMaterialUID.serialize(stream);
}

void Material::deserializeLegacy(stream::Stream& stream, core::Serializer& serializer) {
    NamedObject::deserializeLegacy(stream, serializer);
}

void Material::Deserializer_2::read(Material& object, stream::Stream& stream, core::Serializer& serializer) const {
    object.NamedObject::deserialize(stream, serializer);
}

void Material::Deserializer_3::read(Material& object, stream::Stream& stream, core::Serializer& serializer) const {
    object.NamedObject::deserialize(stream, serializer);
    bool computed = false;
    object.checkDeserialize(stream.readBool(computed), "Material::mUIDComputed");
    object.mMaterialUID.deserialize(stream);
    // Set last, so a read that throws midway does not mark a half-read hash as computed.
    object.mUIDComputed = computed;
}

} // namespace norvo::renderer
