#pragma once
// An image a frame buffer renders into: a device-side buffer of one pixel
// format (colour, depth or depth-stencil) and fixed extents.

#include "object/Object.h"

#include <cstdint>

namespace norvo::renderer {

class RenderBuffer : public core::Object {
public:
    static const ::core::Type sType;
    const ::core::Type& getType() const override { return sType; }

    ~RenderBuffer() override;

    std::uint32_t getWidth() const { return mWidth; }
    std::uint32_t getHeight() const { return mHeight; }
    // One of the texture module's BF_* pixel formats.
    std::int32_t getFormat() const { return mFormat; }

protected:
    RenderBuffer(std::int32_t format, std::uint32_t width, std::uint32_t height)
        : mWidth(width), mHeight(height), mFormat(format) {}

private:
    std::uint32_t mWidth;
    std::uint32_t mHeight;
    std::int32_t mFormat;
};

} // namespace norvo::renderer
