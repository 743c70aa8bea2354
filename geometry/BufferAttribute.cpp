/*
 * Keeps the layout of one vertex attribute apart from its host bytes, so copying a layout leaves
 * the bytes alone. The bytes come from one source at a time: watchHostData and copyHostData both
 * start with forgetHostData, and getHostData picks the source by mOwnsCopy.
 */
#include "geometry/BufferAttribute.h"

#include <cstring>

namespace norvo::renderer {

BufferAttribute::BufferAttribute(geometry::AttributeMapping mapping)
    : mMapping(mapping), mMask(geometry::attributeMask(mapping)) {}

BufferAttribute::~BufferAttribute() = default;

std::uint64_t BufferAttribute::getByteSize() const {
    // Negative values would become huge once cast to unsigned, so they count as no bytes.
    if (mLength <= 0 || mStride <= 0) {
        return 0;
    }
    return static_cast<std::uint64_t>(mLength) * static_cast<std::uint64_t>(mStride);
}

void BufferAttribute::copyLayout(const geometry::VertexAttribute& source) {
    mLength = source.getLength();
    mComponents = source.getComponents();
    mStride = source.getStride();
    mFormat = source.getFormat();
    mUsage = source.getUsage();
    mStorageMask = source.getStorageMask();
}

void BufferAttribute::copyLayout(const BufferAttribute& source) {
    mLength = source.mLength;
    mComponents = source.mComponents;
    mStride = source.mStride;
    mFormat = source.mFormat;
    mUsage = source.mUsage;
    mStorageMask = source.mStorageMask;
}

std::uint8_t* BufferAttribute::getHostData() const {
    // An empty private copy gives null and does not fall back to watched bytes.
    if (mOwnsCopy) {
        return mCopy.empty() ? nullptr : const_cast<std::uint8_t*>(mCopy.data());
    }
    return (mWatched != nullptr && !mWatch.expired()) ? mWatched : nullptr;
}

std::size_t BufferAttribute::getHostDataSize() const {
    if (mOwnsCopy) {
        return mCopy.size();
    }
    // Asking getHostData first makes the size 0 once the watch has expired, although mWatchedSize
    // still holds the old number.
    return getHostData() != nullptr ? mWatchedSize : 0;
}

void BufferAttribute::watchHostData(geometry::VertexAttribute& source) {
    forgetHostData();
    mWatched = source.getHostData();
    if (mWatched != nullptr) {
        mWatchedSize = source.getHostDataSize();
        mWatch = source.watchHostData();
    }
}

void BufferAttribute::copyHostData(const std::uint8_t* bytes, std::size_t size) {
    // This frees the old copy first, so bytes must not point into it.
    forgetHostData();
    mOwnsCopy = true;
    if (bytes != nullptr && size > 0) {
        mCopy.assign(bytes, bytes + size);
    }
}

void BufferAttribute::forgetHostData() {
    mOwnsCopy = false;
    // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
    std::vector<std::uint8_t>().swap(mCopy);
    mWatched = nullptr;
    mWatchedSize = 0;
    mWatch.reset();
}

std::uint32_t BufferAttribute::elementSize(Format format) {
    switch (format) {
    case geometry::VertexAttribute::FORMAT_FLOAT32:
    case geometry::VertexAttribute::FORMAT_INT32:
    case geometry::VertexAttribute::FORMAT_UINT32:
        return 4;
    case geometry::VertexAttribute::FORMAT_INT16:
    case geometry::VertexAttribute::FORMAT_UINT16:
        return 2;
    case geometry::VertexAttribute::FORMAT_UINT8:
        return 1;
    }
    return 0;
}

bool BufferAttribute::isDrawableLayout(std::int32_t length, std::int32_t components, std::int32_t stride,
                                       Format format) {
    const std::uint32_t size = elementSize(format);
    if (size == 0 || components < 1 || components > 4 || length < 0) {
        return false;
    }
    // Stride 0 would make OpenGL read the values tightly packed, which the
    // host bytes (length x stride) do not hold.
    if (stride < static_cast<std::int32_t>(size) * components) {
        return false;
    }
    // With stride 16, a length of 134217727 gives 2147483632 bytes and fits; one more gives
    // 2147483648 and is refused.
    return static_cast<std::uint64_t>(length) * static_cast<std::uint64_t>(stride) <= kMaxBufferBytes;
}

} // namespace norvo::renderer
