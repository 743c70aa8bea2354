/*
 * Builds a pass with default state and one texture stage per unit, and copies a pass for another
 * shader. The copy goes through the same constructor and then overwrites the defaults. A pass
 * keeps a plain pointer to its shader, which must outlive it, and tells that shader when it is
 * enabled or disabled.
 */
#include "shading/ShaderPass.h"

#include "shading/Shader.h"

#include <algorithm>
#include <iterator>

namespace norvo::renderer {

ShaderPass::ShaderPass(Shader& shader, std::int32_t index, std::uint32_t lightsPerRepeat,
                       std::int32_t textureUnits)
    : mLightsPerRepeat(lightsPerRepeat), mShader(&shader), mIndex(index) {
    // The values in these records matter only for groups whose source is SOURCE_PASS; a new pass
    // has every group at SOURCE_PROPERTIES.
    mDepth.mEnabled = true;
    mDepth.mWriteEnabled = true;
    mDepth.mCustomRange = false;
    mDepth.mFunction = CMP_LEQUAL;

    mBlend.mEnabled = false;
    mBlend.mSource = BLEND_ONE;
    mBlend.mDestination = BLEND_ZERO;

    mAlpha.mEnabled = false;
    mAlpha.mFunction = CMP_GREATER;
    mAlpha.mReference = 0.5f;

    mCull.mCullEnabled = true;
    mCull.mFace = FACE_BACK;
    mCull.mScissorEnabled = false;

    mMaterial.mLighting = true;
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    std::copy(std::begin(white), std::end(white), mMaterial.mAmbient);
    std::copy(std::begin(white), std::end(white), mMaterial.mDiffuse);
    const float none[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    std::copy(std::begin(none), std::end(none), mMaterial.mEmission);
    mMaterial.mSpecular[0] = 1.0f;
    mMaterial.mSpecular[1] = 1.0f;
    mMaterial.mSpecular[2] = 1.0f;
    mMaterial.setShininess(16.0f);
    mMaterial.mColorMask = MaterialRecord::kColorWrites | MaterialRecord::kAlphaWrites;

    mPolygon.mFace = FACE_FRONT_AND_BACK;
    mPolygon.mMode = POLYGON_FILL;
    mPolygon.mOffsetModes = 0;

    // A negative count must become 0 before the cast: -1 as size_t would ask for a huge reserve.
    const std::int32_t units = textureUnits > 0 ? textureUnits : 0;
    mStages.reserve(static_cast<std::size_t>(units));
    for (std::int32_t i = 0; i < units; ++i) {
        mStages.emplace_back(new texture::Stage());
    }
}

ShaderPass::~ShaderPass() = default;

std::unique_ptr<ShaderPass> ShaderPass::copyFor(Shader& shader) const {
    // Zero units, because the loop below adds the stages; otherwise the copy would hold both sets.
    auto copy = std::make_unique<ShaderPass>(shader, mIndex, mLightsPerRepeat, 0);
    // Assigned directly, so the target shader's passesChanged is not called here.
    copy->mEnabled = mEnabled;
    copy->mMaxRepeats = mMaxRepeats;
    std::copy(std::begin(mSources), std::end(mSources), copy->mSources);
    copy->mStageSources = mStageSources;
    copy->mDepth = mDepth;
    copy->mBlend = mBlend;
    copy->mAlpha = mAlpha;
    copy->mCull = mCull;
    copy->mMaterial = mMaterial;
    copy->mPolygon = mPolygon;
    copy->mStages.reserve(mStages.size());
    for (const auto& stage : mStages) {
        ::core::SmartPtr<texture::Stage> own(new texture::Stage());
        own->copyFrom(*stage);
        own->setMatrix(stage->getMatrix());
        own->setMeaning(stage->getMeaning());
        copy->mStages.push_back(own);
    }
    // The light position stays none: it would point into this shader's list.
    return copy;
}

void ShaderPass::setEnabled(bool enabled) {
    if (mEnabled != enabled) {
        // The flag changes before the call, so the shader sees the new value when it reacts.
        mEnabled = enabled;
        mShader->passesChanged();
    }
}

texture::Stage* ShaderPass::getStage(std::int32_t unit) const {
    // The sign is tested before the cast. With 4 stages, units 0 to 3 give a stage and 4 gives
    // null.
    if (unit < 0 || static_cast<std::size_t>(unit) >= mStages.size()) {
        return nullptr;
    }
    return mStages[static_cast<std::size_t>(unit)].get();
}

} // namespace norvo::renderer
