#pragma once
// One partition of a skinned mesh range: the triangles drawn together and
// the bones whose palette matrices the shader sees while they are drawn.

#include "object/Deserializer.h"
#include "object/Serializable.h"

#include <cstdint>
#include <vector>

namespace norvo::geometry {

class SkinPartition : public core::Serializable {
    NORVO_DECLARE_SERIALIZABLE(2)

public:
    // A growable array of 32-bit integers; the two lists below differ only
    // in their signature and messages.
    class IndexList : public core::Serializable {
    public:
        std::vector<std::int32_t>& values() { return mValues; }
        const std::vector<std::int32_t>& values() const { return mValues; }

    protected:
        IndexList() = default;
        IndexList(const IndexList&) = default;
        IndexList& operator=(const IndexList&) = default;
        IndexList(IndexList&&) = default;
        IndexList& operator=(IndexList&&) = default;
        ~IndexList() override;

        // SUID, signature, count and (when not 0) the values.
        void writeRecord(stream::Stream& stream, const char* signature) const;
        // The layout of every version; the list changes only once the whole
        // record has been read.
        void readRecord(stream::Stream& stream, const char* signature, const char* className);

    private:
        std::vector<std::int32_t> mValues;
    };

    class BoneIndexList : public IndexList {
        NORVO_DECLARE_SERIALIZABLE(2)

    public:
        void serialize(stream::Stream& stream, core::Serializer& serializer) const override;
        void deserializeLegacy(stream::Stream& stream, core::Serializer& serializer) override;
        // Both versions have the legacy layout.
        class Deserializer_1 : public core::LegacyDeserializer {};
        class Deserializer_2 : public core::LegacyDeserializer {};
    };

    class TriangleIndexList : public IndexList {
        NORVO_DECLARE_SERIALIZABLE(2)

    public:
        void serialize(stream::Stream& stream, core::Serializer& serializer) const override;
        void deserializeLegacy(stream::Stream& stream, core::Serializer& serializer) override;
        class Deserializer_1 : public core::LegacyDeserializer {};
        class Deserializer_2 : public core::LegacyDeserializer {};
    };

    SkinPartition() = default;
    ~SkinPartition() override;

    BoneIndexList& getBoneIndexList() { return mBoneIndexList; }
    const BoneIndexList& getBoneIndexList() const { return mBoneIndexList; }
    TriangleIndexList& getTriangleIndexList() { return mTriangleIndexList; }
    const TriangleIndexList& getTriangleIndexList() const { return mTriangleIndexList; }
    std::int32_t getTriangleIndexStart() const { return mTriangleIndexStart; }
    void setTriangleIndexStart(std::int32_t start) { mTriangleIndexStart = start; }
    std::int32_t getTriangleIndexCount() const { return mTriangleIndexCount; }
    void setTriangleIndexCount(std::int32_t count) { mTriangleIndexCount = count; }

    // The "SKNP" record; both lists unshared.
    void serialize(stream::Stream& stream, core::Serializer& serializer) const override;
    void deserializeLegacy(stream::Stream& stream, core::Serializer& serializer) override;
    class Deserializer_1 : public core::LegacyDeserializer {};
    class Deserializer_2 : public core::LegacyDeserializer {};

private:
    BoneIndexList mBoneIndexList;
    TriangleIndexList mTriangleIndexList;
    std::int32_t mTriangleIndexStart = 0;
    std::int32_t mTriangleIndexCount = 0;
};

} // namespace norvo::geometry
