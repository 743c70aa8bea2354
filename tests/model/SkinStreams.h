#pragma once
// Hand-written skinning records ("BOIL", "TRIL", "SKNP", "SKPL", "BDAT",
// skin data, bone frames, skins) in either byte order and every format.

#include "geometry/GeometryStreams.h"

#include "object/Serializable.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace norvo::test {

// A transform as its 19 floats: matrix row after row, then the scale.
using TransformFloats = std::array<float, 19>;
TransformFloats identityFloats();
Fields& floats(Fields& fields, const float* values, std::size_t count);

// Bodies of the plain records; withSUID opens them with SUID 2 (format
// 1.0.0.2, or a nested record there).
Fields indexListBody(bool swap, bool withSUID, const char* signature, const std::vector<std::uint32_t>& values);
Fields partitionBody(bool swap, core::FormatVersion format, std::uint32_t start, std::uint32_t count,
                     const std::vector<std::uint32_t>& bones, const std::vector<std::uint32_t>& triangles);
Fields partitionListBody(bool swap, core::FormatVersion format, std::uint32_t indexStart,
                         const std::vector<Fields>& partitions);
struct BoneFields {
    TransformFloats skinToBone = identityFloats();
    std::array<float, 4> bound = {1, 2, 3, 4};
    std::vector<std::pair<std::uint32_t, float>> vertices = {{0, 0.5f}, {7, 1.0f}};
};
Fields boneBody(bool swap, bool withSUID, const BoneFields& bone);

// A record around a plain body: the body carries its own SUID in format
// 1.0.0.2 only, the record header from 1.0.0.1 on.
Fields plainRecord(bool swap, core::FormatVersion format, const char* typeName, const Fields& bodyWithoutSUID);

// Skin data with the bones, a bone index attribute of 8-bit values and the
// partition lists (index start, list record); legacy in format 1.0.0.0.
Fields skinDataRecord(bool swap, core::FormatVersion format, const std::vector<BoneFields>& bones,
                      const Vatt& boneIndices, const std::vector<std::pair<std::uint32_t, Fields>>& lists,
                      std::uint32_t id = 0xFFFFFFFF);

// Reads one record into an existing plain record; the whole input must be
// consumed.
void readInto(const Fields& bytes, core::FormatVersion format, core::Serializable& object);
// "<exception type>: <message>" of reading the bytes into the object, or "".
std::string readIntoFailure(const Fields& bytes, core::FormatVersion format, core::Serializable* object);

} // namespace norvo::test
