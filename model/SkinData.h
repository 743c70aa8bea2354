#pragma once
// What a skin knows of its mesh: per-bone data, the bone index of every
// vertex, and the partition lists of the mesh ranges drawn with shader
// skinning.

#include "geometry/VertexAttribute.h"
#include "model/SkinPartitionList.h"
#include "object/Deserializer.h"
#include "object/Object.h"
#include "object/Serializable.h"
#include "scene/Sphere.h"
#include "scene/Transform.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <vector>

namespace norvo::geometry {

class SkinData : public core::Object {
    NORVO_DECLARE_SERIALIZABLE(2)

public:
    // One bone: the transform from skin space into the bone's space, its
    // bound and the vertices it influences with their weights.
    class BoneData : public core::Serializable {
        NORVO_DECLARE_SERIALIZABLE(2)

    public:
        struct VertexWeight {
            std::int32_t mIndex = 0;
            float mWeight = 0.0f;
        };

        BoneData() = default;
        ~BoneData() override;

        scene::Transform mSkinToBone;
        scene::Sphere mBound;
        std::vector<VertexWeight> mVertexData;

        std::int32_t getVertexCount() const { return static_cast<std::int32_t>(mVertexData.size()); }

        // The "BDAT" record.
        void serialize(stream::Stream& stream, core::Serializer& serializer) const override;
        void deserializeLegacy(stream::Stream& stream, core::Serializer& serializer) override;
        class Deserializer_1 : public core::LegacyDeserializer {};
        class Deserializer_2 : public core::LegacyDeserializer {};
    };

    SkinData();
    SkinData(const SkinData&) = delete;
    SkinData& operator=(const SkinData&) = delete;
    ~SkinData() override;

    std::int32_t getBoneCount() const { return static_cast<std::int32_t>(mBones.size()); }
    // Bones keep their addresses while the skin data lives.
    BoneData& getBone(std::int32_t index) { return mBones.at(static_cast<std::size_t>(index)); }
    const BoneData& getBone(std::int32_t index) const { return mBones.at(static_cast<std::size_t>(index)); }
    // Drops the bones and makes that many fresh ones.
    void setBoneCount(std::int32_t count);

    const scene::Transform& getRootParentToSkin() const { return mRootParentToSkin; }
    void setRootParentToSkin(const scene::Transform& transform) { mRootParentToSkin = transform; }
    std::int32_t getMaxBonesPerVertex() const { return mMaxBonesPerVertex; }
    void setMaxBonesPerVertex(std::int32_t count) { mMaxBonesPerVertex = count; }
    std::int32_t getMaxBonesPerPartition() const { return mMaxBonesPerPartition; }
    void setMaxBonesPerPartition(std::int32_t count) { mMaxBonesPerPartition = count; }

    // Per vertex, its bone indices as 8-bit values, `components` per vertex;
    // the first one is the bone the vertex follows.
    VertexAttribute& getBoneIndices() { return mBoneIndices; }
    const VertexAttribute& getBoneIndices() const { return mBoneIndices; }

    const std::map<std::int32_t, std::unique_ptr<SkinPartitionList>>& getPartitions() const { return mPartitions; }
    // The list registered for a mesh's index start, or none.
    const SkinPartitionList* findPartitionList(std::int32_t indexStart) const;
    // Registers the list under its own index start. A list already there
    // throws IllegalArgumentException "An existing partition list (%X) has
    // already been registered for index '%d'", and the new list is dropped.
    SkinPartitionList& addPartitionList(std::unique_ptr<SkinPartitionList> list);

    void serialize(stream::Stream& stream, core::Serializer& serializer) const override;
    void deserializeLegacy(stream::Stream& stream, core::Serializer& serializer) override;

    class Deserializer_1 : public core::LegacyDeserializer {};
    class Deserializer_2 : public core::TypedDeserializer<SkinData> {
    protected:
        void read(SkinData& object, stream::Stream& stream, core::Serializer& serializer) const override;
    };

private:
    // The fields after the Object part, the same in both layouts.
    void readFields(stream::Stream& stream, core::Serializer& serializer);

    // A deque: bones are read in place one after the other and must not move.
    std::deque<BoneData> mBones;
    scene::Transform mRootParentToSkin;
    std::int32_t mMaxBonesPerVertex = 0;
    std::int32_t mMaxBonesPerPartition = 0;
    VertexAttribute mBoneIndices;
    std::map<std::int32_t, std::unique_ptr<SkinPartitionList>> mPartitions;
    // Lists whose record failed or was refused as a duplicate while
    // reading. The stream may still know them (and their partitions) by
    // address, so they live as long as this object rather than dying under
    // the serializer's feet.
    std::vector<std::unique_ptr<SkinPartitionList>> mUnregisteredPartitions;
};

} // namespace norvo::geometry
