/*
 * Resolves shader names to shared shader objects and keeps the answers in a map guarded by one
 * lock. getShader scans the sources if no scan has yielded an item yet, looks in the map, then
 * asks the factories in the order they were added, and stores the first shader made or else the
 * error shader. Scanned items go to those same factories. The renderer hooks tie the map to a
 * renderer's life: initialisation registers its built-ins, teardown removes the entries that refer
 * to it.
 */
#include "shading/ShaderManager.h"

#include "core/Exception.h"
#include "core/Logger.h"
#include "renderer/RenderException.h"
#include "renderer/Renderer.h"
#include "shading/ReflectionMaskShader.h"

#include <iterator>
#include <mutex>

namespace norvo::renderer {

NORVO_DEFINE_TYPE(ShaderManager, "ShaderManager", &norvo::core::Object::sType)

ShaderManager::ShaderManager() : mShaders(::core::SmartPtr<Shader>()) {
    if (Renderer::getInstance() != nullptr) {
        std::lock_guard<::core::CriticalSection> lock(mLock);
        if (Shader::sDefaultShader) {
            mShaders.put(Shader::sDefaultShader->getName().c_str(), Shader::sDefaultShader);
        }
        if (Renderer::getInstance() != nullptr && Shader::sErrorShader) {
            mShaders.put(Shader::sErrorShader->getName().c_str(), Shader::sErrorShader);
        }
    }
    // Throws core::IllegalStateException without an initialised renderer.
    ::core::SmartPtr<Shader> mask(new ReflectionMaskShader());
    std::lock_guard<::core::CriticalSection> lock(mLock);
    mShaders.put(kReflectionMaskShaderName, mask);
}

ShaderManager::~ShaderManager() {
    std::lock_guard<::core::CriticalSection> lock(mLock);
    for (ShaderSource& source : mSources) {
        if (source.mOwned) {
            // The manager deletes this loader, so a loader may be marked as owned in one entry at
            // most; unmarked loaders stay with whoever added them.
            delete source.mLoader;
        }
    }
    mSources.clear();
    mFactories.clear();
    mShaders.clear();
}

Shader* ShaderManager::getShader(const char* name) {
    if (name == nullptr) {
        name = "";
    }
    std::unique_lock<::core::CriticalSection> lock(mLock);
    // scanSources takes mLock again while it is held here, so the lock has to be reentrant.
    if (!mSourcesScanned) {
        scanSources();
    }
    ::core::SmartPtr<Shader> result = mShaders.getOrInsert(name);
    if (result) {
        return result.get();
    }

    // Factories may ask the manager for other shaders: not under the lock.
    // The list may grow meanwhile (a factory, or another thread, adding
    // one), so it is walked by position, each entry fetched under the lock;
    // the factories themselves stay put until the manager dies.
    lock.unlock();
    for (std::size_t i = 0;; ++i) {
        ShaderFactory* factory = nullptr;
        {
            std::lock_guard<::core::CriticalSection> fetch(mLock);
            // With two factories, i = 2 ends the search, unless one of them added a third
            // meanwhile, which is then asked too.
            if (i >= mFactories.size()) {
                break;
            }
            factory = mFactories[i].get();
        }
        try {
            result = factory->create(name);
        } catch (const ShaderException&) {
            result = nullptr;
        } catch (const ::core::Exception& exception) {
            logging::engineLog().error(exception, "Unable to resolve shader '%s'", name);
            result = nullptr;
        }
        if (result) {
            break;
        }
    }
    lock.lock();

    // Another caller may have resolved the name while this one created:
    // the registered shader stands, so a pointer already handed out for it
    // stays valid; the one made here goes with `result`.
    if (::core::SmartPtr<Shader> registered = mShaders.get(name)) {
        return registered.get();
    }
    if (result) {
        mShaders.put(name, result);
        return result.get();
    }
    // The fallback entry makes later lookups of this name stop at the map, so a factory added
    // afterwards is not asked for it until the entry is replaced or removed.
    if (Shader::sErrorShader) {
        mShaders.put(name, Shader::sErrorShader);
        logging::engineLog().warning("Unable to resolve shader '%s'. Using error shader", name);
        return Shader::sErrorShader.get();
    }
    logging::engineLog().error("Unable to resolve shader '%s'. Returning NULL shader!", name);
    return nullptr;
}

Shader* ShaderManager::findShader(const char* name) const {
    std::lock_guard<::core::CriticalSection> lock(mLock);
    return mShaders.get(name != nullptr ? name : "").get();
}

std::size_t ShaderManager::getShaderCount() const {
    std::lock_guard<::core::CriticalSection> lock(mLock);
    return mShaders.size();
}

// Stores under the shader's own name, while getShader stores under the requested one. If "x" had
// fallen back to the error shader, registering a shader named "x" replaces that fallback.
void ShaderManager::putShader(Shader& shader) {
    ::core::SmartPtr<Shader> held(&shader);
    std::lock_guard<::core::CriticalSection> lock(mLock);
    mShaders.put(shader.getName().c_str(), held);
}

std::uint32_t ShaderManager::scanSources() {
    std::lock_guard<::core::CriticalSection> lock(mLock);
    std::vector<ShaderSourceItem> items;
    // By position, and each source copied: a loader may add a source.
    for (std::size_t i = 0; i < mSources.size(); ++i) {
        const ShaderSource source = mSources[i];
        if (source.mLoader == nullptr) {
            continue;
        }
        try {
            source.mLoader->scan(source.mName, source.mPath, items);
        } catch (const ::core::UnsupportedOperationException&) {
            // A loader that cannot scan leaves what it found so far.
        }
    }
    std::uint32_t total = 0;
    for (const ShaderSourceItem& item : items) {
        // By position: a factory taking an item may register another.
        for (std::size_t i = 0; i < mFactories.size(); ++i) {
            // The first factory to return nonzero ends the search for this item. If two factories
            // answer 0 and 3, the total grows by 3 and a third is not asked.
            if (const std::uint32_t taken = mFactories[i]->accept(item); taken != 0) {
                total += taken;
                break;
            }
        }
        // Set only when there was an item, so getShader scans again on each call while the sources
        // yield nothing.
        mSourcesScanned = true;
    }
    return total;
}

// Once a scan has yielded an item, getShader no longer scans, so a source added after that needs
// an explicit scanSources call.
void ShaderManager::addSource(const ShaderSource& source) {
    std::lock_guard<::core::CriticalSection> lock(mLock);
    mSources.push_back(source);
}

void ShaderManager::addFactory(std::unique_ptr<ShaderFactory> factory) {
    if (!factory) {
        return;
    }
    std::lock_guard<::core::CriticalSection> lock(mLock);
    mFactories.push_back(std::move(factory));
}

void ShaderManager::rendererInitialized() {
    if (ShaderManager* manager = existing()) {
        manager->registerBuiltIns();
    }
}

void ShaderManager::registerBuiltIns() {
    ::core::SmartPtr<Shader> mask(new ReflectionMaskShader());
    // The mask shader is made before any entry changes, so an exception from its constructor
    // leaves the map as it was.
    std::lock_guard<::core::CriticalSection> lock(mLock);
    if (Shader::sDefaultShader) {
        mShaders.put(Shader::sDefaultShader->getName().c_str(), Shader::sDefaultShader);
    }
    if (Shader::sErrorShader) {
        mShaders.put(Shader::sErrorShader->getName().c_str(), Shader::sErrorShader);
    }
    mShaders.put(kReflectionMaskShaderName, mask);
}

void ShaderManager::rendererDestroyed(const Renderer& renderer) {
    // The map and the two statics hold separate references, so both are cleared; a static that
    // belongs to another renderer stays.
    if (ShaderManager* manager = existing()) {
        manager->dropShadersOf(renderer);
    }
    if (Shader::sDefaultShader && Shader::sDefaultShader->getRenderer() == &renderer) {
        Shader::sDefaultShader = nullptr;
    }
    if (Shader::sErrorShader && Shader::sErrorShader->getRenderer() == &renderer) {
        Shader::sErrorShader = nullptr;
    }
    if (StateSet* states = renderer.getStateSet()) {
        Shader::stateSetDestroyed(*states);
    }
}

void ShaderManager::dropShadersOf(const Renderer& renderer) {
    // Names are copied first and removed in a second loop, so the map does not change while it is
    // walked. If "a" and "b" both fell back to this renderer's error shader, both are dropped and
    // resolved afresh when next asked for.
    std::vector<std::string> names;
    {
        std::lock_guard<::core::CriticalSection> lock(mLock);
        for (const auto& [name, shader] : mShaders) {
            if (shader && shader->getRenderer() == &renderer) {
                names.emplace_back(name);
            }
        }
        for (const std::string& name : names) {
            mShaders.remove(name.c_str());
        }
    }
}

} // namespace norvo::renderer
