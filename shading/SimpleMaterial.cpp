#include "shading/SimpleMaterial.h"

#include "core/Exception.h"
#include "object/ObjectFactory.h"
#include "object/Stream.h"
#include "renderer/Renderer.h"
#include "shading/MaterialInfo.h"
#include "shading/Shader.h"
#include "shading/ShaderManager.h"

#include <string_view>

namespace norvo::renderer {

NORVO_DEFINE_TYPE(SimpleMaterial, "SimpleMaterial", &Material::sType)
NORVO_REGISTER_FACTORY(SimpleMaterial)

// Written out rather than through NORVO_DEFINE_SERIALIZABLE: a read that
// names the version (the 1.0.0.1 format) is refused instead of dispatched.
::norvo::core::DeserializerTable& SimpleMaterial::deserializers() {
    static ::norvo::core::DeserializerTable sTable{
        ::norvo::core::DeserializerTable::of<SimpleMaterial::Deserializer_1>()};
    return sTable;
}

void SimpleMaterial::deserialize(stream::Stream& stream, core::Serializer& serializer) {
    deserializers().dispatch(*this, core::readSUID(*this, stream), stream, serializer);
}

void SimpleMaterial::deserializeVersion(stream::Stream& /*stream*/, core::Serializer& /*serializer*/,
                                        std::int32_t /*version*/) {
    throw ::core::UnsupportedOperationException("SimpleMaterial::deserializeLegacy1 is deprecated");
}

namespace {
const ::norvo::core::DeserializerTableRegistrar sSimpleMaterialDeserializers{&SimpleMaterial::deserializers};
} // namespace

SimpleMaterial::SimpleMaterial(Shader* shader)
    : Material("SimpleMaterial"), mShader(shader), mRequestedShaderName(shader != nullptr ? shader->getName() : "") {}

SimpleMaterial::~SimpleMaterial() = default;

void SimpleMaterial::setRequestedShaderName(const char* name) {
    setRequestedShaderName(std::string_view(name != nullptr ? name : ""));
}

void SimpleMaterial::setRequestedShaderName(std::string_view requested) {
    if (requested == mRequestedShaderName) {
        return;
    }
    mUIDComputed = false;
    mRequestedShaderName = requested;
    if (mShader != nullptr) {
        resolveShader();
    }
}

void SimpleMaterial::resolveShader() {
    // Shaders exist only with an initialised renderer: without one there is
    // nothing to resolve (and no manager to build), and the default shader
    // is none.
    Shader* shader = nullptr;
    if (const Renderer* renderer = Renderer::getInstance(); renderer != nullptr && renderer->isInitialized()) {
        shader = ShaderManager::getInstance()->getShader(mRequestedShaderName.c_str());
    }
    mShader = shader != nullptr ? shader : Shader::sDefaultShader.get();
}

std::int32_t SimpleMaterial::beginPasses(MaterialInfo& info) {
    // The shader of a renderer (initialisation) that is gone is looked up
    // again by its name, once.
    if (shouldResolveShaderAgain(mShader.get())) {
        resolveShader();
    }
    return beginShaderPasses(mShader.get(), info);
}

std::uint32_t SimpleMaterial::nextMaterialPass(MaterialInfo& /*info*/, std::int32_t argument) {
    return nextShaderPass(mShader.get(), argument);
}

Shader* SimpleMaterial::getShaderFor(MaterialInfo& info) {
    (void)info;
    // A stale shader is looked up again at the next draw.
    return shaderOutlivedItsRenderer(mShader.get()) ? nullptr : mShader.get();
}

bool SimpleMaterial::usesAttribute(MaterialInfo& /*info*/, geometry::AttributeMapping mapping) {
    if (shouldResolveShaderAgain(mShader.get())) {
        resolveShader();
    }
    return shaderUsesAttribute(mShader.get(), mapping);
}

MaterialInfo* SimpleMaterial::createInfo(scene::Frame* mesh) {
    if (mShader == nullptr) {
        resolveShader();
    }
    return new MaterialInfo(this, mesh);
}

void SimpleMaterial::selectShader(MaterialInfo& /*info*/) {}

std::string SimpleMaterial::identityText() const {
    std::string text = Material::identityText();
    text += ':';
    text += mRequestedShaderName;
    return text;
}

void SimpleMaterial::serialize(stream::Stream& stream, core::Serializer& serializer) const {
    checkSerialize(stream.writeSUID(kSerialVersionUID), "writeSUID");
    Material::serialize(stream, serializer);
    checkSerialize(stream.writeString(mRequestedShaderName), "SimpleMaterial::mRequestedShaderName");
}

void SimpleMaterial::deserializeLegacy(stream::Stream& /*stream*/, core::Serializer& /*serializer*/) {
    throw ::core::UnsupportedOperationException("SimpleMaterial::deserializeLegacy0 is deprecated");
}

void SimpleMaterial::Deserializer_1::read(SimpleMaterial& object, stream::Stream& stream,
                                          core::Serializer& serializer) const {
    object.Material::deserialize(stream, serializer);
    std::string name;
    object.checkDeserialize(stream.readString(name), "SimpleMaterial::mRequestedShaderName");
    // The UID read with the record belongs to this name: naming the shader
    // must not turn it back into one still to compute.
    const bool computed = object.mUIDComputed;
    object.setRequestedShaderName(std::string_view(name));
    object.mUIDComputed = computed;
}

} // namespace norvo::renderer
