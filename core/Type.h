#pragma once
// Runtime type descriptors and the process-wide registry of them by name.

#include "core/CriticalSection.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>

namespace core {

class Type {
public:
    static constexpr std::uint8_t kMaxParents = 4;

    constexpr Type(const char* name, std::initializer_list<const Type*> parents = {})
        : mName(name), mNameLength(name != nullptr ? std::char_traits<char>::length(name) : 0), mParentCount(0),
          mParents{} {
        for (const Type* parent : parents) {
            if (mParentCount < kMaxParents) {
                mParents[mParentCount++] = parent;
            }
        }
    }
    Type(const Type&) = delete;
    Type& operator=(const Type&) = delete;
    virtual ~Type() = default;

    // True for this very type and for every type it derives from.
    bool isA(const Type& other) const;
    const char* getName() const { return mName; }
    // strlen(getName()), known from the start: readers compare names from
    // streams with it on every record.
    std::size_t getNameLength() const { return mNameLength; }

private:
    const char* mName;
    std::size_t mNameLength;
    std::uint8_t mParentCount;
    const Type* mParents[kMaxParents];
};

class TypeRegistry {
public:
    // Built on first use, so registrars in any static initialiser may call it.
    static TypeRegistry& instance();

    // The first registration of a name wins; a missing name or type is ignored.
    void registerType(const char* name, const Type* type);
    // Removes the name; when a type is given, only if the name maps to it.
    void unregisterType(const char* name, const Type* type = nullptr);
    const Type* lookup(const char* name) const;

private:
    mutable CriticalSection mLock;
    std::map<std::string, const Type*> mTypes;
};

// Registers a type for as long as the registrar lives (a static of the
// class's source file, so from start-up to process exit).
class TypeRegistrar {
public:
    explicit TypeRegistrar(const Type& type);
    ~TypeRegistrar();
    TypeRegistrar(const TypeRegistrar&) = delete;
    TypeRegistrar& operator=(const TypeRegistrar&) = delete;

private:
    const Type& mType;
};

} // namespace core

#define NORVO_TYPE_CONCAT_(a, b) a##b
#define NORVO_TYPE_CONCAT(a, b) NORVO_TYPE_CONCAT_(a, b)

// Defines Class::sType (declared in the class as `static const core::Type sType;`)
// and registers it by name. Parents are given as `&Parent::sType`.
#define NORVO_DEFINE_TYPE(Class, name, ...)                                         \
    constinit const ::core::Type Class::sType{name, {__VA_ARGS__}};                  \
    namespace {                                                                      \
    const ::core::TypeRegistrar NORVO_TYPE_CONCAT(sTypeRegistrar_, __LINE__){Class::sType}; \
    }
