/*
 * Assembles records from the inside out: each builder fills a Fields body, adds finished records
 * for the embedded objects, and wraps the result with record(). The frame body is the shared core,
 * which frameRecord wraps directly while nodeRecord and fxRecord put their own data after it. Two
 * separate choices shape the bytes: the format decides on headers, SUIDs and the embedded records,
 * while version 1 selects the legacy frame layout even under a newer format. The swap flag has to
 * be the same for every nested part, since one stream has one byte order.
 */
#include "FrameStreams.h"

#include <cstring>
#include <limits>

namespace norvo::test {

namespace {
using core::FormatVersion;

bool isLegacyFormat(FormatVersion format) {
    return !(format > core::kFormatVersion1000);
}

// Copies the bits instead of converting the value: 0.5f must go out as 0x3F000000, where a cast
// would give 0.
Fields& addFloat(Fields& fields, float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    return fields.raw32(bits);
}

Fields propertySetRecord(bool swap, FormatVersion format, std::int32_t cullId, std::int32_t id) {
    Fields body(swap);
    if (bodyHasSUID(format)) {
        body.suid(2);
    }
    body.objectPart("PropertySet", isLegacyFormat(format));
    // A negative id means an empty set, written as a count of 0; otherwise a count of 1 precedes
    // the property.
    if (cullId < 0) {
        body.i32(0);
    } else {
        body.i32(1).add(cullRecord(swap, format, static_cast<std::uint32_t>(cullId)));
    }
    // An id of -1 becomes 0xFFFFFFFF through the cast, the mark for an unshared record.
    return record(swap, format, "PropertySet", 2, body, static_cast<std::uint32_t>(id));
}

Fields pickDataRecord(bool swap, FormatVersion format, std::uint8_t rule) {
    Fields body(swap);
    if (bodyHasSUID(format)) {
        body.suid(3);
    }
    body.objectPart("PickData", isLegacyFormat(format));
    body.i32(9).i32(0).i32(3).i32(0).i32(0x105);
    // Depends on the format alone, so a legacy frame body under SUID 1 still embeds pick data with
    // a rule byte.
    if (!isLegacyFormat(format)) {
        body.byte(rule);
    }
    body.add(nullRecord(swap, format));
    return record(swap, format, "PickData", isLegacyFormat(format) ? 1 : 3, body);
}
} // namespace

Fields cullRecord(bool swap, FormatVersion format, std::uint32_t id) {
    Fields body(swap);
    if (isLegacyFormat(format)) {
        body.str("CullProperty").str("cull").i32(0);
    } else {
        if (bodyHasSUID(format)) {
            body.suid(2);
        }
        // The body's own SUID above depends on the format, but those of the base parts are written
        // in each newer format.
        body.suid(2).suid(3).suid(2).objectPart("CullProperty", false).str("cull");
        body.add(extraDataPart(swap, format, false, 0)).i32(0);
    }
    body.byte(0).raw32(1).byte(1).i32(1).i32(2).i32(3).i32(4);
    return record(swap, format, "CullProperty", 2, body, id);
}

Fields frameBody(bool swap, FormatVersion format, int version, const FrameFields& fields,
                 const std::vector<Fields>& effects, bool withSUID) {
    const bool legacy = isLegacyFormat(format) || version == 1;
    Fields body(swap);
    // The caller decides, because a frame part nested in a node or FX carries its SUID even where
    // a top-level body leaves it to the header.
    if (withSUID) {
        body.suid(static_cast<std::uint32_t>(version));
    }
    if (legacy) {
        body.objectPart(fields.type, true).str(fields.name).i32(0);
    } else {
        // HandledObject, NamedObject, Object, then the extra data and no handlers.
        body.suid(3).suid(2).objectPart(fields.type, false).str(fields.name);
        body.add(extraDataPart(swap, format, false, 0)).i32(0);
    }
    body.byte(fields.isNode).byte(fields.inactive);
    for (float value : fields.local) {
        addFloat(body, value);
    }
    for (float value : fields.current) {
        addFloat(body, value);
    }
    for (float value : fields.model) {
        addFloat(body, value);
    }
    body.byte(fields.custom);
    body.add(fields.propertiesAsReference
                 ? oref(swap, static_cast<std::uint32_t>(fields.propertySetId))
                 : propertySetRecord(swap, format, fields.cullId, fields.propertySetId));
    body.add(pickDataRecord(swap, format, fields.pickRule));
    body.i32(static_cast<std::uint32_t>(effects.size()));
    for (const Fields& effect : effects) {
        body.add(effect);
    }
    // Both conditions matter: the legacy format has no distances, whatever version is passed.
    if (!legacy && version >= 3) {
        addFloat(body, fields.visible);
        addFloat(body, fields.update);
    }
    return body;
}

Fields frameRecord(bool swap, FormatVersion format, int version, const FrameFields& fields,
                   const std::vector<Fields>& effects, std::uint32_t id) {
    const bool withSUID = !isLegacyFormat(format) && bodyHasSUID(format);
    return record(swap, format, fields.type, static_cast<std::uint32_t>(version),
                  frameBody(swap, format, version, fields, effects, withSUID), id);
}

Fields nodeRecord(bool swap, FormatVersion format, int version, const FrameFields& fields,
                  const std::vector<Fields>& children, std::uint32_t id) {
    const bool legacy = isLegacyFormat(format) || version == 1;
    Fields body(swap);
    if (!isLegacyFormat(format) && bodyHasSUID(format)) {
        body.suid(static_cast<std::uint32_t>(version));
    }
    // A legacy node nests a frame part without a SUID of its own; under SUID 1 the node's number
    // above is the only one.
    body.add(legacy ? frameBody(swap, format, 1, fields, {}, false) : frameBody(swap, format, 3, fields, {}, true));
    body.i32(static_cast<std::uint32_t>(children.size()));
    for (const Fields& child : children) {
        body.add(child);
    }
    return record(swap, format, "Node", static_cast<std::uint32_t>(version), body, id);
}

Fields fxRecord(bool swap, FormatVersion format, std::uint32_t kind, const std::vector<Fields>& targets,
                std::uint32_t id) {
    const bool legacy = isLegacyFormat(format);
    FrameFields fields;
    fields.type = "FX";
    fields.name = "light";
    fields.inactive = 0;
    // An identity matrix followed by three scales of 1.
    fields.local = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 1, 1};
    fields.custom = 0;
    fields.pickRule = 1;
    // What every version reads back, so the written form is one.
    fields.visible = std::numeric_limits<float>::max();
    fields.update = std::numeric_limits<float>::max();
    Fields body(swap);
    if (!legacy && bodyHasSUID(format)) {
        body.suid(2);
    }
    body.add(legacy ? frameBody(swap, format, 1, fields, {}, false) : frameBody(swap, format, 3, fields, {}, true));
    body.raw32(kind).i32(static_cast<std::uint32_t>(targets.size()));
    for (const Fields& target : targets) {
        body.add(target);
    }
    body.i32(0);
    return record(swap, format, "FX", legacy ? 1 : 2, body, id);
}

} // namespace norvo::test
