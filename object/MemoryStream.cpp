/*
 * Serves a stream from memory: either a vector it owns and can grow, or a caller's block read in
 * place, told apart by a non-null mView. The Stream base holds the position and a pointer and size
 * for its direct field reads, so code here that changes the vector's storage or length must end
 * with showBytes. The position stays between 0 and the size, and the subtractions in read and
 * write rely on that.
 */
#include "object/MemoryStream.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace norvo::stream {

namespace {

// elementSize * count, or none when it does not fit.
bool byteCount(std::size_t elementSize, std::size_t count, std::size_t& bytes) {
    if (elementSize != 0 && count > std::numeric_limits<std::size_t>::max() / elementSize) {
        return false;
    }
    bytes = elementSize * count;
    return true;
}

} // namespace

MemoryStream::MemoryStream() {
    mInMemory = true;
    showBytes();
}

MemoryStream::MemoryStream(std::vector<std::uint8_t> bytes) : mBytes(std::move(bytes)) {
    mInMemory = true;
    showBytes();
}

MemoryStream::MemoryStream(const void* data, std::size_t size)
    : mBytes(static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + size) {
    mInMemory = true;
    showBytes();
}

MemoryStream::MemoryStream(View, const void* data, std::size_t size)
    : mView(static_cast<const std::uint8_t*>(data)), mViewSize(size) {
    if (mView == nullptr) {
        // An empty view still needs a non-null base to tell it from a buffer.
        static const std::uint8_t sEmpty = 0;
        mView = &sEmpty;
        mViewSize = 0;
    }
    mInMemory = true;
    showBytes();
}

MemoryStream::~MemoryStream() = default;

std::size_t MemoryStream::read(void* buffer, std::size_t elementSize, std::size_t count) {
    std::size_t wanted = 0;
    if (!byteCount(elementSize, count, wanted)) {
        return 0;
    }
    // A request beyond the end is cut to what is left, so the caller must compare the returned
    // byte count with what it asked for.
    const std::size_t bytes = std::min(wanted, size() - mMemoryPosition);
    if (bytes > 0) {
        std::memcpy(buffer, data() + mMemoryPosition, bytes);
        mMemoryPosition += bytes;
    }
    return bytes;
}

std::size_t MemoryStream::write(const void* buffer, std::size_t elementSize, std::size_t count) {
    std::size_t bytes = 0;
    // A view, an overflowing byte count and growth beyond the vector's limit each refuse the whole
    // write before any byte has changed.
    if (mView != nullptr || !byteCount(elementSize, count, bytes) || bytes > mBytes.max_size() - mMemoryPosition) {
        return 0;
    }
    if (bytes == 0) {
        return 0;
    }
    const auto* source = static_cast<const std::uint8_t*>(buffer);
    // Bytes up to the old end are replaced and the rest appended: with 10 bytes held and the
    // position at 8, writing 5 replaces 2 and adds 3, so size and position both become 13.
    const std::size_t overwrite = std::min(bytes, mBytes.size() - mMemoryPosition);
    if (overwrite > 0) {
        std::memcpy(mBytes.data() + mMemoryPosition, source, overwrite);
    }
    if (overwrite < bytes) {
        mBytes.insert(mBytes.end(), source + overwrite, source + bytes);
        // The insertion may have reallocated, which would leave the base reading through a stale
        // pointer.
        showBytes();
    }
    mMemoryPosition += bytes;
    return bytes;
}

bool MemoryStream::seek(std::int64_t position, std::int32_t origin) {
    std::int64_t target = 0;
    if (!seekTarget(position, origin, static_cast<std::int64_t>(mMemoryPosition),
                    static_cast<std::int64_t>(size()), target)) {
        return false;
    }
    mMemoryPosition = static_cast<std::size_t>(target);
    return true;
}

void MemoryStream::reserve(std::size_t capacity) {
    if (mView == nullptr) {
        mBytes.reserve(capacity);
        showBytes();
    }
}

void MemoryStream::clear() {
    if (mView == nullptr) {
        mBytes.clear();
        // A position left beyond the emptied vector would make size() - mMemoryPosition wrap round
        // to a huge count.
        mMemoryPosition = 0;
        showBytes();
    }
}

} // namespace norvo::stream
