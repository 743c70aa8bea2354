#pragma once
// Fills a vertex attribute with tightly packed values: the length follows
// from the number of values, the stride from the components.

#include "geometry/VertexAttribute.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace norvo::testing {

template <typename T>
void setValues(geometry::VertexAttribute& attribute, std::int32_t components,
               geometry::VertexAttribute::Format format, const std::vector<T>& values) {
    const auto length = static_cast<std::int32_t>(values.size()) / components;
    attribute.setLayout(length, components, static_cast<std::int32_t>(sizeof(T)) * components, format);
    std::memcpy(attribute.getHostData(), values.data(), values.size() * sizeof(T));
}

} // namespace norvo::testing
