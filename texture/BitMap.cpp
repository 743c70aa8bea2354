/*
 * Owns the pixel buffer of one bitmap and keeps a process-wide total of the bytes such buffers
 * hold. The constructor, setData and releaseData all change the buffer through holdData, which
 * adjusts the total in the same step, and the destructor goes through releaseData. Relaxed atomics
 * keep the total exact across threads but order nothing else; a bitmap's own fields have no
 * locking.
 */
#include "texture/BitMap.h"

#include "object/ObjectFactory.h"
#include "texture/PixelFormat.h"
#include "texture/TextureException.h"

#include <atomic>
#include <cstring>

namespace norvo::texture {

NORVO_DEFINE_TYPE(BitMap, "BitMap", &core::Object::sType)
NORVO_REGISTER_FACTORY(BitMap)

namespace {
// Kept as bitmaps gain and lose pixels, so that asking costs nothing
// however many textures are loaded.
std::atomic<std::uint64_t> sLiveBytes{0};
} // namespace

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
    const std::uint32_t size = dataSizeFor(format, width, height);
    // Zero-filled: whoever fills the bitmap may leave pixels out, and stale
    // heap bytes must never reach the card.
    holdData(size > 0 ? std::make_unique<std::uint8_t[]>(size) : nullptr, size);
}

BitMap::~BitMap() {
    releaseData();
}

std::uint64_t BitMap::liveBytes() {
    return sLiveBytes.load(std::memory_order_relaxed);
}

void BitMap::releaseData() {
    holdData(nullptr, mDataSize);
}

void BitMap::holdData(std::unique_ptr<std::uint8_t[]> data, std::uint32_t size) {
    // Subtracted while mDataSize still describes the old buffer. The test is on the pointer
    // because releaseData leaves mDataSize set, and going by size would subtract the same bytes
    // twice.
    if (mData) {
        sLiveBytes.fetch_sub(mDataSize, std::memory_order_relaxed);
    }
    if (data) {
        sLiveBytes.fetch_add(size, std::memory_order_relaxed);
    }
    mData = std::move(data);
    mDataSize = size;
}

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
        // With null bytes the new buffer stays zero-filled.
        if (bytes != nullptr) {
            std::memcpy(data.get(), bytes, size);
        }
    }
    // The copy is complete before the old buffer is freed, so bytes may point into the present
    // pixels.
    holdData(std::move(data), size);
}

} // namespace norvo::texture
