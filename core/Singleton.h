#pragma once
// Process-wide instances. counted = 1 keeps the instance in a SmartPtr (one
// reference); counted = 0 in a plain pointer. explicitCreation = 1 leaves the
// creation to a factory that installs the instance; 0 creates it on first use.
// The single-thread policy takes no lock: callers must not race.

#include "core/Exception.h"
#include "core/SmartPtr.h"

namespace core {

struct Singleton_Singlethread_Policy {};

template <typename T, int counted, typename Policy>
class Singleton_Base;

template <typename T, typename Policy>
class Singleton_Base<T, 1, Policy> {
public:
    static T* peekInstance() { return sInstance.get(); }
    static void installInstance(T* instance) { sInstance = instance; }

    // Refuses while anyone but the singleton still holds the instance.
    static void deleteSingleton() {
        T* instance = sInstance.get();
        if (instance != nullptr && instance->getRefCount() > 1) {
            throw Exception("Singleton::deleteSingleton. Other references to obj still alive");
        }
        sInstance = nullptr;
    }

private:
    static inline SmartPtr<T> sInstance;
};

template <typename T, typename Policy>
class Singleton_Base<T, 0, Policy> {
public:
    static T* peekInstance() { return sInstance; }
    static void installInstance(T* instance) { sInstance = instance; }

private:
    static inline T* sInstance = nullptr;
};

template <typename T, typename Policy, int counted, int explicitCreation>
class Singleton_Middle : public Singleton_Base<T, counted, Policy> {
public:
    static T* getInstance() { return Singleton_Base<T, counted, Policy>::peekInstance(); }
};

template <typename T, typename Policy, int counted>
class Singleton_Middle<T, Policy, counted, 0> : public Singleton_Base<T, counted, Policy> {
public:
    static T* getInstance() {
        using Base = Singleton_Base<T, counted, Policy>;
        if (Base::peekInstance() == nullptr) {
            Base::installInstance(new T());
        }
        return Base::peekInstance();
    }
};

template <typename T, int counted, int explicitCreation, typename Policy = Singleton_Singlethread_Policy>
class Singleton : public Singleton_Middle<T, Policy, counted, explicitCreation> {};

} // namespace core
