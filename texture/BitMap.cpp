#include "texture/BitMap.h"

#include "object/ObjectFactory.h"
#include "texture/PixelFormat.h"
#include "texture/TextureException.h"

#include <cstring>

namespace norvo::texture {

NORVO_DEFINE_TYPE(BitMap, "BitMap", &core::Object::sType)
NORVO_REGISTER_FACTORY(BitMap)

std::uint32_t BitMap::dataSizeFor(std::int32_t format, std::int32_t width, std::int32_t height) {
    const std::uint64_t size = storageSize(format, width, height);
    if (size > UINT32_MAX) {
        throw TextureException("Bitmap of %dx%d pixels in %s needs %llu bytes, more than a bitmap can hold", width,
                               height, formatName(format), static_cast<unsigned long long>(size));
    }
    return static_cast<std::uint32_t>(size);
}

BitMap::BitMap(std::int32_t format, std::int32_t width, std::int32_t height)
    : mFormat(format), mWidth(width), mHeight(height) {
    mDataSize = dataSizeFor(format, width, height);
    if (mDataSize > 0) {
        // Zero-filled: whoever fills the bitmap may leave pixels out, and
        // stale heap bytes must never reach the card.
        mData = std::make_unique<std::uint8_t[]>(mDataSize);
    }
}

BitMap::~BitMap() = default;

std::int64_t BitMap::rowSize() const {
    if (mWidth <= 0) {
        return 0;
    }
    return static_cast<std::int64_t>(mWidth) * bytesPerPixel(mFormat);
}

void BitMap::setData(const void* bytes, std::uint32_t size) {
    std::unique_ptr<std::uint8_t[]> data;
    if (size > 0) {
        data = std::make_unique<std::uint8_t[]>(size);
        if (bytes != nullptr) {
            std::memcpy(data.get(), bytes, size);
        }
    }
    mData = std::move(data);
    mDataSize = size;
}

} // namespace norvo::texture
