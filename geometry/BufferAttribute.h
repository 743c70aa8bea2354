#pragma once
// One attribute of a renderer vertex buffer: the layout of a mesh
// attribute and the host bytes drawn from, either watched in the mesh data
// (never owned, dropped as soon as the mesh reallocates or frees them) or a
// private copy (the attributes that the CPU rewrites for skinning).

#include "geometry/AttributeMapping.h"
#include "geometry/VertexAttribute.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace norvo::renderer {

class BufferAttribute {
public:
    using Format = geometry::VertexAttribute::Format;
    using Usage = geometry::VertexAttribute::Usage;

    // Largest attribute or buffer object, in bytes: sizes and offsets stay
    // within what every OpenGL size and offset type holds.
    static constexpr std::uint64_t kMaxBufferBytes = 0x7FFFFFFF;

    // Empty attribute of a mapping, static usage, stored in hardware.
    explicit BufferAttribute(geometry::AttributeMapping mapping);
    BufferAttribute(const BufferAttribute&) = delete;
    BufferAttribute& operator=(const BufferAttribute&) = delete;
    virtual ~BufferAttribute();

    geometry::AttributeMapping getMapping() const { return mMapping; }
    std::uint32_t getMask() const { return mMask; }
    std::int32_t getLength() const { return mLength; }
    std::int32_t getComponents() const { return mComponents; }
    std::int32_t getStride() const { return mStride; }
    Format getFormat() const { return mFormat; }
    Usage getUsage() const { return mUsage; }
    bool isStatic() const { return mUsage == geometry::VertexAttribute::USAGE_STATIC; }
    void setUsage(Usage usage) { mUsage = usage; }
    std::uint32_t getStorageMask() const { return mStorageMask; }
    bool isStoredInHardware() const { return (mStorageMask & geometry::VertexAttribute::STORAGE_HARDWARE) != 0; }
    // length x stride, in 64 bits.
    std::uint64_t getByteSize() const;

    // Takes length, components, stride, format, usage and storage mask.
    // Subclasses derive their device fields from the layout.
    virtual void copyLayout(const geometry::VertexAttribute& source);
    virtual void copyLayout(const BufferAttribute& source);

    // The bytes drawn from: the private copy, or the mesh's bytes while they
    // live; null otherwise.
    std::uint8_t* getHostData() const;
    // Bytes behind getHostData (0 when it is null).
    std::size_t getHostDataSize() const;
    bool ownsHostCopy() const { return mOwnsCopy; }
    // Draws from the mesh attribute's bytes without owning them.
    void watchHostData(geometry::VertexAttribute& source);
    // Draws from a private copy of those bytes (none when bytes is null).
    void copyHostData(const std::uint8_t* bytes, std::size_t size);
    // No host bytes: a private copy is freed, a watched one forgotten.
    void forgetHostData();

    // The number of vertex buffers holding this attribute.
    std::int32_t getOwnerCount() const { return mOwnerCount; }
    std::int32_t addOwner() { return ++mOwnerCount; }
    std::int32_t removeOwner() { return --mOwnerCount; }

    // Bytes per value of a format 1 to 6; 0 for any other value.
    static std::uint32_t elementSize(Format format);
    // A layout that can be drawn without reading outside length x stride
    // bytes: format 1 to 6, 1 to 4 components, a stride that holds them,
    // and a size within kMaxBufferBytes.
    static bool isDrawableLayout(std::int32_t length, std::int32_t components, std::int32_t stride,
                                 Format format);

private:
    geometry::AttributeMapping mMapping;
    std::uint32_t mMask;
    std::int32_t mLength = 0;
    std::int32_t mComponents = 0;
    std::int32_t mStride = 0;
    Format mFormat = geometry::VertexAttribute::FORMAT_FLOAT32;
    Usage mUsage = geometry::VertexAttribute::USAGE_STATIC;
    std::uint32_t mStorageMask = geometry::VertexAttribute::STORAGE_HARDWARE;
    std::int32_t mOwnerCount = 0;

    bool mOwnsCopy = false;
    std::vector<std::uint8_t> mCopy;
    std::uint8_t* mWatched = nullptr;
    std::size_t mWatchedSize = 0;
    std::weak_ptr<const void> mWatch;
};

} // namespace norvo::renderer
