#pragma once
// A scene the real-OpenGL tests can read pixel by pixel: a projection of one
// world unit per pixel and a 32-unit square at the origin facing +z.

#include "core/SmartPtr.h"
#include "geometry/AttributeValues.h"
#include "geometry/MeshData.h"
#include "renderer/Transform.h"

#include <cstdint>
#include <vector>

namespace norvo::testing {

// One world unit per pixel of a size x size target, the origin at the
// centre of pixel (size / 2, size / 2), depth from z = 1000 (near) to
// z = -1000.
inline renderer::Transform pixelProjection(std::uint32_t size) {
    renderer::Transform projection;
    projection.mMatrix[0][0] = 2.0f / static_cast<float>(size);
    projection.mMatrix[1][1] = 2.0f / static_cast<float>(size);
    projection.mMatrix[2][2] = -1.0f / 1000.0f;
    projection.mMatrix[3][0] = 1.0f / static_cast<float>(size);
    projection.mMatrix[3][1] = 1.0f / static_cast<float>(size);
    return projection;
}

template <typename T>
void setStoredValues(geometry::VertexAttribute& attribute, std::int32_t components,
                     geometry::VertexAttribute::Format format, const std::vector<T>& values, std::uint32_t storage) {
    setValues(attribute, components, format, values);
    attribute.setStorageMask(storage);
}

// A square from (-16, -16) to (16, 16) in the xy plane, facing +z, with
// normals and, when asked, texture coordinates (0, 0) to (1, 1); its
// attributes stored as storage says (buffer objects, host memory, both).
inline ::core::SmartPtr<geometry::MeshData> squareData(std::uint32_t storage, bool textureCoordinates) {
    using geometry::VertexAttribute;
    ::core::SmartPtr<geometry::MeshData> data(new geometry::MeshData);
    setStoredValues<float>(data->getAttribute(geometry::POSITION), 3, VertexAttribute::FORMAT_FLOAT32,
                           {-16, -16, 0, 16, -16, 0, 16, 16, 0, -16, 16, 0}, storage);
    setStoredValues<float>(data->getAttribute(geometry::NORMAL), 3, VertexAttribute::FORMAT_FLOAT32,
                           {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}, storage);
    std::uint32_t mask = (1u << geometry::POSITION) | (1u << geometry::NORMAL) | (1u << geometry::INDEX);
    if (textureCoordinates) {
        setStoredValues<float>(data->getAttribute(geometry::TEXCOORD0), 2, VertexAttribute::FORMAT_FLOAT32,
                               {0, 0, 1, 0, 1, 1, 0, 1}, storage);
        mask |= 1u << geometry::TEXCOORD0;
    }
    setStoredValues<std::uint16_t>(data->getAttribute(geometry::INDEX), 1, VertexAttribute::FORMAT_UINT16,
                                   {0, 1, 2, 0, 2, 3}, storage);
    data->setMask(mask);
    return data;
}

} // namespace norvo::testing
