#pragma once
// Hand-written frame, node and FX records in every version and format, in
// either byte order, with the embedded property set (one cull property or
// none) and pick data (no mesh data) they carry.

#include "SceneTestSupport.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace norvo::test {

struct FrameFields {
    std::string_view type = "Frame";
    std::string_view name = "frame";
    std::uint8_t isNode = 0;
    std::uint8_t inactive = 1;
    std::array<float, 19> local = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 5, 6, 7, 1, 2, 3, 4};
    std::array<float, 4> current = {1, 2, 3, 0.5f};
    std::array<float, 4> model = {-1, -2, -3, 1.5f};
    std::uint8_t custom = 1;
    // A cull property record with this id in the own properties; -1 for an
    // empty set.
    std::int32_t cullId = -1;
    // The property set record's id (-1: unshared, as written); with
    // propertiesAsReference an "OREF" to that id stands in its place.
    std::int32_t propertySetId = -1;
    bool propertiesAsReference = false;
    std::uint8_t pickRule = 7;
    float visible = 100.0f;
    float update = 200.0f;
};

// A "CullProperty" record (culling off, face 1, scissor on at 1, 2, 3, 4).
Fields cullRecord(bool swap, core::FormatVersion format, std::uint32_t id);
// The body of a frame part. version 1 is the legacy layout (always in format
// 1.0.0.0); withSUID writes the frame's SUID first (a nested frame part, or
// a top-level body in format 1.0.0.2).
Fields frameBody(bool swap, core::FormatVersion format, int version, const FrameFields& fields,
                 const std::vector<Fields>& effects, bool withSUID);
// A "Frame" record of that version.
Fields frameRecord(bool swap, core::FormatVersion format, int version, const FrameFields& fields,
                   const std::vector<Fields>& effects, std::uint32_t id);
// A "Node" record of that version (1: the legacy body) around its children.
Fields nodeRecord(bool swap, core::FormatVersion format, int version, const FrameFields& fields,
                  const std::vector<Fields>& children, std::uint32_t id);
// An "FX" record (version 2, or 1 in format 1.0.0.0) of that effect kind,
// with an empty property set and the targets given.
Fields fxRecord(bool swap, core::FormatVersion format, std::uint32_t kind, const std::vector<Fields>& targets,
                std::uint32_t id);

} // namespace norvo::test
