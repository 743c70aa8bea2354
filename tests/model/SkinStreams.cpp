/*
 * Builds skinning records from the inside out and plays them through the serializer. The body
 * functions write signature, counts and values; plainRecord puts a SUID in front where the format
 * has one in the body and adds the record envelope, and the nested parts of partitions, lists and
 * skin data pass through it too. The same swap flag and format must therefore be handed down to
 * every level of one record. readInto and readIntoFailure then read the finished bytes in the
 * order they were written in, one expecting success, the other returning the error text.
 */
#include "SkinStreams.h"

#include "core/Exception.h"
#include "object/MemoryStream.h"
#include "object/Serializer.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>

namespace norvo::test {

TransformFloats identityFloats() {
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 1, 1};
}

Fields& floats(Fields& fields, const float* values, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        // The bit pattern is written, not a converted number, so a float read back can be compared
        // exactly.
        fields.raw32(std::bit_cast<std::uint32_t>(values[i]));
    }
    return fields;
}

// The signature is a parameter so that tests can also write a wrong one into an otherwise valid
// list.
Fields indexListBody(bool swap, bool withSUID, const char* signature, const std::vector<std::uint32_t>& values) {
    Fields body(swap);
    if (withSUID) {
        body.suid(2);
    }
    body.tag(signature).i32(static_cast<std::uint32_t>(values.size()));
    for (const std::uint32_t value : values) {
        body.i32(value);
    }
    return body;
}

// The body must come without a SUID, since this function adds it; a body that already had one
// would carry it twice.
Fields plainRecord(bool swap, core::FormatVersion format, const char* typeName, const Fields& bodyWithoutSUID) {
    Fields body(swap);
    if (bodyHasSUID(format)) {
        body.suid(2);
    }
    body.add(bodyWithoutSUID);
    return record(swap, format, typeName, 2, body);
}

Fields partitionBody(bool swap, core::FormatVersion format, std::uint32_t start, std::uint32_t count,
                     const std::vector<std::uint32_t>& bones, const std::vector<std::uint32_t>& triangles) {
    Fields body(swap);
    body.tag("SKNP").i32(start).i32(count);
    body.add(plainRecord(swap, format, "BoneIndexList", indexListBody(swap, false, "BOIL", bones)));
    body.add(plainRecord(swap, format, "TriangleIndexList", indexListBody(swap, false, "TRIL", triangles)));
    return body;
}

// Takes partition bodies, not records: each is wrapped here, and should have been built for the
// same format.
Fields partitionListBody(bool swap, core::FormatVersion format, std::uint32_t indexStart,
                         const std::vector<Fields>& partitions) {
    Fields body(swap);
    body.tag("SKPL").i32(indexStart).i32(static_cast<std::uint32_t>(partitions.size()));
    for (const Fields& partition : partitions) {
        body.add(plainRecord(swap, format, "SkinPartition", partition));
    }
    return body;
}

Fields boneBody(bool swap, bool withSUID, const BoneFields& bone) {
    Fields body(swap);
    if (withSUID) {
        body.suid(2);
    }
    body.tag("BDAT");
    floats(body, bone.skinToBone.data(), bone.skinToBone.size());
    floats(body, bone.bound.data(), bone.bound.size());
    body.i32(static_cast<std::uint32_t>(bone.vertices.size()));
    for (const auto& [index, weight] : bone.vertices) {
        // Eight bytes a vertex: a 32-bit index, then the weight.
        body.i32(index).raw32(std::bit_cast<std::uint32_t>(weight));
    }
    return body;
}

Fields skinDataRecord(bool swap, core::FormatVersion format, const std::vector<BoneFields>& bones,
                      const Vatt& boneIndices, const std::vector<std::pair<std::uint32_t, Fields>>& lists,
                      std::uint32_t id) {
    const bool legacy = format == core::kFormatVersion1000;
    Fields body(swap);
    if (bodyHasSUID(format)) {
        body.suid(2);
    }
    body.objectPart("SkinData", legacy);
    body.i32(static_cast<std::uint32_t>(bones.size())).i32(4).i32(16);
    // An identity except for the row 9, 8, 7, which makes the transform recognisable after
    // reading.
    const TransformFloats rootToSkin = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 9, 8, 7, 1, 1, 1, 1};
    floats(body, rootToSkin.data(), rootToSkin.size());
    for (const BoneFields& bone : bones) {
        body.add(plainRecord(swap, format, "BoneData", boneBody(swap, false, bone)));
    }
    body.add(vattRecord(swap, format, legacy ? 0 : 4, boneIndices));
    body.i32(static_cast<std::uint32_t>(lists.size()));
    for (const auto& [start, list] : lists) {
        // The number in front is independent of the index start inside the list, so a test can let
        // them disagree.
        body.i32(start).add(plainRecord(swap, format, "SkinPartitionList", list));
    }
    return record(swap, format, "SkinData", 2, body, id);
}

void readInto(const Fields& bytes, core::FormatVersion format, core::Serializable& object) {
    stream::MemoryStream in(stream::MemoryStream::kView, bytes.bytes().vec().data(), bytes.bytes().size());
    // Has to be set before the first read, as the signature and counts already depend on it.
    in.mSwapBytes = bytes.swapped();
    auto serializer = core::Serializer::withRegisteredFactories(format);
    EXPECT_EQ(core::readObject(*serializer, object.getType(), &object, in), &object);
    // Bytes left over would mean that the reader stopped short of the record's end.
    EXPECT_EQ(in.available(), 0);
}

std::string readIntoFailure(const Fields& bytes, core::FormatVersion format, core::Serializable* object) {
    stream::MemoryStream in(stream::MemoryStream::kView, bytes.bytes().vec().data(), bytes.bytes().size());
    in.mSwapBytes = bytes.swapped();
    auto serializer = core::Serializer::withRegisteredFactories(format);
    try {
        // Without an object there is no type to ask for, so whatever the record names is accepted
        // and created.
        core::readObject(*serializer, object != nullptr ? object->getType() : core::kAnyType, object, in);
    } catch (const ::core::Exception& e) {
        return e.getDescription();
    }
    return {};
}

} // namespace norvo::test
