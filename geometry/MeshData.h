#pragma once
// The vertex and index data of a mesh: sixteen vertex attributes, one per
// attribute mapping, with counts and the mask of the attributes in use.

#include "core/SmartPtr.h"
#include "geometry/AttributeMapping.h"
#include "geometry/VertexAttribute.h"
#include "geometry/VertexBuffer.h"
#include "object/Object.h"

#include <array>
#include <cstdint>
#include <memory>

namespace norvo::geometry {

class MeshData : public core::Object {
    NORVO_DECLARE_SERIALIZABLE(2)

public:
    MeshData() = default;
    MeshData(const MeshData&) = delete;
    MeshData& operator=(const MeshData&) = delete;
    ~MeshData() override;

    // The attribute of a slot; a mapping outside 0..15 throws
    // IllegalArgumentException. A slot never touched holds an empty
    // attribute of its mapping.
    VertexAttribute& getAttribute(AttributeMapping mapping);
    const VertexAttribute& getAttribute(AttributeMapping mapping) const;

    std::int32_t getVertexCount() const { return mVertexCount; }
    void setVertexCount(std::int32_t count) { mVertexCount = count; }
    std::int32_t getActiveVertexCount() const { return mActiveVertexCount; }
    void setActiveVertexCount(std::int32_t count) { mActiveVertexCount = count; }
    std::int32_t getIndexCount() const { return mIndexCount; }
    void setIndexCount(std::int32_t count) { mIndexCount = count; }
    std::int32_t getActiveIndexCount() const { return mActiveIndexCount; }
    void setActiveIndexCount(std::int32_t count) { mActiveIndexCount = count; }
    // The OR of the mask bits of the attributes in use; those are the ones
    // written to a stream.
    std::uint32_t getMask() const { return mMask; }
    void setMask(std::uint32_t mask) { mMask = mask; }
    bool isSkinned() const { return mSkinned; }
    void setSkinned(bool skinned) { mSkinned = skinned; }

    renderer::VertexBuffer* getVertexBuffer() const { return mVertexBuffer.get(); }
    void setVertexBuffer(renderer::VertexBuffer* buffer) { mVertexBuffer = buffer; }

    // Frees the host copies of the attributes in use that live in hardware
    // buffers and are not kept; returns their mask bits.
    std::uint32_t releaseHostData();
    // The same, limited to the attributes of mask (those whose data reached
    // the hardware).
    std::uint32_t releaseHostData(std::uint32_t mask);

    void serialize(stream::Stream& stream, core::Serializer& serializer) const override;
    void deserializeLegacy(stream::Stream& stream, core::Serializer& serializer) override;

    class Deserializer_1 : public core::LegacyDeserializer {};
    class Deserializer_2 : public core::TypedDeserializer<MeshData> {
    protected:
        void read(MeshData& object, stream::Stream& stream, core::Serializer& serializer) const override;
    };

private:
    // The fields after the Object part, the same in version 2 and the
    // legacy layout.
    void readFields(stream::Stream& stream, core::Serializer& serializer);

    ::core::SmartPtr<renderer::VertexBuffer> mVertexBuffer;
    std::int32_t mVertexCount = 0;
    std::int32_t mActiveVertexCount = 0;
    std::int32_t mIndexCount = 0;
    std::int32_t mActiveIndexCount = 0;
    std::uint32_t mMask = 0;
    // Made on first use, so that mesh data costs memory for the attributes
    // it has rather than for all sixteen (a stream of small records would
    // otherwise take many times its size).
    std::array<std::unique_ptr<VertexAttribute>, kAttributeCount> mAttribute;
    bool mSkinned = false;
};

} // namespace norvo::geometry
