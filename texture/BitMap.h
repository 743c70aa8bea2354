#pragma once
// One block of pixels in one BF_* format: one mip level of one surface.
// Only the Object part reaches an object stream; pixels never do.

#include "object/Object.h"

#include <cstdint>
#include <memory>

namespace norvo::texture {

class BitMap : public core::Object {
public:
    static const ::core::Type sType;
    const ::core::Type& getType() const override { return sType; }

    // Allocates bytesPerPixel x width x height bytes, zero-filled, for the
    // formats with storable pixels; nothing for BF_NONE, the compressed
    // formats or a non-positive extent. A size above 4 GiB - 1 throws
    // TextureException.
    BitMap(std::int32_t format, std::int32_t width, std::int32_t height);
    // The bytes a bitmap of that format and extents holds; throws
    // TextureException above 4 GiB - 1.
    static std::uint32_t dataSizeFor(std::int32_t format, std::int32_t width, std::int32_t height);
    // An empty BF_NONE bitmap (what the object stream creates).
    BitMap() : BitMap(0, 0, 0) {}
    ~BitMap() override;

    std::int32_t getFormat() const { return mFormat; }
    std::int32_t getWidth() const { return mWidth; }
    std::int32_t getHeight() const { return mHeight; }
    // The byte size of the pixels, kept after releaseData.
    std::uint32_t getDataSize() const { return mDataSize; }
    // Null when nothing is allocated or after releaseData.
    std::uint8_t* getData() { return mData.get(); }
    const std::uint8_t* getData() const { return mData.get(); }

    // Width x bytes per pixel (64-bit; 0 for a non-positive width).
    std::int64_t rowSize() const;

    // Replaces the pixels with a copy of size bytes (compressed data that a
    // loader supplies, for example); mDataSize becomes size.
    void setData(const void* bytes, std::uint32_t size);
    // Frees the pixels; format, extents and mDataSize stay.
    void releaseData();

    // The pixel bytes every bitmap of the process holds at this moment: what
    // decoded images waiting for their upload take from the texture budget.
    static std::uint64_t liveBytes();

private:
    // Replaces the pixels, keeping the process's count of live bytes.
    void holdData(std::unique_ptr<std::uint8_t[]> data, std::uint32_t size);

    std::int32_t mFormat;
    std::int32_t mWidth;
    std::int32_t mHeight;
    std::uint32_t mDataSize = 0;
    std::unique_ptr<std::uint8_t[]> mData;
};

} // namespace norvo::texture
