#pragma once
// How a material is drawn: an ordered list of render passes, driven by the
// material while the renderer draws a mesh. The shader caches the renderer,
// its lighting manager and its state set at construction; it must not
// outlive that renderer (the shader manager drops such shaders at teardown).

#include "core/CKHashMap.h"
#include "core/SmartPtr.h"
#include "geometry/AttributeMapping.h"
#include "object/NamedObject.h"
#include "renderer/ShaderParameter.h"
#include "shading/ShaderAttribute.h"
#include "shading/ShaderListener.h"
#include "shading/ShaderPass.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace norvo::scene {
class EffectList;
class PropertySet;
} // namespace norvo::scene

namespace norvo::renderer {

class LightingManager;
class Renderer;
class StateSet;

class Shader : public core::NamedObject {
public:
    // Serialized as a NamedObject under this type's name.
    static const ::core::Type sType;
    const ::core::Type& getType() const override { return sType; }

    // Bits of the pass flags of nextPass, above the state-group bits 0..7
    // (StateSet::kDepth ... kTexture; 255 = every group).
    static constexpr std::uint32_t kLightingActive = 0x100;
    static constexpr std::uint32_t kPassRun = 0x1000;
    static constexpr std::uint32_t kMorePasses = 0x2000;
    static constexpr std::uint16_t kAllGroups = 255;

    // Set by renderer initialisation, dropped at its teardown; null without
    // an initialised renderer.
    static ::core::SmartPtr<Shader> sDefaultShader;
    static ::core::SmartPtr<Shader> sErrorShader;

    using Passes = std::vector<std::unique_ptr<ShaderPass>>;
    using Parameters = ::core::CKHashMap<::core::SmartPtr<ShaderParameter>>;
    using ParameterPointers = ::core::CKHashMap<ShaderParameter*>;
    using Attributes = ::core::CKHashMap<::core::SmartPtr<ShaderAttribute>>;

    // Takes the renderer singleton, its lighting manager and its state set.
    // Without an initialised renderer singleton (none, or one without a
    // state set or lighting manager) throws core::IllegalStateException.
    explicit Shader(std::string name);
    ~Shader() override;

    // Appends a pass with the defaults of a new pass; it is enabled.
    ShaderPass& addPass(std::uint32_t lightsPerRepeat);
    // Appends an existing pass (from copyTo); counted only when enabled.
    ShaderPass& appendPass(std::unique_ptr<ShaderPass> pass);
    std::size_t getPassCount() const { return mPasses.size(); }
    // Null outside 0 .. pass count - 1.
    ShaderPass* getPass(std::size_t index) const;
    std::int32_t getEnabledPassCount() const { return mEnabledPassCount; }
    // The first enabled pass, or null.
    ShaderPass* getFirstEnabledPass() const;
    // Recounts the enabled passes and finds the first; ShaderPass::setEnabled calls it.
    void passesChanged();

    // The material's reset before an iteration: the current pass becomes
    // the first enabled one. False when there is none (the iteration then
    // has 0 passes and begin must not be called).
    bool resetToFirstEnabledPass();
    // Returns the number of passes to run (at least 1).
    std::uint32_t begin();
    // Runs the current pass once (one repeat); returns the pass flags, 0 past
    // the last pass.
    std::uint32_t nextPass(std::int32_t argument);

    // Writes the pass's groups into the state set's requested records;
    // returns the mask of the groups it changed.
    virtual std::uint16_t applyStates(const scene::PropertySet* renderContext, ShaderPass& pass);
    // Selects the lights of the current repeat through the lighting manager;
    // returns kLightingActive when lighting is on, else 0.
    virtual std::uint16_t applyLights(const scene::EffectList* lights, ShaderPass& pass);

    // Called when the renderer's current shader changes to and from this one.
    virtual void activate() = 0;
    virtual void deactivate() = 0;
    // After a pass's states were applied, before drawing.
    virtual void prepareDraw() = 0;
    // After global parameter values changed in the middle of a pass.
    virtual void parametersChanged() {}

    // The effective properties and the lights of the object being drawn;
    // null counts as empty (no properties, no lights). Not owned.
    void setRenderContext(const scene::PropertySet* context) { mRenderContext = context; }
    const scene::PropertySet* getRenderContext() const { return mRenderContext; }
    void setLights(const scene::EffectList* lights) { mLights = lights; }
    const scene::EffectList* getLights() const { return mLights; }

    // Enters the parameter under the name, and into the automatic map when
    // its meaning is not 0, else into the user map. A null name is "".
    void addParameter(const char* name, ShaderParameter& parameter);
    ShaderParameter* getParameter(const char* name) const;
    const Parameters& getParameters() const { return mParameters; }
    const ParameterPointers& getAutoParameters() const { return mAutoParameters; }
    const ParameterPointers& getUserParameters() const { return mUserParameters; }

    void addAttribute(ShaderAttribute& attribute);
    const Attributes& getAttributes() const { return mAttributes; }
    // Whether an attribute of the shader is fed from that mesh-data slot.
    bool usesAttribute(geometry::AttributeMapping mapping) const;

    void setListener(ShaderListener* listener) { mListener = listener; }
    ShaderListener* getListener() const { return mListener.get(); }

    // The name, the cached renderer objects, the context and the lights, a
    // copy of every pass (without its light position, which points into
    // this shader's light list) in place of the copy's own passes, the
    // parameters, the attributes and the shared listener.
    void copyTo(core::Object& copy, core::CloningOptions& options) const override;

    // The state set goes with its renderer: forget the requested values the
    // lighting repeats saved to put back later.
    static void stateSetDestroyed(const StateSet& states);

    // Whether the renderer the shader was made for is still the singleton,
    // in the same initialisation, with the same state set and lighting
    // manager. Compares the pointers and the renderer's generation without
    // following them (a new state set may land where the old one was): a
    // shader kept beyond its renderer or its initialisation does nothing
    // (nextPass returns 0) instead of writing into freed objects.
    bool hasLiveRenderer() const;
    // The generation of the renderer initialisation the shader was made in.
    std::uint64_t getRendererGeneration() const { return mRendererGeneration; }

    // The renderer the shader was made for; not to be followed unless
    // hasLiveRenderer() is true.
    Renderer* getRenderer() const { return mRenderer; }
    LightingManager* getLightingManager() const { return mLightingManager; }
    StateSet* getStateSet() const { return mStateSet; }

    std::uint32_t getPassesToRun() const { return mPassesToRun; }
    std::uint32_t getCurrentPassNumber() const { return mCurrentPass; }
    std::int32_t getLastStatePass() const { return mLastStatePass; }
    std::int32_t getPassArgument() const { return mPassArgument; }

protected:
    // The texture group of applyStates: binds stages and sets the unit
    // numbers of their meanings.
    void applyTextureStages(const scene::PropertySet* renderContext, const ShaderPass& pass);

private:
    // Moves mCurrentPosition past disabled passes.
    void skipDisabledPasses();

    Renderer* mRenderer;
    std::uint64_t mRendererGeneration;
    LightingManager* mLightingManager;
    StateSet* mStateSet;
    Passes mPasses;
    // Positions in mPasses; mPasses.size() stands for "none" and "the end".
    std::size_t mFirstEnabledPass = 0;
    std::size_t mCurrentPosition = 0;
    std::int32_t mEnabledPassCount = 0;
    std::uint32_t mPassesToRun = 0;
    std::uint32_t mCurrentPass = 0;
    std::int32_t mLastStatePass = -1;
    std::int32_t mPassArgument = 0;
    const scene::PropertySet* mRenderContext = nullptr;
    const scene::EffectList* mLights = nullptr;
    Parameters mParameters;
    // Plain pointers into mParameters: never disposed.
    ParameterPointers mAutoParameters;
    ParameterPointers mUserParameters;
    Attributes mAttributes;
    ::core::SmartPtr<ShaderListener> mListener;
};

} // namespace norvo::renderer
