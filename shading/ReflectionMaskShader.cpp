/*
 * Draws in one or two passes whose states are partly fixed here and partly taken from the object's
 * texture and material properties. The constructor adds the passes in a set order and remembers
 * each by pointer; applyStates compares the pass it is given with those pointers to choose the
 * states. The first pass builds on the base class, while the second writes its requested values
 * directly over what the first left.
 */
#include "shading/ReflectionMaskShader.h"

#include "renderer/LightingManager.h"
#include "renderer/Renderer.h"
#include "renderer/State.h"
#include "scene/properties/MaterialProperty.h"
#include "scene/properties/PropertySet.h"
#include "scene/properties/TextureProperty.h"

namespace norvo::renderer {

namespace {

// Copies texture-property stages into state stages 0 and 1, as far as the
// state set has units.
void copyStages(const scene::properties::TextureProperty& property, TextureState& textures, std::int32_t first,
                std::int32_t second) {
    // With 4 and 6, property stage 4 goes to unit 0 and stage 6 to unit 1; a state set with one
    // unit takes only stage 4. A missing source leaves its unit as it was.
    const std::int32_t sources[2] = {first, second};
    for (std::int32_t unit = 0; unit < 2 && unit < textures.getUnitCount(); ++unit) {
        texture::Stage* target = textures.getStage(unit);
        const texture::Stage* source = property.getStage(sources[unit]);
        if (target != nullptr && source != nullptr) {
            target->copyFrom(*source);
        }
    }
}

} // namespace

ReflectionMaskShader::ReflectionMaskShader() : Shader("<reflection.mask.shader>") {
    // Added first so that it has index 0, and the optional pass index 1; copyTo finds them by
    // these indices.
    mFirstPass = &addPass(getLightingManager()->getCapacity());
    if (getRenderer()->getCaps().mCubeMapTextures) {
        mSecondPass = &addPass(0);
    }
}

ReflectionMaskShader::~ReflectionMaskShader() = default;

core::Object* ReflectionMaskShader::clone(core::CloningOptions& options) const {
    return core::fillClone(*this, new ReflectionMaskShader(), options);
}

void ReflectionMaskShader::copyTo(core::Object& copy, core::CloningOptions& options) const {
    Shader::copyTo(copy, options);
    // The copy holds copies of this shader's passes in the same order.
    if (auto* mask = dynamic_cast<ReflectionMaskShader*>(&copy)) {
        // Shader::copyTo has destroyed the passes made by the copy's constructor, so both pointers
        // must be taken again from the new list.
        mask->mFirstPass = mask->getPass(0);
        mask->mSecondPass = mSecondPass != nullptr ? mask->getPass(1) : nullptr;
    }
}

std::uint16_t ReflectionMaskShader::applyStates(const scene::PropertySet* renderContext, ShaderPass& pass) {
    using scene::Property;
    using scene::properties::TextureProperty;
    // The state set pointer dates from construction, so the renderer check has to come before it
    // is dereferenced below.
    if (renderContext == nullptr || !renderContext->isSet(Property::KIND_TEXTURE) || !hasLiveRenderer()) {
        return 0;
    }
    const auto* textureProperty = dynamic_cast<const TextureProperty*>(renderContext->getProperty(Property::KIND_TEXTURE));
    if (textureProperty == nullptr) {
        return 0;
    }
    StateSet& states = *getStateSet();
    TextureState& textures = states.getTextureState();

    if (&pass == mFirstPass) {
        // The base call comes first because it may write the material and texture groups; the
        // ambient and stage changes below would otherwise be lost.
        Shader::applyStates(renderContext, pass);
        float* ambient = states.getMaterialState().requested().mAmbient;
        ambient[0] = ambient[1] = ambient[2] = ambient[3] = 0.0f;
        copyStages(*textureProperty, textures, 0, 1);
        // Two stages take part; the units above draw without a texture.
        for (std::int32_t unit = 2; unit < textures.getUnitCount(); ++unit) {
            if (texture::Stage* stage = textures.getStage(unit)) {
                stage->setTexture(nullptr);
            }
        }
        return kAllGroups;
    }
    if (mSecondPass != nullptr && &pass == mSecondPass) {
        BlendRecord& blend = states.getBlendState().requested();
        blend.mEnabled = true;
        // The source is weighted by its alpha and added: colour 0.8 at alpha 0.25 over 0.5 gives
        // 0.2 + 0.5 = 0.7.
        blend.mSource = BLEND_SRC_ALPHA;
        blend.mDestination = BLEND_ONE;
        states.getAlphaState().requested().mEnabled = false;
        MaterialRecord& material = states.getMaterialState().requested();
        material.mLighting = false;
        const auto* materialProperty = dynamic_cast<const scene::properties::MaterialProperty*>(
            renderContext->getProperty(Property::KIND_MATERIAL));
        if (materialProperty != nullptr) {
            // With lighting off, the property's ambient colour is used as the diffuse colour. The
            // diffuse alpha keeps its requested value, and without a material property the whole
            // colour does.
            material.mDiffuse[0] = materialProperty->mAmbient[0];
            material.mDiffuse[1] = materialProperty->mAmbient[1];
            material.mDiffuse[2] = materialProperty->mAmbient[2];
        }
        DepthRecord& depth = states.getDepthState().requested();
        depth.mEnabled = true;
        // Only fragments at exactly the depth the first pass stored are drawn, which confines the
        // addition to its visible surface.
        depth.mFunction = CMP_EQUAL;
        copyStages(*textureProperty, textures, 4, 6);
        return kAllGroups;
    }
    return kAllGroups;
}

} // namespace norvo::renderer
