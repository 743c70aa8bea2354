/*
 * Turns fields into bytes and back on top of the virtual read(), write(), tell() and seek() that a
 * concrete stream supplies. Integers subject to mSwapBytes are written through writeSwapped, and
 * arrays of them are read through readSwapped; string lengths and counts use the int32 encoding
 * and so follow the same byte order. Bulk reads copy from memory where they can and otherwise use
 * read(). A counted list reserves four bytes, lets its elements be written, then patches the count
 * through the bookmark stack.
 */
#include "object/Stream.h"

#include "core/Exception.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

namespace norvo::stream {

// Fields are written in memory order and reversed only on request, so the
// bytes of a stream equal those of the little-endian machines it comes from.
static_assert(std::endian::native == std::endian::little, "the object stream assumes a little-endian host");

namespace {

constexpr char kPlaceholder[4] = {0, 0, 0, 0};

// T must be a 2- or 4-byte integer, since the branch below treats every size other than 4 as
// 16-bit. The caller's array is never modified; reversed values exist only in the local chunk.
template <typename T>
bool writeSwapped(Stream& stream, const T* values, std::size_t count, bool swap) {
    if (!swap) {
        return stream.write(values, sizeof(T), count) == sizeof(T) * count;
    }
    // Reversed in chunks so a large array needs no copy of its own size.
    constexpr std::size_t kChunk = 1024;
    T chunk[kChunk];
    for (std::size_t done = 0; done < count;) {
        // 2500 values go out as 1024, 1024 and 452.
        const std::size_t n = std::min(kChunk, count - done);
        for (std::size_t i = 0; i < n; ++i) {
            if constexpr (sizeof(T) == 4) {
                chunk[i] = static_cast<T>(__builtin_bswap32(static_cast<std::uint32_t>(values[done + i])));
            } else {
                chunk[i] = static_cast<T>(__builtin_bswap16(static_cast<std::uint16_t>(values[done + i])));
            }
        }
        if (stream.write(chunk, sizeof(T), n) != sizeof(T) * n) {
            return false;
        }
        done += n;
    }
    return true;
}

template <typename T, typename Read>
bool readVector(Stream& stream, std::vector<T>& values, std::int64_t count, Read read) {
    if (!stream.canDeliver(count, sizeof(T))) {
        return false;
    }
    // Reuses the vector's storage, so reading into an existing object of
    // the same size moves each byte once.
    values.resize(static_cast<std::size_t>(count));
    return read(values.data(), values.size());
}

} // namespace

Stream::~Stream() = default;

// Dividing the bytes left rounds down: with 10 left and 4-byte elements the limit is 2, so a
// request for 3 goes to read(). mMemoryPosition must not exceed mMemorySize, or the unsigned
// subtraction wraps to a huge remainder.
bool Stream::readElements(void* out, std::size_t elementSize, std::size_t count) {
    // elementSize is 1, 2 or 4 here, so the product cannot overflow for a
    // count the memory could hold; larger counts go to read(), which checks.
    if (mInMemory && count <= (mMemorySize - mMemoryPosition) / elementSize) {
        const std::size_t bytes = elementSize * count;
        if (bytes > 0) {
            std::memcpy(out, mMemory + mMemoryPosition, bytes);
            mMemoryPosition += bytes;
        }
        return true;
    }
    return read(out, elementSize, count) == elementSize * count;
}

template <typename T>
bool Stream::readSwapped(T* values, std::size_t count) {
    const bool moved = count == 1 ? readFixed<sizeof(T)>(values, sizeof(T)) : readElements(values, sizeof(T), count);
    if (!moved) {
        return false;
    }
    // Values are reversed in place and only after a complete read, so a short read leaves what
    // arrived in stream order. The bytes 00 00 00 01 load as 0x01000000 and become 1.
    if (mSwapBytes) {
        for (std::size_t i = 0; i < count; ++i) {
            if constexpr (sizeof(T) == 4) {
                values[i] = static_cast<T>(__builtin_bswap32(static_cast<std::uint32_t>(values[i])));
            } else {
                values[i] = static_cast<T>(__builtin_bswap16(static_cast<std::uint16_t>(values[i])));
            }
        }
    }
    return true;
}

bool Stream::writeInt32(std::int32_t value) {
    return writeSwapped(*this, &value, 1, mSwapBytes);
}

bool Stream::writeInt16(std::int16_t value) {
    return writeSwapped(*this, &value, 1, mSwapBytes);
}

bool Stream::writeByte(std::uint8_t value) {
    return write(&value, 1, 1) == 1;
}

bool Stream::writeBool(bool value) {
    return writeByte(value ? 1 : 0);
}

bool Stream::writeRaw4(const void* bytes) {
    return write(bytes, 1, 4) == 4;
}

bool Stream::writeFloat(float value) {
    return write(&value, 4, 1) == 4;
}

bool Stream::writeFloats(const float* values, std::size_t count) {
    return write(values, 4, count) == 4 * count;
}

bool Stream::readFloats(float* values, std::size_t count) {
    return readElements(values, 4, count);
}

bool Stream::writeSUID(std::int32_t suid) {
    return write(&suid, 4, 1) == 4;
}

bool Stream::writeString(const char* text) {
    return writeString(text == nullptr ? std::string_view() : std::string_view(text));
}

bool Stream::writeString(std::string_view text) {
    // The length travels as a signed int32; a larger size could turn negative in the cast, which
    // readString refuses.
    if (text.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        return false;
    }
    const auto length = static_cast<std::int32_t>(text.size());
    if (!writeInt32(length)) {
        return false;
    }
    return length == 0 || write(text.data(), 1, text.size()) == text.size();
}

bool Stream::readString(std::string& text) {
    std::int32_t length = 0;
    // A length that is read and then refused stays consumed, leaving the position four bytes
    // further on.
    if (!readInt32(length) || !canDeliver(length, 1)) {
        return false;
    }
    text.resize(static_cast<std::size_t>(length), ' ');
    return length == 0 || readElements(text.data(), 1, text.size());
}

bool Stream::writeInt32Array(const std::int32_t* values, std::size_t count) {
    return writeSwapped(*this, values, count, mSwapBytes);
}

bool Stream::readInt32Array(std::int32_t* values, std::size_t count) {
    return readSwapped(values, count);
}

bool Stream::writeInt16Array(const std::int16_t* values, std::size_t count) {
    return writeSwapped(*this, values, count, mSwapBytes);
}

bool Stream::readInt16Array(std::int16_t* values, std::size_t count) {
    return readSwapped(values, count);
}

bool Stream::readInt32Array(std::vector<std::int32_t>& values, std::int64_t count) {
    return readVector(*this, values, count,
                      [this](std::int32_t* data, std::size_t n) { return readInt32Array(data, n); });
}

bool Stream::readInt16Array(std::vector<std::int16_t>& values, std::int64_t count) {
    return readVector(*this, values, count,
                      [this](std::int16_t* data, std::size_t n) { return readInt16Array(data, n); });
}

bool Stream::readFloats(std::vector<float>& values, std::int64_t count) {
    return readVector(*this, values, count, [this](float* data, std::size_t n) { return readFloats(data, n); });
}

bool Stream::readCount(std::int32_t& count, std::size_t minElementSize) {
    // Read into a local so that count keeps its old value on failure. With 8 bytes left after the
    // count and a minimum of 4, a count of 2 passes and 3 is refused.
    std::int32_t value = 0;
    if (!readInt32(value) || !canDeliver(value, minElementSize)) {
        return false;
    }
    count = value;
    return true;
}

void Stream::pushBookmark() {
    mBookmarks.push_back(tell());
}

void Stream::rewind() {
    if (mBookmarks.empty()) {
        throw ::core::IllegalStateException("Cannot rewind. No bookmarks defined yet.");
    }
    const std::int64_t position = mBookmarks.back();
    mBookmarks.pop_back();
    seek(position, ORIGIN_START);
}

// Members initialise in the order the class declares them, so tell() runs before the placeholder
// is written. Declaring mPlaceholderWritten ahead of mPosition would record a position four bytes
// too late, and finish() would overwrite the first element.
CountedList::CountedList(Stream& stream)
    : mStream(stream), mPosition(stream.tell()), mPlaceholderWritten(stream.write(kPlaceholder, 4, 1) == 4) {}

bool CountedList::finish(std::int32_t count) {
    if (!mPlaceholderWritten) {
        return false;
    }
    if (count == 0) {
        return true;
    }
    // A placeholder at 100 followed by three 8-byte elements puts the bookmark at 128; the 3 is
    // written at 100 and rewind() seeks back to 128. rewind() also runs after a failed seek or
    // write, which keeps the bookmark stack balanced.
    mStream.pushBookmark();
    const bool ok = mStream.seek(mPosition, Stream::ORIGIN_START) && mStream.writeInt32(count);
    mStream.rewind();
    return ok;
}

bool Stream::seekTarget(std::int64_t position, std::int32_t origin, std::int64_t current, std::int64_t size,
                        std::int64_t& target) {
    std::int64_t base = 0;
    switch (origin) {
    case ORIGIN_START:
        base = 0;
        break;
    case ORIGIN_CURRENT:
        base = current;
        break;
    case ORIGIN_END:
        base = size;
        break;
    default:
        return false;
    }
    // Relies on base lying in [0, size]. With size 100 and current 30, offsets from -30 to 70 give
    // targets 0 to 100, while -31 and 71 are refused.
    if (position < -base || position > size - base) {
        return false;
    }
    target = base + position;
    return true;
}

} // namespace norvo::stream
