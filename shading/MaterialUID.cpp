/*
 * Turns an identity text into two 32-bit hashes and moves them through a stream as two fields.
 * Each stream result passes through a check that throws with the field's label, so a failure at
 * the low word stops before the high word is touched.
 */
#include "shading/MaterialUID.h"

#include "object/IOException.h"
#include "object/Serializable.h"
#include "object/Stream.h"
#include "shading/Lookup3.h"

namespace norvo::renderer {

namespace {

constexpr const char* kLabelLO = "MaterialUID::hash.valueLO";
constexpr const char* kLabelHI = "MaterialUID::hash.valueHI";

void checkWrite(const MaterialUID& uid, bool ok, const char* label) {
    if (!ok) {
        throw stream::IOException("Error serializing object [@%8X]: %s", core::streamAddress(&uid), label);
    }
}

// Unlike the write message this one has always been printed without the "@".
void checkRead(const MaterialUID& uid, bool ok, const char* label) {
    if (!ok) {
        throw stream::IOException("Error deserializing object [%8X]: %s", core::streamAddress(&uid), label);
    }
}

} // namespace

MaterialUID MaterialUID::ofText(std::string_view identityText) {
    // These serve as seeds on entry and are overwritten with the results. Other seeds would give
    // UIDs that no longer match those in existing streams.
    std::uint32_t primary = 0;
    std::uint32_t secondary = 0;
    hashlittle2(identityText.data(), identityText.size(), &primary, &secondary);
    MaterialUID uid;
    uid.hash.valueLO = primary;
    uid.hash.valueHI = secondary;
    return uid;
}

void MaterialUID::serialize(stream::Stream& stream) const {
    // The cast keeps the bits: 0xFFFFFFFF is written as -1, and deserialize casts it back to the
    // same word.
    checkWrite(*this, stream.writeInt32(static_cast<std::int32_t>(hash.valueLO)), kLabelLO);
    checkWrite(*this, stream.writeInt32(static_cast<std::int32_t>(hash.valueHI)), kLabelHI);
}

void MaterialUID::deserialize(stream::Stream& stream) {
    std::int32_t low = 0;
    std::int32_t high = 0;
    checkRead(*this, stream.readInt32(low), kLabelLO);
    checkRead(*this, stream.readInt32(high), kLabelHI);
    // Only a whole UID replaces the old one.
    hash.valueLO = static_cast<std::uint32_t>(low);
    hash.valueHI = static_cast<std::uint32_t>(high);
}

} // namespace norvo::renderer
