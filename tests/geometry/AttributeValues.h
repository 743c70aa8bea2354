#pragma once
// Fills a vertex attribute with tightly packed values: the length follows
// from the number of values, the stride from the components.

#include "geometry/VertexAttribute.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace norvo::testing {

template <typename T>
void setValues(geometry::VertexAttribute& attribute, std::int32_t components,
               geometry::VertexAttribute::Format format, const std::vector<T>& values) {
    const auto length = static_cast<std::int32_t>(values.size()) / components;
    attribute.setLayout(length, components, static_cast<std::int32_t>(sizeof(T)) * components, format);
    std::uint8_t* host = attribute.getHostData();
    // An empty layout has no host data; -O2 proves the null path otherwise.
    if (host == nullptr) {
        throw std::logic_error("setValues: the attribute has no host data");
    }
    std::memcpy(host, values.data(), values.size() * sizeof(T));
}

} // namespace norvo::testing
