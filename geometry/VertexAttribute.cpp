/*
 * Manages the host bytes of one vertex attribute and converts them to and from the signed,
 * versioned record. Layout changes go through resizeHostData, which keeps the buffer at length x
 * stride bytes and expires the watch on the old bytes. serialize and readRecord both ask dataBytes
 * how long the data field is, so the two must keep the same field order and size rule. Integer
 * formats store fewer bytes than the buffer holds when the stride is wider than one value; other
 * formats store the buffer as it is.
 */
#include "geometry/VertexAttribute.h"

#include "core/Exception.h"
#include "core/Logger.h"
#include "object/Serializer.h"
#include "object/Stream.h"

#include <algorithm>
#include <cstring>

namespace norvo::geometry {

NORVO_DEFINE_TYPE(VertexAttribute, "VertexAttribute")
NORVO_DEFINE_SERIALIZABLE(VertexAttribute, VertexAttribute::Deserializer_1, VertexAttribute::Deserializer_2,
                          VertexAttribute::Deserializer_3, VertexAttribute::Deserializer_4)

namespace {

constexpr char kSignature[4] = {'V', 'A', 'T', 'T'};

// An integer attribute stores one value per element, so its stride must hold
// at least that value. The host buffer (length x stride bytes) is zero-filled
// beyond the values the stream carries; allowing at most four values' worth
// per element (the most components an array can have) keeps a claimed
// stride from allocating far more than the stream backs.
constexpr std::int64_t kMaxIntegerStrideFactor = 4;

// Names the data field in the checks of both serialize and readRecord, so that a failure tells
// which kind of data was being handled.
const char* dataLabel(VertexAttribute::Format format) {
    switch (VertexAttribute::integerSize(format)) {
    case 4:
        return "data(int)";
    case 2:
        return "data(short)";
    default:
        return "data(generic)";
    }
}

// The bytes of the record's data field for a layout, or -1 for a layout
// whose data cannot be stored (values wider than the stride, or a stride far
// wider than the values).
std::int64_t dataBytes(std::int32_t length, std::int32_t stride, VertexAttribute::Format format) {
    if (length < 0 || stride < 0) {
        return -1;
    }
    // Widened to 64 bits before the products below. With length 10 and stride 8, a 16-bit format
    // gives 10 x 2 = 20 bytes, while a raw format gives 10 x 8 = 80.
    const auto size = static_cast<std::int64_t>(VertexAttribute::integerSize(format));
    if (size == 0) {
        return static_cast<std::int64_t>(length) * stride;
    }
    // For 16-bit values strides 2 to 8 pass and 12 gives -1. With length 0 there is nothing to
    // store, so any stride that is not negative passes.
    if (length > 0 && (stride < size || stride > kMaxIntegerStrideFactor * size)) {
        return -1;
    }
    return static_cast<std::int64_t>(length) * size;
}

// Turns the byte order of each value in place: with size 4, the bytes 1 2 3 4 become 4 3 2 1.
void reverseEach(std::uint8_t* bytes, std::size_t count, std::size_t size) {
    for (std::size_t i = 0; i < count; ++i) {
        std::reverse(bytes + i * size, bytes + (i + 1) * size);
    }
}

// Takes the values one after another from the start of the bytes, without regard to the stride. A
// size other than 4 is treated as 2, so the caller must deal with size 0 first. The first failed
// write ends the loop.
bool writeValues(stream::Stream& stream, const std::uint8_t* bytes, std::size_t count, std::size_t size) {
    for (std::size_t i = 0; i < count; ++i) {
        if (size == 4) {
            std::int32_t value = 0;
            // Copied rather than cast, because a byte buffer promises no alignment or type for an
            // integer read.
            std::memcpy(&value, bytes + i * 4, 4);
            if (!stream.writeInt32(value)) {
                return false;
            }
        } else {
            std::int16_t value = 0;
            std::memcpy(&value, bytes + i * 2, 2);
            if (!stream.writeInt16(value)) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

VertexAttribute::VertexAttribute() : VertexAttribute(POSITION) {}

VertexAttribute::VertexAttribute(AttributeMapping mapping) {
    // The mapping comes first: the keep flag on the next line is derived from the mask bit it
    // sets. A later setMapping changes the bit but leaves the flag alone.
    setMapping(mapping);
    setKeepHostData((mMask & kDefaultKeepHostMask) != 0);
}

VertexAttribute::~VertexAttribute() = default;

void VertexAttribute::setMapping(AttributeMapping mapping) {
    mMapping = mapping;
    mMask = attributeMask(mapping);
}

void VertexAttribute::resizeHostData(std::int32_t length, std::int32_t stride) {
    if (length < 0 || stride < 0) {
        throw ::core::IllegalArgumentException("Invalid vertex attribute layout (length %d, stride %d)", length,
                                               stride);
    }
    // The resize may move the bytes, so watchers are cut off before it. The product is taken in 64
    // bits: 100000 x 40000 is 4000000000, more than 32 signed bits hold.
    mHostWatch.expire();
    mHostData.resize(static_cast<std::size_t>(static_cast<std::int64_t>(length) * stride));
}

void VertexAttribute::setLength(std::int32_t length) {
    // Resized first, so that a refused length or a failed allocation leaves mLength as it was.
    resizeHostData(length, mStride);
    mLength = length;
}

void VertexAttribute::setLayout(std::int32_t length, std::int32_t components, std::int32_t stride, Format format) {
    // Checked before the resize, so that a refused layout leaves the attribute and its watchers
    // untouched. Old bytes are not rearranged for a new stride.
    if (components < 0) {
        throw ::core::IllegalArgumentException("Invalid vertex attribute layout (%d components)", components);
    }
    resizeHostData(length, stride);
    mLength = length;
    mComponents = components;
    mStride = stride;
    mFormat = format;
}

void VertexAttribute::releaseHostData() {
    mLength = 0;
    mHostWatch.expire();
    // Swapping with an empty vector gives the memory back, where clear would keep the capacity.
    // Stride, components and format remain, so a later setLength allocates zeroed data in the same
    // layout.
    std::vector<std::uint8_t>().swap(mHostData);
}

void VertexAttribute::setStorageMask(std::uint32_t mask) {
    // Masks 0 and 4 both become STORAGE_HARDWARE (2), while 1 and 5 are stored unchanged.
    mStorageMask = (mask & (STORAGE_KEEP_HOST | STORAGE_HARDWARE)) == 0 ? STORAGE_HARDWARE : mask;
}

void VertexAttribute::setKeepHostData(bool keep) {
    // Dropping the keep bit from mask 1 leaves 0, which setStorageMask turns into
    // STORAGE_HARDWARE.
    setStorageMask(keep ? (mStorageMask | STORAGE_KEEP_HOST) : (mStorageMask & ~STORAGE_KEEP_HOST));
}

std::size_t VertexAttribute::integerSize(Format format) {
    switch (format) {
    case FORMAT_INT32:
    case FORMAT_UINT32:
        return 4;
    case FORMAT_INT16:
    case FORMAT_UINT16:
        return 2;
    // The format is read from the stream as a raw number, so values outside the enum can arrive
    // here; they are treated as raw bytes.
    default:
        return 0;
    }
}

void VertexAttribute::serialize(stream::Stream& stream, core::Serializer& /*serializer*/) const {
    core::writeSUID(*this, stream, kSerialVersionUID);
    core::checkWrite(*this, stream.write(kSignature, 1, 4) == 4, "signature");
    core::checkWrite(*this, stream.writeRaw4(&mMapping), "mapping");
    core::checkWrite(*this, stream.writeInt32(static_cast<std::int32_t>(mMask)), "mask");
    core::checkWrite(*this, stream.writeInt32(mLength), "layout::length");
    core::checkWrite(*this, stream.writeInt32(mComponents), "layout::components");
    core::checkWrite(*this, stream.writeInt32(mStride), "layout::stride");
    core::checkWrite(*this, stream.writeRaw4(&mFormat), "layout::format");
    core::checkWrite(*this, stream.writeRaw4(&mUsage), "usage");
    core::checkWrite(*this, stream.writeInt32(static_cast<std::int32_t>(mStorageMask)), "storageMask");
    core::checkWrite(*this, stream.writeInt32(mOwnerCount), "ownerCount");

    const char* label = dataLabel(mFormat);
    const std::int64_t bytes = dataBytes(mLength, mStride, mFormat);
    // Never read past the host data, whatever the layout claims.
    core::checkWrite(*this, bytes >= 0 && static_cast<std::uint64_t>(bytes) <= mHostData.size(), label);
    const auto count = static_cast<std::size_t>(bytes);
    const std::size_t size = integerSize(mFormat);
    if (size == 0) {
        core::checkWrite(*this, count == 0 || stream.write(mHostData.data(), 1, count) == count, label);
        return;
    }
    // Integer formats carry one value per element: say so when that drops
    // data the host copy holds beyond those values.
    const bool dropsData =
        std::any_of(mHostData.begin() + static_cast<std::ptrdiff_t>(count), mHostData.end(),
                    [](std::uint8_t byte) { return byte != 0; });
    // Zero bytes past the values need no warning, because the reader zero-fills that part again.
    // With 10 16-bit values at stride 4, bytes 20 to 39 are the ones examined.
    if (dropsData) {
        logging::engineLog().warning(
            "Vertex attribute of mapping %d (format %d, %d components, stride %d) is written as %d values; the "
            "other %lld bytes of its host data are not stored",
            static_cast<int>(mMapping), static_cast<int>(mFormat), mComponents, mStride, mLength,
            static_cast<long long>(mHostData.size() - count));
    }
    core::checkWrite(*this, writeValues(stream, mHostData.data(), count / size, size), label);
}

void VertexAttribute::deserializeLegacy(stream::Stream& stream, core::Serializer& /*serializer*/) {
    readRecord(stream, 0);
}

void VertexAttribute::readRecord(stream::Stream& stream, std::int32_t version) {
    // The fifth byte stays 0 and ends the string for the error message.
    char signature[5] = {0, 0, 0, 0, 0};
    core::checkRead(*this, stream.read(signature, 1, 4) == 4, "signature");
    if (std::memcmp(signature, kSignature, 4) != 0) {
        throw ::core::IllegalArgumentException("Invalid vertex attribute data in stream (expected 'VATT', found '%s')",
                                               signature);
    }

    // Filled in place of the object itself, so a record that fails midway leaves the attribute
    // unchanged. The final move also replaces the watch token with the empty one of this local,
    // which expires watches on the old data.
    VertexAttribute next;
    std::int32_t mask = 0;
    core::checkRead(*this, stream.readRaw4(&next.mMapping), "mapping");
    core::checkRead(*this, stream.readInt32(mask), "mask");
    next.mMask = static_cast<std::uint32_t>(mask);
    core::checkRead(*this, stream.readInt32(next.mLength) && next.mLength >= 0, "layout::length");
    core::checkRead(*this, stream.readInt32(next.mComponents), "layout::components");
    core::checkRead(*this, stream.readInt32(next.mStride) && next.mStride >= 0, "layout::stride");
    core::checkRead(*this, stream.readRaw4(&next.mFormat), "layout::format");
    core::checkRead(*this, stream.readRaw4(&next.mUsage), "usage");

    std::uint32_t storage = 0;
    if (version >= 4) {
        std::int32_t value = 0;
        core::checkRead(*this, stream.readInt32(value), "storageMask");
        storage = static_cast<std::uint32_t>(value);
    } else {
        // Before version 4 the keep flag is not part of this value: version 3 stores it as a
        // separate bool, and older records derive it from the mask. A storage value of 2 with the
        // flag set becomes 3.
        core::checkRead(*this, stream.readRaw4(&storage), "storage");
        bool keepHost = false;
        if (version == 3) {
            core::checkRead(*this, stream.readBool(keepHost), "keepHostData");
        } else {
            keepHost = (next.mMask & kDefaultKeepHostMask) != 0;
        }
        if (keepHost) {
            storage |= STORAGE_KEEP_HOST;
        }
    }
    next.setStorageMask(storage);
    core::checkRead(*this, stream.readInt32(next.mOwnerCount), "ownerCount");

    // Sizes are checked against what the stream still holds before the
    // buffer is allocated.
    const char* label = dataLabel(next.mFormat);
    const std::int64_t bytes = dataBytes(next.mLength, next.mStride, next.mFormat);
    core::checkRead(*this, bytes >= 0 && stream.canDeliver(bytes, 1), label);
    // Length 10 and stride 8 with 16-bit values allocate 80 bytes; the read below fills the first
    // 20 and the other 60 stay zero.
    next.mHostData.resize(static_cast<std::size_t>(static_cast<std::int64_t>(next.mLength) * next.mStride));
    const auto count = static_cast<std::size_t>(bytes);
    core::checkRead(*this, count == 0 || stream.read(next.mHostData.data(), 1, count) == count, label);
    const std::size_t size = integerSize(next.mFormat);
    if (size != 0 && stream.mSwapBytes) {
        reverseEach(next.mHostData.data(), count / size, size);
    }
    *this = std::move(next);
}

} // namespace norvo::geometry
