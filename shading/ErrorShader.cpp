/*
 * Configures a single pass so that most state groups come from the pass itself rather than from
 * the drawn object. The constructor pairs each source selection with the record it selects, and
 * Shader::applyStates later copies those records into the state set.
 */
#include "shading/ErrorShader.h"

#include <algorithm>
#include <iterator>

namespace norvo::renderer {

ErrorShader::ErrorShader() : Shader("<error.shader>") {
    // With 0 lights per repeat, applyLights switches lighting off for this pass.
    ShaderPass& pass = addPass(0);

    pass.mSources[ShaderPass::GROUP_DEPTH] = ShaderPass::SOURCE_PASS;
    pass.mDepth.mEnabled = true;
    // Less-or-equal lets lines at exactly the depth already stored still show.
    pass.mDepth.mFunction = CMP_LEQUAL;

    pass.mSources[ShaderPass::GROUP_BLEND] = ShaderPass::SOURCE_PASS;
    pass.mBlend.mEnabled = true;
    // Factors of one add the colour unscaled: red 0.2 over 0.3 gives 0.5, and the diffuse alpha of
    // 0.5 weakens nothing.
    pass.mBlend.mSource = BLEND_ONE;
    pass.mBlend.mDestination = BLEND_ONE;

    pass.mSources[ShaderPass::GROUP_ALPHA] = ShaderPass::SOURCE_PASS;
    pass.mAlpha.mEnabled = false;

    // Culling stays with the object's own property.
    pass.mSources[ShaderPass::GROUP_CULL] = ShaderPass::SOURCE_PROPERTIES;

    pass.mSources[ShaderPass::GROUP_MATERIAL] = ShaderPass::SOURCE_PASS;
    MaterialRecord& material = pass.mMaterial;
    material.mLighting = false;
    const float ambient[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    const float diffuse[4] = {0.2f, 0.0f, 0.0f, 0.5f};
    const float emission[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    std::copy(std::begin(ambient), std::end(ambient), material.mAmbient);
    std::copy(std::begin(diffuse), std::end(diffuse), material.mDiffuse);
    std::copy(std::begin(emission), std::end(emission), material.mEmission);
    material.mSpecular[0] = 0.0f;
    material.mSpecular[1] = 0.0f;
    material.mSpecular[2] = 0.0f;
    material.setShininess(16.0f);

    pass.mSources[ShaderPass::GROUP_POLYGON] = ShaderPass::SOURCE_PASS;
    pass.mPolygon.mFace = FACE_FRONT_AND_BACK;
    pass.mPolygon.mMode = POLYGON_LINE;
    pass.mPolygon.mOffsetModes = 0;

    // Every stage from the pass's own stages, which hold no textures.
    pass.mSources[ShaderPass::GROUP_TEXTURE] = ShaderPass::SOURCE_PASS;
    pass.mStageSources = ShaderPass::kStagesFromPass;
}

ErrorShader::~ErrorShader() = default;

core::Object* ErrorShader::clone(core::CloningOptions& options) const {
    return core::fillClone(*this, new ErrorShader(), options);
}

} // namespace norvo::renderer
