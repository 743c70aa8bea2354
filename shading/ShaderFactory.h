#pragma once
// Where the shader manager finds shaders beyond the built-in ones: loaders
// that scan a place for items, and factories that take scanned items and
// create shaders by name. The engine itself registers none.

#include "core/SmartPtr.h"
#include "object/Object.h"

#include <cstdint>
#include <string>
#include <vector>

namespace norvo::renderer {

class Shader;

// One thing a loader found (a program text, a description): its meaning is
// between the loader and the factories.
using ShaderSourceItem = ::core::SmartPtr<core::Object>;

class ShaderLoader {
public:
    virtual ~ShaderLoader() = default;
    // Appends what it finds; may throw core::UnsupportedOperationException.
    virtual void scan(const std::string& name, const std::string& path, std::vector<ShaderSourceItem>& items) = 0;
};

// A place to scan. The manager deletes the loader when owned is set.
struct ShaderSource {
    ShaderLoader* mLoader = nullptr;
    std::string mName;
    std::string mPath;
    bool mOwned = false;
};

class ShaderFactory {
public:
    virtual ~ShaderFactory() = default;
    // A new shader of that name, or null. May throw ShaderException (counts
    // as null) or another core::Exception (logged, the next factory is asked).
    virtual ::core::SmartPtr<Shader> create(const char* name) = 0;
    // How many shaders the factory takes from the item; 0: not taken.
    virtual std::uint32_t accept(const ShaderSourceItem& item) = 0;
};

} // namespace norvo::renderer
