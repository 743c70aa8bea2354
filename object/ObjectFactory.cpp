/*
 * Keeps the list of types and their factories behind a lock; entries returns a copy, which callers
 * can walk without holding it.
 */
#include "object/ObjectFactory.h"

#include <mutex>

namespace norvo::core {

ObjectFactoryRegistry& ObjectFactoryRegistry::instance() {
    static ObjectFactoryRegistry sRegistry;
    return sRegistry;
}

void ObjectFactoryRegistry::add(const ::core::Type& type, ObjectFactory factory) {
    // Calling an empty std::function would throw.
    if (!factory) {
        return;
    }
    std::lock_guard guard(mLock);
    mEntries.emplace_back(&type, std::move(factory));
}

std::vector<std::pair<const ::core::Type*, ObjectFactory>> ObjectFactoryRegistry::entries() const {
    std::lock_guard guard(mLock);
    return mEntries;
}

} // namespace norvo::core
