#pragma once
// The partitions of one skinned mesh range, named by the range's index start.

#include "model/SkinPartition.h"
#include "object/Deserializer.h"
#include "object/Serializable.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace norvo::geometry {

class SkinPartitionList : public core::Serializable {
    NORVO_DECLARE_SERIALIZABLE(2)

public:
    explicit SkinPartitionList(std::int32_t indexStart = 0) : mIndexStart(indexStart) {}
    SkinPartitionList(const SkinPartitionList&) = delete;
    SkinPartitionList& operator=(const SkinPartitionList&) = delete;
    ~SkinPartitionList() override;

    std::int32_t getIndexStart() const { return mIndexStart; }
    void setIndexStart(std::int32_t start) { mIndexStart = start; }

    // Owned; each partition keeps its address for the list's life (the
    // object stream may know it by that address).
    const std::vector<std::unique_ptr<SkinPartition>>& getPartitions() const { return mPartitions; }
    SkinPartition& addPartition();

    // The "SKPL" record; partitions unshared.
    void serialize(stream::Stream& stream, core::Serializer& serializer) const override;
    void deserializeLegacy(stream::Stream& stream, core::Serializer& serializer) override;
    class Deserializer_1 : public core::LegacyDeserializer {};
    class Deserializer_2 : public core::LegacyDeserializer {};

private:
    std::int32_t mIndexStart;
    std::vector<std::unique_ptr<SkinPartition>> mPartitions;
};

} // namespace norvo::geometry
