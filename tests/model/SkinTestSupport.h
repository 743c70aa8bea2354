#pragma once
// Pieces the skin tests share: a vertex buffer whose attributes a test fills
// and which records what it was told changed, and float arrays by bytes.

#include "geometry/VertexBuffer.h"
#include "geometry/VertexAttribute.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace norvo::test {

class TestVertexBuffer : public renderer::VertexBuffer {
public:
    // A float attribute of `components` floats every `stride` bytes holding
    // the values given (length = values / components).
    renderer::BufferAttribute& addFloats(geometry::AttributeMapping mapping, const std::vector<float>& values,
                                         std::int32_t components, std::int32_t stride) {
        geometry::VertexAttribute layout(mapping);
        const auto length = static_cast<std::int32_t>(values.size()) / components;
        layout.setLayout(length, components, stride, geometry::VertexAttribute::FORMAT_FLOAT32);
        // A layout whose components are wider than its stride keeps what fits.
        const std::size_t bytes = std::min<std::size_t>(sizeof(float) * static_cast<std::size_t>(components),
                                                        static_cast<std::size_t>(stride));
        for (std::int32_t v = 0; v < length; ++v) {
            std::memcpy(layout.getHostData() + v * stride, values.data() + v * components, bytes);
        }
        auto* attribute = new renderer::BufferAttribute(mapping);
        attribute->copyLayout(layout);
        attribute->copyHostData(layout.getHostData(), layout.getHostDataSize());
        setAttribute(mapping, attribute);
        return *attribute;
    }

    // Holds another buffer's attribute, as a derived buffer shares one.
    void share(geometry::AttributeMapping mapping, renderer::BufferAttribute* attribute) {
        setAttribute(mapping, attribute);
    }

    void uploadAttribute(geometry::AttributeMapping mapping, const renderer::BufferAttribute& source) override {
        mUploads.push_back(mapping);
        EXPECT_EQ(&source, getAttribute(mapping));
    }

    // The floats of an attribute, `components` per element.
    std::vector<float> floats(geometry::AttributeMapping mapping) const {
        const renderer::BufferAttribute* attribute = getAttribute(mapping);
        std::vector<float> values;
        for (std::int32_t v = 0; v < attribute->getLength(); ++v) {
            for (std::int32_t c = 0; c < attribute->getComponents() && (c + 1) * 4 <= attribute->getStride(); ++c) {
                float value = 0.0f;
                std::memcpy(&value, attribute->getHostData() + v * attribute->getStride() + c * 4, 4);
                values.push_back(value);
            }
        }
        return values;
    }

    std::vector<std::int32_t> mUploads;
};

} // namespace norvo::test
