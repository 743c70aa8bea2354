#pragma once
// The byte stream under every object stream, with the field encodings all
// serializers share and the bookmark stack used to patch counts.

#include "core/IRefCount.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace norvo::stream {

class Stream : public ::core::IRefCount {
public:
    // Seek origins; the object stream only ever seeks from the start.
    enum Origin : std::int32_t {
        ORIGIN_CURRENT = 0,
        ORIGIN_START = 1,
        ORIGIN_END = 2,
    };

    Stream() = default;
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
    ~Stream() override;

    // Both return the number of bytes actually moved; callers compare it
    // with elementSize * count.
    virtual std::size_t read(void* buffer, std::size_t elementSize, std::size_t count) = 0;
    virtual std::size_t write(const void* buffer, std::size_t elementSize, std::size_t count) = 0;
    virtual std::int64_t tell() const = 0;
    // False, with the position unchanged, for a target outside the stream.
    virtual bool seek(std::int64_t position, std::int32_t origin) = 0;
    // How many bytes reads from the current position can still deliver.
    virtual std::int64_t available() const = 0;

    // Set for a stream written on a machine of the other byte order: every
    // multi-byte integer is reversed on write and on read. Tags, SUIDs, raw
    // fields and floats never are.
    bool mSwapBytes = false;

    // Field encodings; each returns whether the whole field was moved.
    bool writeInt32(std::int32_t value);
    bool readInt32(std::int32_t& value);
    bool writeInt16(std::int16_t value);
    bool readInt16(std::int16_t& value);
    bool writeByte(std::uint8_t value);
    bool readByte(std::uint8_t& value);
    // One byte, 0 or 1; any other byte reads as true.
    bool writeBool(bool value);
    bool readBool(bool& value);
    // Four bytes in memory order (enumerations), element size 1, count 4.
    bool writeRaw4(const void* bytes);
    bool readRaw4(void* bytes);
    bool writeFloat(float value);
    bool readFloat(float& value);
    // n floats in memory order, in one call.
    bool writeFloats(const float* values, std::size_t count);
    bool readFloats(float* values, std::size_t count);
    bool writeSUID(std::int32_t suid);
    bool readSUID(std::int32_t& suid);
    // count bytes as they are (tags, names); true when all were moved.
    bool readRaw(void* bytes, std::size_t count) { return readElements(bytes, 1, count); }

    // int32 length, then the bytes without a terminator; null is length 0.
    bool writeString(const char* text);
    bool writeString(std::string_view text);
    // Refuses (false, text unchanged) a negative length or one the stream
    // cannot deliver, before anything is allocated.
    bool readString(std::string& text);

    bool writeInt32Array(const std::int32_t* values, std::size_t count);
    bool readInt32Array(std::int32_t* values, std::size_t count);
    bool writeInt16Array(const std::int16_t* values, std::size_t count);
    bool readInt16Array(std::int16_t* values, std::size_t count);
    // Into a vector resized to count, once the stream is known to hold count
    // values (false with the vector unchanged otherwise); after a short read
    // the values are unspecified.
    bool readInt32Array(std::vector<std::int32_t>& values, std::int64_t count);
    bool readInt16Array(std::vector<std::int16_t>& values, std::int64_t count);
    bool readFloats(std::vector<float>& values, std::int64_t count);

    // True when count elements of elementSize bytes can still be read.
    bool canDeliver(std::int64_t count, std::size_t elementSize) const;
    // Reads an int32 count and checks it like canDeliver, with the smallest
    // encoded size of one element; use it before allocating for a count.
    bool readCount(std::int32_t& count, std::size_t minElementSize);

    // Pushes the current position.
    void pushBookmark();
    // Pops the newest bookmark and seeks to it; an empty stack throws
    // IllegalStateException.
    void rewind();
    std::size_t getBookmarkCount() const { return mBookmarks.size(); }

protected:
    // A stream whose bytes lie in memory shows them here, so that the field
    // reads above copy straight from them rather than through one virtual
    // read() per field (a frame record has some sixty fields). Such a stream
    // keeps its position in mMemoryPosition, refreshes mMemory and
    // mMemorySize whenever its bytes move, and makes read(), tell() and
    // available() final, so both paths see the same bytes. A read the bytes
    // cannot satisfy in full still goes through read(), so a short read
    // behaves as it always did.
    const std::uint8_t* mMemory = nullptr;
    std::size_t mMemorySize = 0;
    std::size_t mMemoryPosition = 0;
    bool mInMemory = false;

    // The absolute target of a seek in a stream of the given size, or false
    // for an unknown origin or a target outside [0, size]. Written as a range
    // test on the offset so that no sum can overflow.
    static bool seekTarget(std::int64_t position, std::int32_t origin, std::int64_t current, std::int64_t size,
                           std::int64_t& target);

private:
    // N bytes into out: from memory when the stream has them there, else
    // through read(); true when all N were moved.
    template <std::size_t N>
    bool readFixed(void* out, std::size_t elementSize) {
        if (mInMemory && mMemorySize - mMemoryPosition >= N) {
            __builtin_memcpy(out, mMemory + mMemoryPosition, N);
            mMemoryPosition += N;
            return true;
        }
        return read(out, elementSize, N / elementSize) == N;
    }
    // count elements of elementSize bytes, as read() would move them.
    bool readElements(void* out, std::size_t elementSize, std::size_t count);
    // count values, reversed when the stream says so.
    template <typename T>
    bool readSwapped(T* values, std::size_t count);
    std::int64_t remaining() const {
        return mInMemory ? static_cast<std::int64_t>(mMemorySize - mMemoryPosition) : available();
    }

    std::vector<std::int64_t> mBookmarks;
};

// The field reads of every record, inline: a frame record has some sixty.

inline bool Stream::readInt32(std::int32_t& value) {
    if (!readFixed<4>(&value, 4)) {
        return false;
    }
    if (mSwapBytes) {
        value = static_cast<std::int32_t>(__builtin_bswap32(static_cast<std::uint32_t>(value)));
    }
    return true;
}

inline bool Stream::readInt16(std::int16_t& value) {
    if (!readFixed<2>(&value, 2)) {
        return false;
    }
    if (mSwapBytes) {
        value = static_cast<std::int16_t>(__builtin_bswap16(static_cast<std::uint16_t>(value)));
    }
    return true;
}

inline bool Stream::readByte(std::uint8_t& value) {
    return readFixed<1>(&value, 1);
}

inline bool Stream::readBool(bool& value) {
    // Through a byte: a stored 2 must not become an invalid bool.
    std::uint8_t byte = 0;
    if (!readByte(byte)) {
        return false;
    }
    value = byte != 0;
    return true;
}

inline bool Stream::readRaw4(void* bytes) {
    return readFixed<4>(bytes, 1);
}

inline bool Stream::readFloat(float& value) {
    return readFixed<4>(&value, 4);
}

inline bool Stream::readSUID(std::int32_t& suid) {
    return readFixed<4>(&suid, 4);
}

inline bool Stream::canDeliver(std::int64_t count, std::size_t elementSize) const {
    if (count < 0) {
        return false;
    }
    if (count == 0 || elementSize == 0) {
        return true;
    }
    const std::int64_t left = remaining();
    return left >= 0 && count <= left / static_cast<std::int64_t>(elementSize);
}

// Writes a count that is known only after its elements: a 0 placeholder
// now, the real count through a bookmark in finish(). A count of 0 leaves the
// placeholder and never touches the bookmark stack.
class CountedList {
public:
    explicit CountedList(Stream& stream);

    bool placeholderWritten() const { return mPlaceholderWritten; }
    bool finish(std::int32_t count);

private:
    Stream& mStream;
    std::int64_t mPosition;
    bool mPlaceholderWritten;
};

} // namespace norvo::stream
