#pragma once
// The global shader parameter of a meaning as the class a test expects.

#include "renderer/ShaderParameter.h"

#include <cstdint>
#include <stdexcept>
#include <string>

namespace norvo::testing {

// A missing entry, or one of another class, fails the test that asks.
template <typename T>
T& globalEntry(std::int32_t meaning) {
    T* entry = renderer::GlobalParameters::instance().getAs<T>(meaning);
    if (entry == nullptr) {
        throw std::runtime_error("no global shader parameter of that class for meaning " + std::to_string(meaning));
    }
    return *entry;
}

} // namespace norvo::testing
