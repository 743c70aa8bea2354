#pragma once
// The process-wide list of factories of empty instances, one per class that
// can be created by its stream type name. Filled by registrars at start-up.

#include "core/CriticalSection.h"
#include "core/Type.h"

#include <functional>
#include <utility>
#include <vector>

namespace norvo::core {

class Object;

// Makes a new, uncounted instance, or none.
using ObjectFactory = std::function<Object*()>;

class ObjectFactoryRegistry {
public:
    // Built on first use, so registrars in any static initialiser may call it.
    static ObjectFactoryRegistry& instance();

    void add(const ::core::Type& type, ObjectFactory factory);
    // In registration order.
    std::vector<std::pair<const ::core::Type*, ObjectFactory>> entries() const;

private:
    mutable ::core::CriticalSection mLock;
    std::vector<std::pair<const ::core::Type*, ObjectFactory>> mEntries;
};

// Registers `new T()` under T::sType for the whole run.
template <typename T>
class ObjectFactoryRegistrar {
public:
    ObjectFactoryRegistrar() {
        ObjectFactoryRegistry::instance().add(T::sType, [] { return static_cast<Object*>(new T()); });
    }
};

} // namespace norvo::core

// In the class's source file: makes the class creatable by its type name.
#define NORVO_REGISTER_FACTORY(Class)                                                    \
    namespace {                                                                          \
    const ::norvo::core::ObjectFactoryRegistrar<Class> NORVO_TYPE_CONCAT(sFactory_, __LINE__); \
    }
