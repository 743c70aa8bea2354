#include "FrameStreams.h"

#include <cstring>
#include <limits>

namespace norvo::test {

namespace {
using core::FormatVersion;

bool isLegacyFormat(FormatVersion format) {
    return !(format > core::kFormatVersion1000);
}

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
    if (cullId < 0) {
        body.i32(0);
    } else {
        body.i32(1).add(cullRecord(swap, format, static_cast<std::uint32_t>(cullId)));
    }
    return record(swap, format, "PropertySet", 2, body, static_cast<std::uint32_t>(id));
}

Fields pickDataRecord(bool swap, FormatVersion format, std::uint8_t rule) {
    Fields body(swap);
    if (bodyHasSUID(format)) {
        body.suid(3);
    }
    body.objectPart("PickData", isLegacyFormat(format));
    body.i32(9).i32(0).i32(3).i32(0).i32(0x105);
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
        body.suid(2).suid(3).suid(2).objectPart("CullProperty", false).str("cull");
        body.add(extraDataPart(swap, format, false, 0)).i32(0);
    }
    body.byte(0).raw32(1).byte(1).i32(1).i32(2).i32(3).i32(4);
    return record(swap, format, "CullProperty", 2, body, id);
}

Fields frameBody(bool swap, FormatVersion format, int version, const FrameSpec& spec,
                 const std::vector<Fields>& effects, bool withSUID) {
    const bool legacy = isLegacyFormat(format) || version == 1;
    Fields body(swap);
    if (withSUID) {
        body.suid(static_cast<std::uint32_t>(version));
    }
    if (legacy) {
        body.objectPart(spec.type, true).str(spec.name).i32(0);
    } else {
        // HandledObject, NamedObject, Object, then the extra data and no handlers.
        body.suid(3).suid(2).objectPart(spec.type, false).str(spec.name);
        body.add(extraDataPart(swap, format, false, 0)).i32(0);
    }
    body.byte(spec.isNode).byte(spec.inactive);
    for (float value : spec.local) {
        addFloat(body, value);
    }
    for (float value : spec.current) {
        addFloat(body, value);
    }
    for (float value : spec.model) {
        addFloat(body, value);
    }
    body.byte(spec.custom);
    body.add(spec.propertiesAsReference
                 ? oref(swap, static_cast<std::uint32_t>(spec.propertySetId))
                 : propertySetRecord(swap, format, spec.cullId, spec.propertySetId));
    body.add(pickDataRecord(swap, format, spec.pickRule));
    body.i32(static_cast<std::uint32_t>(effects.size()));
    for (const Fields& effect : effects) {
        body.add(effect);
    }
    if (!legacy && version >= 3) {
        addFloat(body, spec.visible);
        addFloat(body, spec.update);
    }
    return body;
}

Fields frameRecord(bool swap, FormatVersion format, int version, const FrameSpec& spec,
                   const std::vector<Fields>& effects, std::uint32_t id) {
    const bool withSUID = !isLegacyFormat(format) && bodyHasSUID(format);
    return record(swap, format, spec.type, static_cast<std::uint32_t>(version),
                  frameBody(swap, format, version, spec, effects, withSUID), id);
}

Fields nodeRecord(bool swap, FormatVersion format, int version, const FrameSpec& spec,
                  const std::vector<Fields>& children, std::uint32_t id) {
    const bool legacy = isLegacyFormat(format) || version == 1;
    Fields body(swap);
    if (!isLegacyFormat(format) && bodyHasSUID(format)) {
        body.suid(static_cast<std::uint32_t>(version));
    }
    body.add(legacy ? frameBody(swap, format, 1, spec, {}, false) : frameBody(swap, format, 3, spec, {}, true));
    body.i32(static_cast<std::uint32_t>(children.size()));
    for (const Fields& child : children) {
        body.add(child);
    }
    return record(swap, format, "Node", static_cast<std::uint32_t>(version), body, id);
}

Fields fxRecord(bool swap, FormatVersion format, std::uint32_t kind, const std::vector<Fields>& targets,
                std::uint32_t id) {
    const bool legacy = isLegacyFormat(format);
    FrameSpec spec;
    spec.type = "FX";
    spec.name = "light";
    spec.inactive = 0;
    spec.local = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 1, 1};
    spec.custom = 0;
    spec.pickRule = 1;
    // What every version reads back, so the written form is one.
    spec.visible = std::numeric_limits<float>::max();
    spec.update = std::numeric_limits<float>::max();
    Fields body(swap);
    if (!legacy && bodyHasSUID(format)) {
        body.suid(2);
    }
    body.add(legacy ? frameBody(swap, format, 1, spec, {}, false) : frameBody(swap, format, 3, spec, {}, true));
    body.raw32(kind).i32(static_cast<std::uint32_t>(targets.size()));
    for (const Fields& target : targets) {
        body.add(target);
    }
    body.i32(0);
    return record(swap, format, "FX", legacy ? 1 : 2, body, id);
}

} // namespace norvo::test
