/*
 * Turns a material of the loaded scene into engine property objects and gives them, with a fresh
 * standard material, to each mesh that uses it. applyTo looks the index up in a map and runs
 * convert on first use, so meshes of one material share the same property objects. convert reads
 * colours, shininess, opacity, sidedness and the first diffuse texture, and tells the shared
 * report what it leaves out.
 */
#include "importer/MaterialConverter.h"

#include "scene/properties/AlphaProperty.h"
#include "scene/properties/CullProperty.h"
#include "scene/properties/MaterialProperty.h"
#include "scene/properties/TextureProperty.h"
#include "shading/StandardMaterial.h"
#include "texture/Stage.h"

#include <assimp/material.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace norvo::importer {

namespace {

// Texture kinds the fixed-function pipeline has no stage meaning for.
struct DroppedTexture {
    aiTextureType mType;
    const char* mKind;
};
// Diffuse is absent because convert handles it itself. Types can share a text, as NORMALS and
// NORMAL_CAMERA do, so the report names a use and not a library type.
constexpr DroppedTexture kDroppedTextures[] = {
    {aiTextureType_SPECULAR, "specular textures"},
    {aiTextureType_AMBIENT, "ambient textures"},
    {aiTextureType_EMISSIVE, "emissive textures"},
    {aiTextureType_HEIGHT, "height textures"},
    {aiTextureType_NORMALS, "normal textures"},
    {aiTextureType_SHININESS, "shininess textures"},
    {aiTextureType_OPACITY, "opacity textures"},
    {aiTextureType_DISPLACEMENT, "displacement textures"},
    {aiTextureType_LIGHTMAP, "light-map textures"},
    {aiTextureType_REFLECTION, "reflection textures"},
    {aiTextureType_BASE_COLOR, "base-colour textures beyond the diffuse one"},
    {aiTextureType_NORMAL_CAMERA, "normal textures"},
    {aiTextureType_EMISSION_COLOR, "emissive textures"},
    {aiTextureType_METALNESS, "metallic-roughness textures"},
    {aiTextureType_DIFFUSE_ROUGHNESS, "metallic-roughness textures"},
    {aiTextureType_AMBIENT_OCCLUSION, "ambient-occlusion textures"},
    {aiTextureType_SHEEN, "sheen textures"},
    {aiTextureType_CLEARCOAT, "clear-coat textures"},
    {aiTextureType_TRANSMISSION, "transmission textures"},
    {aiTextureType_UNKNOWN, "textures of unknown use"},
};

// The AI_MATKEY macros expand to the key, type and index arguments. On false, out is untouched, so
// the caller's defaults stand. Negative and non-finite channels become 0 and large ones are kept:
// (1.5, -0.2, NaN) gives (1.5, 0, 0). out[3] is never written; convert sets alpha from the
// opacity.
bool colour(const aiMaterial& material, const char* key, unsigned type, unsigned index, float out[4]) {
    aiColor4D value;
    if (material.Get(key, type, index, value) != AI_SUCCESS) {
        return false;
    }
    const float rgb[3] = {value.r, value.g, value.b};
    for (int c = 0; c < 3; ++c) {
        out[c] = std::isfinite(rgb[c]) ? std::max(rgb[c], 0.0f) : 0.0f;
    }
    return true;
}

} // namespace

MaterialConverter::MaterialConverter(const aiScene& scene, TextureFiles& textures, ImportReport& report)
    : mScene(scene), mTextures(textures), mReport(report) {}

void MaterialConverter::applyTo(scene::Mesh& mesh, unsigned index) {
    auto found = mConverted.find(index);
    if (found == mConverted.end()) {
        // An empty list is cached too, so a bad index is looked into once and its meshes still get
        // the standard material.
        found = mConverted.emplace(index, convert(index)).first;
    }
    for (const auto& property : found->second) {
        mesh.setProperty(property.get());
    }
    // The properties first: the material chooses its shader from them.
    mesh.setMaterial(::core::SmartPtr<renderer::Material>(new renderer::StandardMaterial).get());
}

MaterialConverter::Properties MaterialConverter::convert(unsigned index) {
    Properties properties;
    // Returns before the material is counted, so mMaterials holds real materials only.
    if (index >= mScene.mNumMaterials || mScene.mMaterials[index] == nullptr) {
        return properties;
    }
    const aiMaterial& source = *mScene.mMaterials[index];
    ++mReport.mMaterials;
    aiString aiName;
    std::string name = source.Get(AI_MATKEY_NAME, aiName) == AI_SUCCESS && aiName.length > 0
                           ? std::string(aiName.C_Str())
                           : "material" + std::to_string(index);

    auto* material = new scene::properties::MaterialProperty(name);
    // The list owns the property from here on. The raw pointer stays good while the list grows,
    // since only the smart pointers move.
    properties.emplace_back(material);
    colour(source, AI_MATKEY_COLOR_DIFFUSE, material->mDiffuse);
    // Unlike diffuse and emission, which keep the property's defaults when the file has none, a
    // missing ambient colour becomes black.
    if (!colour(source, AI_MATKEY_COLOR_AMBIENT, material->mAmbient)) {
        std::fill(material->mAmbient, material->mAmbient + 3, 0.0f);
    }
    colour(source, AI_MATKEY_COLOR_EMISSIVE, material->mEmission);
    // Without a specular colour or shininess the surface is matt.
    float shininess = 0.0f;
    const bool shiny = source.Get(AI_MATKEY_SHININESS, shininess) == AI_SUCCESS && shininess > 0.0f;
    if (!shiny || !colour(source, AI_MATKEY_COLOR_SPECULAR, material->mSpecular)) {
        std::fill(material->mSpecular, material->mSpecular + 3, 0.0f);
    }
    // Scales what the step above left, so a matt surface stays at zero: specular 0.8 with strength
    // 0.5 gives 0.4.
    float strength = 1.0f;
    if (source.Get(AI_MATKEY_SHININESS_STRENGTH, strength) == AI_SUCCESS && std::isfinite(strength)) {
        for (int c = 0; c < 3; ++c) {
            material->mSpecular[c] *= std::max(strength, 0.0f);
        }
    }
    // OpenGL takes shininess from 0 to 128.
    material->setShininess(std::isfinite(shininess) ? std::clamp(shininess, 0.0f, 128.0f) : 0.0f);

    // Blending is switched on only below full opacity: 0.5 sets the diffuse alpha to 0.5 and adds
    // an AlphaProperty, -0.2 is raised to 0, and 1.0 adds nothing.
    float opacity = 1.0f;
    if (source.Get(AI_MATKEY_OPACITY, opacity) == AI_SUCCESS && std::isfinite(opacity) && opacity < 1.0f) {
        opacity = std::max(opacity, 0.0f);
        material->mDiffuse[3] = opacity;
        auto* alpha = new scene::properties::AlphaProperty(name + ".alpha");
        alpha->mBlendEnabled = true;
        properties.emplace_back(alpha);
    }
    int twoSided = 0;
    if (source.Get(AI_MATKEY_TWOSIDED, twoSided) == AI_SUCCESS && twoSided != 0) {
        auto* cull = new scene::properties::CullProperty(name + ".cull");
        cull->mCullEnabled = false;
        properties.emplace_back(cull);
    }

    // A PBR material without a diffuse texture brings its base colour one.
    const aiTextureType diffuseType =
        source.GetTextureCount(aiTextureType_DIFFUSE) > 0 ? aiTextureType_DIFFUSE : aiTextureType_BASE_COLOR;
    const unsigned diffuseTextures = source.GetTextureCount(diffuseType);
    if (diffuseTextures > 0) {
        aiString path;
        unsigned uvSet = 0;
        if (source.GetTexture(diffuseType, 0, &path, nullptr, &uvSet) == AI_SUCCESS) {
            // A path that yields no texture leaves the material without a TextureProperty; the
            // rest of the material is still converted.
            if (::core::SmartPtr<texture::Texture> texture = mTextures.textureFor(path.C_Str())) {
                auto* textures = new scene::properties::TextureProperty(name + ".textures");
                texture::Stage* stage = textures->getStage(0);
                stage->setTexture(texture.get());
                // The highest set is 7 because the mesh converter writes at most eight coordinate
                // sets, 0 to 7.
                stage->setUVSet(static_cast<std::int32_t>(std::min(uvSet, 7u)));
                properties.emplace_back(textures);
            }
        }
        // Cannot wrap below zero, as the count is at least 1 here.
        mReport.drop("diffuse textures beyond the first", diffuseTextures - 1);
    }
    for (const DroppedTexture& dropped : kDroppedTextures) {
        const unsigned count = source.GetTextureCount(dropped.mType);
        // When base-colour textures stood in for the diffuse ones, their surplus was reported
        // above: three of them gave 2 there, and counting them again here would add 3.
        if (dropped.mType == aiTextureType_BASE_COLOR && diffuseTextures > 0) {
            continue;
        }
        mReport.drop(dropped.mKind, count);
    }
    // Only the presence of a factor matters, not its value. The || reports a material with both
    // factors once.
    float factor = 0.0f;
    if (source.Get(AI_MATKEY_METALLIC_FACTOR, factor) == AI_SUCCESS ||
        source.Get(AI_MATKEY_ROUGHNESS_FACTOR, factor) == AI_SUCCESS) {
        mReport.drop("metallic-roughness factors");
    }
    return properties;
}

} // namespace norvo::importer
