#pragma once
// The process-wide registry of shaders by name. A name no factory can
// produce resolves to the error shader, registered under that name so the
// warning appears once. Created on first use and never destroyed; it holds
// the built-in shaders of the current renderer only: renderer
// initialisation and teardown call the two hooks below.

#include "core/CKHashMap.h"
#include "core/CriticalSection.h"
#include "core/Singleton.h"
#include "core/SmartPtr.h"
#include "object/Object.h"
#include "shading/Shader.h"
#include "shading/ShaderFactory.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace norvo::renderer {

class Renderer;

class ShaderManager : public core::Object,
                      public ::core::Singleton<ShaderManager, 0, 0, ::core::Singleton_Singlethread_Policy> {
public:
    static const ::core::Type sType;
    const ::core::Type& getType() const override { return sType; }

    static constexpr const char* kDefaultShaderName = "<default.shader>";
    static constexpr const char* kErrorShaderName = "<error.shader>";
    static constexpr const char* kReflectionMaskShaderName = "<reflection.mask.shader>";

    // Registers the static default and error shaders that exist, then
    // creates the reflection mask shader: without an initialised renderer
    // that throws core::IllegalStateException, and so does this.
    ShaderManager();
    ~ShaderManager() override;

    // The manager, created on first use (which throws without a renderer).
    static ShaderManager& instance() { return *getInstance(); }
    // The manager if one was created, else null; creates nothing.
    static ShaderManager* existing() { return peekInstance(); }

    // The shader of that name (null is ""); the manager keeps its own
    // reference. Falls back to the error shader, or null without one.
    Shader* getShader(const char* name);
    // The shader registered under the name, without scanning, factories or
    // fallback; null when there is none.
    Shader* findShader(const char* name) const;
    std::size_t getShaderCount() const;
    // Registers a shader under its own name, replacing what was there.
    void putShader(Shader& shader);
    // Scans every source and offers the items to the factories; returns the
    // number of items taken.
    std::uint32_t scanSources();

    void addSource(const ShaderSource& source);
    void addFactory(std::unique_ptr<ShaderFactory> factory);

    // Renderer initialisation, after it set Shader::sDefaultShader and
    // sErrorShader: registers both in an existing manager, and a new
    // reflection mask shader for the renderer. Does nothing without a manager.
    static void rendererInitialized();
    // Renderer teardown, while the renderer object still exists: drops every
    // shader of the manager that caches it (the built-ins, and the names that
    // fell back to its error shader), and the static default and error
    // shaders when they cache it.
    static void rendererDestroyed(const Renderer& renderer);

private:
    void registerBuiltIns();
    void dropShadersOf(const Renderer& renderer);

    std::vector<ShaderSource> mSources;
    std::vector<std::unique_ptr<ShaderFactory>> mFactories;
    ::core::CKHashMap<::core::SmartPtr<Shader>> mShaders;
    bool mSourcesScanned = false;
    mutable ::core::CriticalSection mLock;
};

} // namespace norvo::renderer
