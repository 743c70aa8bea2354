#pragma once
// One render pass of a shader: for each group of fixed-function state where
// its values come from (left alone, the pass's own, the drawn object's
// property), how many lights it handles per repeat and which texture stages
// it binds.

#include "core/SmartPtr.h"
#include "renderer/State.h"
#include "scene/EffectList.h"
#include "texture/Stage.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace norvo::renderer {

class Shader;

class ShaderPass {
public:
    // Where a state group takes its values from.
    enum Source : std::int32_t {
        SOURCE_LEAVE = 0,      // the renderer's state stays untouched
        SOURCE_PASS = 1,       // this pass's values
        SOURCE_PROPERTIES = 2, // the drawn object's property of that kind
    };
    // Indices of mSources, in the state set's group order.
    enum Group : std::int32_t {
        GROUP_DEPTH = 0,
        GROUP_BLEND = 1,
        GROUP_ALPHA = 2,
        GROUP_CULL = 3,
        GROUP_MATERIAL = 4,
        GROUP_POLYGON = 5,
        GROUP_TEXTURE = 6,
    };
    static constexpr std::int32_t kGroupCount = 7;
    // Four bits per texture stage, stage k (modulo 8) at bit 4k: each stage
    // takes the object's texture-property stage its meaning selects.
    static constexpr std::uint32_t kStagesFromProperties = 0xAAAAAAAAu;
    // Every stage takes the pass's own stage of the same number.
    static constexpr std::uint32_t kStagesFromPass = 0x55555555u;

    // A pass with the defaults of a new pass, one default stage per texture
    // unit (textureUnits below 0 count as 0).
    ShaderPass(Shader& shader, std::int32_t index, std::uint32_t lightsPerRepeat, std::int32_t textureUnits);
    ShaderPass(const ShaderPass&) = delete;
    ShaderPass& operator=(const ShaderPass&) = delete;
    ~ShaderPass();

    // A copy of every setting, stage and the light position for another
    // shader; the repeat counters start afresh.
    std::unique_ptr<ShaderPass> copyFor(Shader& shader) const;

    Shader& getShader() const { return *mShader; }
    std::int32_t getIndex() const { return mIndex; }
    bool isEnabled() const { return mEnabled; }
    // Also updates the shader's count of enabled passes and its first one.
    void setEnabled(bool enabled);

    // The source of texture stage k (k taken modulo 8): 0 skip, 1 the pass's
    // stage, 2 or 3 the property stage of the pass stage's meaning.
    std::uint32_t getStageSource(std::int32_t k) const { return (mStageSources >> (4 * (k & 7))) & 3u; }

    // The pass's own stage of a texture unit, or null outside the units.
    texture::Stage* getStage(std::int32_t unit) const;
    std::int32_t getStageCount() const { return static_cast<std::int32_t>(mStages.size()); }

    // The next light of the shader's list to hand out; none until the pass
    // first runs over a list, or when it was copied from another shader.
    bool hasLightPosition() const { return mLightList != nullptr; }
    const scene::EffectList* getLightList() const { return mLightList; }
    scene::EffectList::Entries::const_iterator getLightPosition() const { return mLightPosition; }
    void setLightPosition(const scene::EffectList* list, scene::EffectList::Entries::const_iterator position) {
        mLightList = list;
        mLightPosition = position;
    }
    void clearLightPosition() {
        mLightList = nullptr;
        mLightPosition = {};
    }

    std::uint32_t mMaxRepeats = 1;
    // 0: the pass does no lighting.
    std::uint32_t mLightsPerRepeat;
    std::uint32_t mRepeatCount = 1;
    std::uint32_t mCurrentRepeat = 0;
    // Source per Group.
    std::int32_t mSources[kGroupCount] = {SOURCE_PROPERTIES, SOURCE_PROPERTIES, SOURCE_PROPERTIES,
                                          SOURCE_PROPERTIES, SOURCE_PROPERTIES, SOURCE_PROPERTIES,
                                          SOURCE_PROPERTIES};
    std::uint32_t mStageSources = kStagesFromProperties;

    DepthRecord mDepth;
    BlendRecord mBlend;
    AlphaRecord mAlpha;
    CullRecord mCull;
    MaterialRecord mMaterial;
    PolygonRecord mPolygon;

private:
    Shader* mShader;
    bool mEnabled = true;
    std::int32_t mIndex;
    const scene::EffectList* mLightList = nullptr;
    scene::EffectList::Entries::const_iterator mLightPosition{};
    std::vector<::core::SmartPtr<texture::Stage>> mStages;
};

} // namespace norvo::renderer
