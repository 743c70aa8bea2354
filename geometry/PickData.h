#pragma once
// Which part of a triangle mesh a frame can be hit-tested against: the mesh
// data and the index and triangle ranges inside it.

#include "core/SmartPtr.h"
#include "geometry/MeshData.h"
#include "object/Object.h"

#include <cstdint>

namespace norvo::geometry {

class PickData : public core::Object {
    NORVO_DECLARE_SERIALIZABLE(3)

public:
    static constexpr std::int32_t kDefaultFlags = 3;
    static constexpr std::int32_t kDefaultPRule = 1;

    PickData() = default;
    PickData(const PickData&) = delete;
    PickData& operator=(const PickData&) = delete;
    ~PickData() override;

    // Valid mesh data: triangle mesh data whose POSITION and INDEX
    // attributes keep their host copies.
    static bool isValid(const MeshData* meshData);

    MeshData* getMeshData() const { return mMeshData.get(); }
    // Stores the reference even for invalid data; for invalid data the
    // index and triangle counts become 0 (with a warning unless it is none).
    void setMeshData(MeshData* meshData);
    // The mesh data reference and the six values.
    void copyFrom(const PickData& other);

    std::int32_t getIndexOffset() const { return mIndexOffset; }
    void setIndexOffset(std::int32_t offset) { mIndexOffset = offset; }
    std::int32_t getIndexCount() const { return mIndexCount; }
    void setIndexCount(std::int32_t count) { mIndexCount = count; }
    std::int32_t getTriangleOffset() const { return mTriangleOffset; }
    void setTriangleOffset(std::int32_t offset) { mTriangleOffset = offset; }
    std::int32_t getTriangleCount() const { return mTriangleCount; }
    void setTriangleCount(std::int32_t count) { mTriangleCount = count; }
    std::int32_t getFlags() const { return mFlags; }
    void setFlags(std::int32_t flags) { mFlags = flags; }
    std::int32_t getPRule() const { return mPRule; }
    // The stream keeps the rule in one byte: a value outside 0..255 throws
    // IllegalArgumentException.
    void setPRule(std::int32_t rule);

    // Mesh data that a reader could not take back (anything but triangle
    // mesh data) is written as a null record.
    void serialize(stream::Stream& stream, core::Serializer& serializer) const override;
    void deserializeLegacy(stream::Stream& stream, core::Serializer& serializer) override;

    class Deserializer_1 : public core::LegacyDeserializer {};
    class Deserializer_2 : public core::TypedDeserializer<PickData> {
    protected:
        void read(PickData& object, stream::Stream& stream, core::Serializer& serializer) const override;
    };
    class Deserializer_3 : public core::TypedDeserializer<PickData> {
    protected:
        void read(PickData& object, stream::Stream& stream, core::Serializer& serializer) const override;
    };

private:
    void readRanges(stream::Stream& stream);
    void readMeshData(stream::Stream& stream, core::Serializer& serializer);

    ::core::SmartPtr<MeshData> mMeshData;
    std::int32_t mIndexOffset = 0;
    std::int32_t mIndexCount = 0;
    std::int32_t mTriangleOffset = 0;
    std::int32_t mTriangleCount = 0;
    std::int32_t mFlags = kDefaultFlags;
    std::int32_t mPRule = kDefaultPRule;
};

} // namespace norvo::geometry
