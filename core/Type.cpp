/*
 * Ancestry checks walk parent pointers, while one locked table maps names to descriptors it does
 * not own. A registrar's lifetime brackets its type's entry there.
 */
#include "core/Type.h"

#include <mutex>

namespace core {

bool Type::isA(const Type& other) const {
    // Identity is the descriptor's address; equal names do not count.
    if (this == &other) {
        return true;
    }
    // Depth-first: each parent searches its own parents, so grandparents match too. A null slot
    // ends the scan.
    for (std::uint8_t i = 0; i < mParentCount && mParents[i] != nullptr; ++i) {
        if (mParents[i]->isA(other)) {
            return true;
        }
    }
    return false;
}

TypeRegistry& TypeRegistry::instance() {
    static TypeRegistry sRegistry;
    return sRegistry;
}

void TypeRegistry::registerType(const char* name, const Type* type) {
    if (name == nullptr || type == nullptr) {
        return;
    }
    std::lock_guard guard(mLock);
    mTypes.emplace(name, type);
}

void TypeRegistry::unregisterType(const char* name, const Type* type) {
    if (name == nullptr) {
        return;
    }
    std::lock_guard guard(mLock);
    auto it = mTypes.find(name);
    if (it != mTypes.end() && (type == nullptr || it->second == type)) {
        mTypes.erase(it);
    }
}

const Type* TypeRegistry::lookup(const char* name) const {
    if (name == nullptr) {
        return nullptr;
    }
    std::lock_guard guard(mLock);
    auto it = mTypes.find(name);
    return it == mTypes.end() ? nullptr : it->second;
}

TypeRegistrar::TypeRegistrar(const Type& type) : mType(type) {
    TypeRegistry::instance().registerType(type.getName(), &type);
}

// The constructor's call completes the registry before a static registrar is complete, so at exit
// the registry is destroyed later and still usable here.
TypeRegistrar::~TypeRegistrar() {
    // A losing duplicate must not remove the winner's entry.
    TypeRegistry::instance().unregisterType(mType.getName(), &mType);
}

} // namespace core
