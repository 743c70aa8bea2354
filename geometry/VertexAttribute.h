#pragma once
// One vertex attribute array: a typed, strided block of host memory and the
// policy that says whether that copy outlives its upload to the hardware.

#include "geometry/AttributeMapping.h"
#include "object/Deserializer.h"
#include "object/Serializable.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace norvo::geometry {

// A plain serializable record (no reference count): mesh data embeds one per
// mapping and vertex buffers share them through the owner count.
class VertexAttribute : public core::Serializable {
    NORVO_DECLARE_SERIALIZABLE(4)

public:
    enum Format : std::int32_t {
        FORMAT_FLOAT32 = 1,
        FORMAT_INT32 = 2,
        FORMAT_UINT32 = 3,
        FORMAT_INT16 = 4,
        FORMAT_UINT16 = 5,
        FORMAT_UINT8 = 6,
    };
    enum Usage : std::int32_t {
        USAGE_STATIC = 1,
        USAGE_DYNAMIC = 2,
    };
    enum StorageBits : std::uint32_t {
        STORAGE_KEEP_HOST = 0x1,
        STORAGE_HARDWARE = 0x2,
    };

    // Empty, for mapping 0.
    VertexAttribute();
    // Empty, for that mapping; the host copy is kept for the mappings of
    // the default keep-host mask.
    explicit VertexAttribute(AttributeMapping mapping);
    VertexAttribute(const VertexAttribute&) = default;
    VertexAttribute& operator=(const VertexAttribute&) = default;
    VertexAttribute(VertexAttribute&&) = default;
    VertexAttribute& operator=(VertexAttribute&&) = default;
    ~VertexAttribute() override;

    AttributeMapping getMapping() const { return mMapping; }
    // Also sets the mask bit (none for a value outside the sixteen slots).
    void setMapping(AttributeMapping mapping);
    std::uint32_t getMask() const { return mMask; }

    std::int32_t getLength() const { return mLength; }
    std::int32_t getComponents() const { return mComponents; }
    std::int32_t getStride() const { return mStride; }
    Format getFormat() const { return mFormat; }
    // Reallocates the host data to length x stride bytes, keeping the old
    // contents up to the smaller size and zero-filling the rest. A negative
    // length throws IllegalArgumentException.
    void setLength(std::int32_t length);
    // The whole layout at once; the host data follows as for setLength.
    // Negative values throw IllegalArgumentException.
    void setLayout(std::int32_t length, std::int32_t components, std::int32_t stride, Format format);

    // length x stride bytes, or none.
    std::uint8_t* getHostData() { return mHostData.empty() ? nullptr : mHostData.data(); }
    const std::uint8_t* getHostData() const { return mHostData.empty() ? nullptr : mHostData.data(); }
    std::size_t getHostDataSize() const { return mHostData.size(); }
    // Length 0 and no host data.
    void releaseHostData();
    // Watches the current host data: the watch expires when that data is
    // reallocated, released, replaced or dies with this attribute, so a
    // vertex buffer that draws from it never keeps a dangling pointer.
    std::weak_ptr<const void> watchHostData() const { return mHostWatch.watch(); }

    Usage getUsage() const { return mUsage; }
    void setUsage(Usage usage) { mUsage = usage; }
    std::uint32_t getStorageMask() const { return mStorageMask; }
    // A mask with neither bit is stored as STORAGE_HARDWARE.
    void setStorageMask(std::uint32_t mask);
    bool keepHostData() const { return (mStorageMask & STORAGE_KEEP_HOST) != 0; }
    void setKeepHostData(bool keep);

    // How many vertex buffers use this attribute. A stored number only: the
    // mesh data that embeds the attribute decides its lifetime.
    std::int32_t getOwnerCount() const { return mOwnerCount; }
    std::int32_t addOwner() { return ++mOwnerCount; }
    std::int32_t removeOwner() { return --mOwnerCount; }

    // Bytes per stored value of an integer format (4 or 2); 0 for the
    // formats stored as raw bytes.
    static std::size_t integerSize(Format format);

    // The "VATT" record, version 4.
    void serialize(stream::Stream& stream, core::Serializer& serializer) const override;
    // Reads the record as version 0.
    void deserializeLegacy(stream::Stream& stream, core::Serializer& serializer) override;

    // Reads the record as version V; none of the four goes through the
    // legacy reader.
    template <std::int32_t V>
    class VersionDeserializer : public core::TypedDeserializer<VertexAttribute> {
    protected:
        void read(VertexAttribute& object, stream::Stream& stream, core::Serializer& /*serializer*/) const override {
            object.readRecord(stream, V);
        }
    };
    class Deserializer_1 : public VersionDeserializer<1> {};
    class Deserializer_2 : public VersionDeserializer<2> {};
    class Deserializer_3 : public VersionDeserializer<3> {};
    class Deserializer_4 : public VersionDeserializer<4> {};

private:
    // The liveness token of the host data. A copy holds other bytes and
    // starts unwatched; a move carries the token along with the bytes.
    class HostWatch {
    public:
        HostWatch() = default;
        HostWatch(const HostWatch&) noexcept {}
        HostWatch(HostWatch&& other) noexcept : mToken(std::move(other.mToken)) {}
        HostWatch& operator=(const HostWatch& other) noexcept {
            if (this != &other) {
                expire();
            }
            return *this;
        }
        HostWatch& operator=(HostWatch&& other) noexcept {
            if (this != &other) {
                mToken = std::move(other.mToken);
            }
            return *this;
        }
        std::weak_ptr<const void> watch() const {
            if (!mToken) {
                mToken = std::make_shared<char>(0);
            }
            return mToken;
        }
        void expire() noexcept { mToken.reset(); }

    private:
        mutable std::shared_ptr<char> mToken;
    };

    // The record of any version 0 to 4; the attribute changes only once
    // the whole record has been read.
    void readRecord(stream::Stream& stream, std::int32_t version);
    void resizeHostData(std::int32_t length, std::int32_t stride);

    AttributeMapping mMapping = POSITION;
    std::uint32_t mMask = 0;
    std::int32_t mLength = 0;
    std::int32_t mComponents = 0;
    std::int32_t mStride = 0;
    Format mFormat = FORMAT_FLOAT32;
    std::vector<std::uint8_t> mHostData;
    Usage mUsage = USAGE_STATIC;
    std::uint32_t mStorageMask = STORAGE_HARDWARE;
    std::int32_t mOwnerCount = 0;
    // Declared after the host data: a move moves the bytes first.
    HostWatch mHostWatch;
};

} // namespace norvo::geometry
