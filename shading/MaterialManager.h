#pragma once
// The registry that shares one material instance among all meshes naming
// the same material: by identity hash and by name. It exists only once
// someone creates it; meshes read their materials directly without it.

#include "core/CKHashMap.h"
#include "core/CriticalSection.h"
#include "core/SmartPtr.h"
#include "shading/Material.h"
#include "shading/MaterialUID.h"

#include <map>

namespace norvo::stream {
class Stream;
}

namespace norvo::core {
class Serializer;
}

namespace norvo::renderer {

class MaterialManager {
public:
    // The process-wide manager, or null while there is none.
    static MaterialManager* getInstance() { return sInstance; }
    // Makes the process-wide manager unless one exists; returns it.
    static MaterialManager& create();
    // Destroys the process-wide manager and the references it holds.
    static void destroy();

    MaterialManager();
    MaterialManager(const MaterialManager&) = delete;
    MaterialManager& operator=(const MaterialManager&) = delete;
    ~MaterialManager();

    // Enters the material under its UID (an existing entry stays) and under
    // the name (replacing another material of that name).
    void registerMaterial(const MaterialUID& uid, Material* material, const char* name);
    Material* findByUID(const MaterialUID& uid) const;
    // A null name counts as empty.
    Material* findByName(const char* name) const;

    // One material record: the registered instance of its identity where
    // one exists, the default material when the record cannot be read. A
    // failed record is skipped to its end, so what follows stays readable.
    // A material the manager does not keep (a UID clash) lives as long as the
    // serializer holds it: the caller takes its own reference.
    Material* deserializeMaterial(stream::Stream& stream, core::Serializer& context);

private:
    static inline MaterialManager* sInstance = nullptr;

    std::map<MaterialUID, ::core::SmartPtr<Material>, MaterialUIDLess> mByUID;
    ::core::CKHashMap<::core::SmartPtr<Material>> mByName;
    mutable ::core::CriticalSection mLock;
};

} // namespace norvo::renderer
