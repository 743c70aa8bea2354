/*
 * Keeps materials in two maps guarded by one lock, and reads materials from a stream into them.
 * deserializeMaterial reads a record, makes sure it has a UID, then looks that UID up and
 * registers the material if it is new. Every failed read ending in a core::Exception or a null
 * object leads to the default material.
 */
#include "shading/MaterialManager.h"

#include "core/Escape.h"
#include "core/Exception.h"
#include "core/Logger.h"
#include "object/Serializer.h"

#include <mutex>

namespace norvo::renderer {

MaterialManager& MaterialManager::create() {
    if (sInstance == nullptr) {
        sInstance = new MaterialManager();
    }
    return *sInstance;
}

void MaterialManager::destroy() {
    delete sInstance;
    sInstance = nullptr;
}

MaterialManager::MaterialManager() = default;

MaterialManager::~MaterialManager() {
    std::lock_guard<::core::CriticalSection> guard(mLock);
    mByName.clear();
    mByUID.clear();
}

void MaterialManager::registerMaterial(const MaterialUID& uid, Material* material, const char* name) {
    std::lock_guard<::core::CriticalSection> guard(mLock);
    // The first material of a UID keeps its entry while the name entry moves to the newcomer, so
    // after a clash the two maps can lead to different instances.
    mByUID.try_emplace(uid, material);
    mByName.put(name != nullptr ? name : "", ::core::SmartPtr<Material>(material));
}

Material* MaterialManager::findByUID(const MaterialUID& uid) const {
    std::lock_guard<::core::CriticalSection> guard(mLock);
    const auto it = mByUID.find(uid);
    return it != mByUID.end() ? it->second.get() : nullptr;
}

Material* MaterialManager::findByName(const char* name) const {
    std::lock_guard<::core::CriticalSection> guard(mLock);
    return mByName.get(name != nullptr ? name : "").get();
}

Material* MaterialManager::deserializeMaterial(stream::Stream& stream, core::Serializer& context) {
    logging::Logger& log = logging::engineLog();
    Material* material = nullptr;
    try {
        // An object of another type becomes null here and takes the same fallback as a failed
        // read.
        material = dynamic_cast<Material*>(core::readObjectRecovering(context, Material::sType, nullptr, stream));
    } catch (const ::core::Exception& exception) {
        log.error(exception, "MaterialManager::error deserializing material");
        material = nullptr;
    }

    if (material != nullptr) {
        const MaterialUID& uid = material->ensureUID();
        // The lookup and the registration as one step.
        std::lock_guard<::core::CriticalSection> guard(mLock);
        // findByUID and registerMaterial lock mLock again inside this scope, so the lock has to be
        // re-entrant.
        Material* existing = findByUID(uid);
        if (existing == nullptr) {
            // The same instance coming back for a repeated reference falls through both branches
            // without a warning.
            registerMaterial(uid, material, material->getName().c_str());
        } else if (existing != material) {
            // Names come from the stream: shown with their control bytes escaped.
            log.warning(
                "MaterialUID clash: deserialized material (%s:%s) is not the same instance as the already existing "
                "one (%s:%s)",
                material->getType().getName(), ::core::escapeControls(material->getName()).c_str(),
                existing->getType().getName(), ::core::escapeControls(existing->getName()).c_str());
        }
        return material;
    }

    Material* fallback = Material::sDefaultMaterial.get();
    log.info("Unable to deserialize material. Using default (%s)",
             fallback != nullptr ? ::core::escapeControls(fallback->getName()).c_str() : "null");
    // Null when no default material is set, so callers must allow for it.
    return fallback;
}

} // namespace norvo::renderer
