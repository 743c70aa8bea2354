/*
 * Steps a draw through a shader's enabled passes, and a lit pass through as many repeats as its
 * lights need. The caller sets the context and lights, then calls resetToFirstEnabledPass, begin,
 * and nextPass until the flags lack kMorePasses. Each nextPass lets applyStates write requested
 * state, then applyLights pick lights according to the lighting switch now requested, so that
 * order matters. Later light repeats and later lit passes are blended on top of earlier ones; the
 * values this displaces sit in one shared record until another pass starts. The remaining code
 * keeps the pass list, the parameter maps and copies consistent with this walk.
 */
#include "shading/Shader.h"

#include "core/Exception.h"
#include "renderer/LightingManager.h"
#include "renderer/Renderer.h"
#include "renderer/State.h"
#include "scene/EffectList.h"
#include "scene/FX.h"
#include "scene/properties/AlphaProperty.h"
#include "scene/properties/PropertySet.h"
#include "scene/properties/TextureProperty.h"

#include <algorithm>

namespace norvo::renderer {

NORVO_DEFINE_TYPE(Shader, "Shader", &norvo::core::NamedObject::sType)

::core::SmartPtr<Shader> Shader::sDefaultShader;
::core::SmartPtr<Shader> Shader::sErrorShader;

namespace {

// What the lighting repeats changed in a state set (blending on with
// destination one, depth writes off), with the requested values from before.
// The next pass that starts, of any shader on that state set, puts them back:
// otherwise they would persist into later draws whose pass leaves depth or
// blending untouched.
struct LightingOverride {
    // Null means nothing is saved, and the other two fields then have no meaning. The pointer is
    // compared, never followed.
    const StateSet* mStates = nullptr;
    bool mDepthWrites = true;
    BlendRecord mBlend;
};

// There is a single record, so it holds the displaced values of one state set at a time.
LightingOverride& lightingOverride() {
    static LightingOverride sOverride;
    return sOverride;
}

// Falls back to the shared default of the kind when the context is null or lacks the property.
// Callers that use the result at once rely on a default existing for their kind.
const scene::Property* propertyOf(const scene::PropertySet* context, std::int32_t kind) {
    const scene::Property* property = context != nullptr ? context->getProperty(kind) : nullptr;
    return property != nullptr ? property : scene::Property::getDefault(kind);
}

// ceil(count / perRepeat) without an addition that can overflow.
std::uint64_t repeatsFor(std::uint64_t count, std::uint32_t perRepeat) {
    // perRepeat must not be 0; nextPass calls this only for passes with lights per repeat. 5
    // lights at 2 per repeat give 2 + 1 = 3, 4 lights give 2 + 0 = 2, and no lights give 0.
    return count / perRepeat + (count % perRepeat != 0 ? 1 : 0);
}

// Publishes the unit a stage landed in through the global parameter of the stage's meaning. When
// two bound stages share a meaning, the later one's unit stays.
void bindUnit(std::int32_t meaning, std::int32_t unit) {
    // Only meanings 11..19 name a unit-number parameter; others (a pass
    // stage's default 0, say) must not touch entries of other kinds.
    if (ShaderParameterInt* binding = GlobalParameters::instance().stageBinding(meaning)) {
        binding->setValue(unit);
    }
}

} // namespace

// The saved owner is recognised by address alone. Left in place, it could match a new state set
// created at the same address, which would then receive the old set's depth and blend values.
void Shader::stateSetDestroyed(const StateSet& states) {
    if (lightingOverride().mStates == &states) {
        lightingOverride().mStates = nullptr;
    }
}

// The generation is read in the initialiser list, before the body's null check, hence the
// conditional there. The messages use mName because the argument has already been moved from.
Shader::Shader(std::string name)
    : NamedObject(std::move(name)),
      mRenderer(Renderer::getInstance()),
      mRendererGeneration(mRenderer != nullptr ? mRenderer->getGeneration() : 0),
      mLightingManager(nullptr),
      mStateSet(nullptr) {
    if (mRenderer == nullptr) {
        throw ::core::IllegalStateException("Shader::Shader. No renderer for shader '%s'", mName.c_str());
    }
    mLightingManager = mRenderer->getLightingManager();
    mStateSet = mRenderer->getStateSet();
    if (mLightingManager == nullptr || mStateSet == nullptr) {
        throw ::core::IllegalStateException("Shader::Shader. Renderer not initialized for shader '%s'",
                                            mName.c_str());
    }
}

bool Shader::hasLiveRenderer() const {
    const Renderer* current = Renderer::getInstance();
    // The calls go through the current singleton, not the cached pointer, and the && order ensures
    // it is non-null first.
    return current != nullptr && current == mRenderer && current->getGeneration() == mRendererGeneration &&
           current->getStateSet() == mStateSet && current->getLightingManager() == mLightingManager;
}

Shader::~Shader() {
    // The renderer keeps its current shader uncounted: a dying one must not
    // be deactivated by the next switch. Whatever renderer is current, only
    // this address is compared.
    if (Renderer* renderer = Renderer::peekInstance(); renderer != nullptr && renderer->getCurrentShader() == this) {
        renderer->setCurrentShader(nullptr);
    }
    mParameters.clear();
    mAutoParameters.clear();
    mUserParameters.clear();
    mAttributes.clear();
    mPasses.clear();
    mListener = nullptr;
}

ShaderPass& Shader::addPass(std::uint32_t lightsPerRepeat) {
    // Without a live renderer its capabilities cannot be read, so the pass is made for 0 texture
    // units. The number given to the pass is its position in the list, taken before it is
    // appended.
    const std::int32_t units = hasLiveRenderer() ? mRenderer->getCaps().mTextureUnits : 0;
    return appendPass(
        std::make_unique<ShaderPass>(*this, static_cast<std::int32_t>(mPasses.size()), lightsPerRepeat, units));
}

// The returned reference survives later appends: the vector may move its unique_ptrs, but the
// passes themselves stay where they are.
ShaderPass& Shader::appendPass(std::unique_ptr<ShaderPass> pass) {
    mPasses.push_back(std::move(pass));
    passesChanged();
    return *mPasses.back();
}

ShaderPass* Shader::getPass(std::size_t index) const {
    return index < mPasses.size() ? mPasses[index].get() : nullptr;
}

ShaderPass* Shader::getFirstEnabledPass() const {
    return getPass(mFirstEnabledPass);
}

// When no pass is enabled, the first position becomes mPasses.size(), for which getPass returns
// null and resetToFirstEnabledPass returns false. An iteration already begun keeps its pass count
// and position.
void Shader::passesChanged() {
    mEnabledPassCount = static_cast<std::int32_t>(
        std::count_if(mPasses.begin(), mPasses.end(), [](const auto& pass) { return pass->isEnabled(); }));
    mFirstEnabledPass = static_cast<std::size_t>(
        std::find_if(mPasses.begin(), mPasses.end(), [](const auto& pass) { return pass->isEnabled(); }) -
        mPasses.begin());
}

bool Shader::resetToFirstEnabledPass() {
    mCurrentPosition = mFirstEnabledPass;
    return mCurrentPosition < mPasses.size();
}

// Fixes the pass count for the iteration but leaves mCurrentPosition alone, so
// resetToFirstEnabledPass has to come first. The -1 differs from any pass number, which makes the
// first nextPass apply full states.
std::uint32_t Shader::begin() {
    mPassesToRun = mEnabledPassCount > 0 ? static_cast<std::uint32_t>(mEnabledPassCount) : 1u;
    mCurrentPass = 0;
    mLastStatePass = -1;
    mPassArgument = 0;
    return mPassesToRun;
}

// mCurrentPass counts enabled passes run, while mCurrentPosition indexes the whole list. With
// passes 0 and 2 enabled out of three, the count goes 0, 1 while the position goes 0, 2.
std::uint32_t Shader::nextPass(std::int32_t argument) {
    // The position check guards a begin without the material's reset.
    if (mCurrentPass >= mPassesToRun || mCurrentPosition >= mPasses.size() || !hasLiveRenderer()) {
        return 0;
    }
    ShaderPass& pass = *mPasses[mCurrentPosition];
    const bool lighting = pass.mLightsPerRepeat != 0;
    mPassArgument = argument;

    BlendRecord& blend = mStateSet->getBlendState().requested();
    DepthRecord& depth = mStateSet->getDepthState().requested();
    LightingOverride& saved = lightingOverride();
    // Saves the requested values the lighting changes are about to replace.
    auto overrideForLighting = [&] {
        // Only the first change is saved. A second save during later repeats would record the
        // additive blending itself as the value to restore.
        if (saved.mStates != mStateSet) {
            saved.mStates = mStateSet;
            saved.mDepthWrites = depth.mWriteEnabled;
            saved.mBlend = blend;
        }
    };

    std::uint16_t groups = 0;
    if (static_cast<std::int64_t>(mCurrentPass) != mLastStatePass) {
        // Must precede applyStates: the new pass may then replace the restored values, and a group
        // it leaves untouched keeps them. Both groups are flagged here because an overriding
        // applyStates may report fewer, even 0.
        if (saved.mStates == mStateSet) {
            depth.mWriteEnabled = saved.mDepthWrites;
            blend = saved.mBlend;
            saved.mStates = nullptr;
            groups |= StateSet::kDepth | StateSet::kBlend;
        }
        groups |= applyStates(mRenderContext, pass);
        // Counted afresh in every iteration, so the count cannot wrap over
        // many draws of a pass without lighting.
        pass.mCurrentRepeat = 0;
        if (lighting) {
            // Follows applyStates, so additive blending wins over the blend state the pass has
            // just requested. Depth writes stay as requested for this first repeat.
            if (mCurrentPass != 0) {
                // Adds to what the previous passes drew.
                overrideForLighting();
                blend.mEnabled = true;
                blend.mDestination = BLEND_ONE;
                groups |= StateSet::kBlend;
            }
            const std::uint64_t lightCount = mLights != nullptr ? mLights->size() : 0;
            // The minimum is taken in 64 bits before narrowing. With 5 lights, 2 per repeat and a
            // maximum of 2 repeats, the pass runs twice and the fifth light is not used. With no
            // lights the count is 0, yet the pass still runs once, since the count is checked
            // after the repeat.
            pass.mRepeatCount = static_cast<std::uint32_t>(
                std::min<std::uint64_t>(repeatsFor(lightCount, pass.mLightsPerRepeat), pass.mMaxRepeats));
            if (mLights != nullptr) {
                pass.setLightPosition(mLights, mLights->getEntries().begin());
            } else {
                pass.clearLightPosition();
            }
        }
        mLastStatePass = static_cast<std::int32_t>(mCurrentPass);
    } else if (lighting && pass.mCurrentRepeat != 0) {
        // Second and later repeats of a lit pass keep the states of the first and change just
        // blending and depth writes, so the mask is assigned with those two groups alone.
        overrideForLighting();
        blend.mEnabled = true;
        blend.mDestination = BLEND_ONE;
        depth.mWriteEnabled = false;
        groups = StateSet::kDepth | StateSet::kBlend;
    } else {
        // A repeated pass without lighting requests its states again in full.
        groups = applyStates(mRenderContext, pass);
    }

    // Has to follow the state step, because it reads the requested material's lighting switch. It
    // also advances mCurrentRepeat, on which the end-of-pass test below depends.
    std::uint16_t lightingFlag = applyLights(mLights, pass);

    // The listener gets both masks by address, so what it writes there ends up in the flags
    // returned to the caller. It runs before the position moves on.
    if (mListener) {
        if ((mListener->getFlags() & ShaderListener::kStatesApplied) != 0) {
            mListener->statesApplied(mRenderContext, &groups);
        }
        if ((mListener->getFlags() & ShaderListener::kLightsApplied) != 0) {
            mListener->lightsApplied(mLights, &lightingFlag);
        }
    }

    if (pass.mCurrentRepeat >= pass.mRepeatCount) {
        ++mCurrentPass;
        ++mCurrentPosition;
        skipDisabledPasses();
    }

    std::uint32_t flags = static_cast<std::uint32_t>(groups) | lightingFlag | kPassRun;
    // Also true while the current pass has repeats left, since mCurrentPass has not advanced then.
    // A first lit repeat with more to come typically gives 0xFF + 0x100 + 0x1000 + 0x2000 =
    // 0x31FF.
    if (mCurrentPass < mPassesToRun) {
        flags |= kMorePasses;
    }
    return flags;
}

void Shader::skipDisabledPasses() {
    while (mCurrentPosition < mPasses.size() && !mPasses[mCurrentPosition]->isEnabled()) {
        ++mCurrentPosition;
    }
}

// Each group picks its source separately: the pass's own record, the object's property, or
// neither, which leaves the requested values as they were.
std::uint16_t Shader::applyStates(const scene::PropertySet* renderContext, ShaderPass& pass) {
    if (!hasLiveRenderer()) {
        return 0;
    }
    StateSet& states = *mStateSet;
    using scene::Property;

    switch (pass.mSources[ShaderPass::GROUP_DEPTH]) {
    case ShaderPass::SOURCE_PASS:
        states.getDepthState().requested() = pass.mDepth;
        break;
    case ShaderPass::SOURCE_PROPERTIES:
        propertyOf(renderContext, Property::KIND_DEPTH)->applyTo(states);
        break;
    default:
        break;
    }

    // Blending and the alpha test share the alpha property but have sources
    // of their own, so each takes only its half of the property.
    const auto* alpha =
        dynamic_cast<const scene::properties::AlphaProperty*>(propertyOf(renderContext, Property::KIND_ALPHA));
    switch (pass.mSources[ShaderPass::GROUP_BLEND]) {
    case ShaderPass::SOURCE_PASS:
        states.getBlendState().requested() = pass.mBlend;
        break;
    case ShaderPass::SOURCE_PROPERTIES:
        // Null when the property found is not an AlphaProperty; the requested blend values then
        // stay.
        if (alpha != nullptr) {
            BlendRecord& blend = states.getBlendState().requested();
            blend.mEnabled = alpha->mBlendEnabled;
            blend.mSource = alpha->mSource;
            blend.mDestination = alpha->mDestination;
        }
        break;
    default:
        break;
    }
    switch (pass.mSources[ShaderPass::GROUP_ALPHA]) {
    case ShaderPass::SOURCE_PASS:
        states.getAlphaState().requested() = pass.mAlpha;
        break;
    case ShaderPass::SOURCE_PROPERTIES:
        if (alpha != nullptr) {
            AlphaRecord& record = states.getAlphaState().requested();
            record.mEnabled = alpha->mTestEnabled;
            record.mFunction = alpha->mFunction;
            record.mReference = alpha->mReference;
        }
        break;
    default:
        break;
    }

    struct Group {
        std::int32_t mGroup;
        std::int32_t mKind;
    };
    static constexpr Group kPropertyGroups[] = {
        {ShaderPass::GROUP_CULL, Property::KIND_CULL},
        {ShaderPass::GROUP_MATERIAL, Property::KIND_MATERIAL},
        {ShaderPass::GROUP_POLYGON, Property::KIND_POLYGON},
    };
    for (const Group& group : kPropertyGroups) {
        const std::int32_t source = pass.mSources[group.mGroup];
        if (source == ShaderPass::SOURCE_PROPERTIES) {
            propertyOf(renderContext, group.mKind)->applyTo(states);
        } else if (source == ShaderPass::SOURCE_PASS) {
            switch (group.mGroup) {
            case ShaderPass::GROUP_CULL:
                states.getCullState().requested() = pass.mCull;
                break;
            case ShaderPass::GROUP_MATERIAL:
                states.getMaterialState().requested() = pass.mMaterial;
                break;
            // Stands for the polygon group, the one remaining row of the table. A new row needs a
            // case of its own, or it would write the polygon record.
            default:
                states.getPolygonState().requested() = pass.mPolygon;
                break;
            }
        }
    }

    applyTextureStages(renderContext, pass);
    // The mask is full whichever sources were chosen, so it includes groups left as they were.
    return kAllGroups;
}

void Shader::applyTextureStages(const scene::PropertySet* renderContext, const ShaderPass& pass) {
    const std::int32_t source = pass.mSources[ShaderPass::GROUP_TEXTURE];
    // Any other source leaves the units exactly as they are, textures included.
    if (source != ShaderPass::SOURCE_PASS && source != ShaderPass::SOURCE_PROPERTIES) {
        return;
    }
    using scene::properties::TextureProperty;
    const auto* property =
        dynamic_cast<const TextureProperty*>(propertyOf(renderContext, scene::Property::KIND_TEXTURE));
    TextureState& textures = mStateSet->getTextureState();
    const std::int32_t units = textures.getUnitCount();
    std::int32_t next = 0;
    // Fills units without gaps: next moves only when a stage was bound. Property stages 0 and 3
    // with textures land in units 0 and 1, and their meanings' parameters are set to 0 and 1.
    auto bind = [&](const texture::Stage& stage) {
        if (texture::Stage* target = textures.getStage(next)) {
            target->copyFrom(stage);
            bindUnit(stage.getMeaning(), next);
            ++next;
        }
    };

    if (source == ShaderPass::SOURCE_PROPERTIES) {
        for (std::int32_t k = 0; property != nullptr && k < TextureProperty::kStageCount && next < units; ++k) {
            const texture::Stage* stage = property->getStage(k);
            if (stage != nullptr && stage->getTexture() != nullptr) {
                bind(*stage);
            }
        }
    } else {
        for (std::int32_t k = 0; k < units; ++k) {
            const texture::Stage* own = pass.getStage(k);
            const texture::Stage* selected = nullptr;
            const std::uint32_t stageSource = pass.getStageSource(k);
            if (stageSource == 1) {
                // Source 1 takes the pass's own stage; source 0 selects nothing and uses up no
                // unit.
                selected = own;
            } else if (stageSource >= 2 && own != nullptr && property != nullptr) {
                // Meanings 11..19 select property stages 0..8; any other
                // meaning (a stage's default 0 among them) selects none.
                const std::int64_t index = static_cast<std::int64_t>(own->getMeaning()) - PM_TEXTURE_STAGE_FIRST;
                if (index >= 0 && index < TextureProperty::kStageCount) {
                    selected = property->getStage(static_cast<std::int32_t>(index));
                }
            }
            if (selected != nullptr) {
                bind(*selected);
            }
        }
    }
    // Clears the textures of the units past the last one bound, which would otherwise keep those
    // of an earlier draw.
    for (std::int32_t unit = next; unit < units; ++unit) {
        if (texture::Stage* stage = textures.getStage(unit)) {
            stage->setTexture(nullptr);
        }
    }
}

std::uint16_t Shader::applyLights(const scene::EffectList* lights, ShaderPass& pass) {
    if (!hasLiveRenderer()) {
        return 0;
    }
    LightingManager& manager = *mLightingManager;
    // Lighting needs both the requested material's switch and a pass that takes lights. The
    // manager's two switches are touched only when its lighting state has to change.
    if (mStateSet->getMaterialState().requested().mLighting && pass.mLightsPerRepeat != 0) {
        if (!manager.isLightingOn()) {
            manager.setLightingEnabled(true);
            manager.setLightingOn(true);
        }
        // Drops the previous repeat's lights, so repeats do not accumulate them.
        manager.clearRequestedLights();
        // The position belongs to the list it was taken from; a pass run over
        // another list (or none) hands out nothing.
        if (lights != nullptr && pass.getLightList() == lights) {
            auto position = pass.getLightPosition();
            const auto end = lights->getEntries().end();
            for (std::uint32_t step = 0; step < pass.mLightsPerRepeat && position != end; ++step, ++position) {
                if (manager.getRequestedCount() >= manager.getCapacity()) {
                    // Skips the light but still advances step and position. Lights over capacity
                    // and inactive ones use up their places, keeping the walk in line with the
                    // repeat count, which was computed from the full list size.
                    continue;
                }
                auto* light = dynamic_cast<scene::FX*>(position->second.mEffect);
                if (light != nullptr && !light->isInactive()) {
                    manager.addRequestedLight(*light);
                }
            }
            // The next repeat resumes here: 5 lights at 2 per repeat are visited as 2, 2 and 1.
            pass.setLightPosition(lights, position);
        }
    } else if (manager.isLightingOn()) {
        manager.setLightingEnabled(false);
        manager.setLightingOn(false);
    }
    ++pass.mCurrentRepeat;
    return manager.isLightingOn() ? kLightingActive : 0;
}

void Shader::addParameter(const char* name, ShaderParameter& parameter) {
    if (name == nullptr) {
        name = "";
    }
    // The owning map is updated first; the other two hold plain pointers. Removing the name from
    // the opposite map keeps a parameter that replaces one of another kind from leaving the old
    // pointer behind. The meaning is read just once, here.
    mParameters.put(name, ::core::SmartPtr<ShaderParameter>(&parameter));
    if (parameter.getMeaning() != PM_NONE) {
        mUserParameters.remove(name);
        mAutoParameters.put(name, &parameter);
    } else {
        mAutoParameters.remove(name);
        mUserParameters.put(name, &parameter);
    }
}

ShaderParameter* Shader::getParameter(const char* name) const {
    return mParameters.get(name != nullptr ? name : "").get();
}

void Shader::addAttribute(ShaderAttribute& attribute) {
    mAttributes.put(attribute.getName().c_str(), ::core::SmartPtr<ShaderAttribute>(&attribute));
}

bool Shader::usesAttribute(geometry::AttributeMapping mapping) const {
    // Entries with a null attribute are passed over.
    return std::any_of(mAttributes.begin(), mAttributes.end(),
                       [mapping](const auto& entry) { return entry.second && entry.second->getMapping() == mapping; });
}

// Throws std::bad_cast if the copy is not a Shader. Pointers to the copy's earlier passes become
// invalid, and the copy needs its own resetToFirstEnabledPass before an iteration.
void Shader::copyTo(core::Object& copy, core::CloningOptions& options) const {
    NamedObject::copyTo(copy, options);
    auto& target = dynamic_cast<Shader&>(copy);
    target.mRenderer = mRenderer;
    target.mRendererGeneration = mRendererGeneration;
    target.mLightingManager = mLightingManager;
    target.mStateSet = mStateSet;
    target.mRenderContext = mRenderContext;
    target.mLights = mLights;
    // A built-in copy comes with its constructor's passes: replace them, so
    // the copy holds exactly the source's passes, not both sets.
    target.mPasses.clear();
    target.mCurrentPosition = 0;
    for (const auto& pass : mPasses) {
        target.appendPass(pass->copyFor(target));
    }
    target.passesChanged();
    for (const auto& entry : mParameters) {
        if (entry.second) {
            // Parameters are shared with the source, not cloned, and are sorted anew into the
            // automatic or user map by their present meaning.
            target.addParameter(entry.first, *entry.second);
        }
    }
    for (const auto& entry : mAttributes) {
        if (entry.second) {
            target.mAttributes.put(entry.first, entry.second);
        }
    }
    target.mListener = mListener;
}

} // namespace norvo::renderer
