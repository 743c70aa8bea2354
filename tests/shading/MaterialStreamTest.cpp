// Material records written out by hand in every stream version: standard
// materials through Material's readers, simple materials and their refused
// old formats, and the identity of both kinds.

#include "geometry/GeometryStreams.h"

#include "core/Exception.h"
#include "object/IOException.h"
#include "object/MemoryStream.h"
#include "object/Serializer.h"
#include "renderer/Renderer.h"
#include "shading/MaterialInfo.h"
#include "shading/SimpleMaterial.h"
#include "shading/StandardMaterial.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string_view>
#include <string>
#include <vector>

namespace norvo::test {
namespace {

using core::FormatVersion;
using core::kFormatVersion1000;
using core::kFormatVersion1001;
using core::kFormatVersion1002;
using renderer::Material;
using renderer::MaterialUID;
using renderer::SimpleMaterial;
using renderer::StandardMaterial;

// The two halves of the hash of "StandardMaterial:StandardMaterial", the identity text of a
// standard material that still has its default name. A test that names its material "Chrome"
// therefore passes other halves.
constexpr std::uint32_t kStandardLO = 0x5accbbceU;
constexpr std::uint32_t kStandardHI = 0xe1625a04U;

// The Material part of a body read through Material's dispatch: version 3
// carries the computed flag and the hash, version 2 only the NamedObject
// part; the outermost SUID is written by the caller where the format has it.
Fields materialPart(const char* type, const char* name, int version, std::uint8_t computed = 1,
                    std::uint32_t low = kStandardLO, std::uint32_t high = kStandardHI) {
    Fields body(false);
    body.suid(2).objectPart(type, false).str(name);
    // Flag, low half, high half: the cut-short test relies on this order, since its body ends
    // after the low half and it expects the reader to name valueHI. For other versions the three
    // hash arguments are ignored.
    if (version == 3) {
        body.byte(computed).i32(low).i32(high);
    }
    return body;
}

// A "StandardMaterial" record as the format lays it out; version 1 is the
// legacy body of format 1.0.0.0 (type name and name, no SUIDs).
Fields standardRecord(FormatVersion format, int version, const char* name, std::uint8_t computed = 1,
                      std::uint32_t low = kStandardLO, std::uint32_t high = kStandardHI) {
    Fields body(false);
    // The legacy body has no place for a hash, so computed, low and high are dropped here. A
    // caller can pass the same arguments whatever the version, as the version loop does.
    if (version == 1) {
        body.objectPart("StandardMaterial", true).str(name);
    } else {
        if (bodyHasSUID(format)) {
            body.suid(static_cast<std::uint32_t>(version));
        }
        body.add(materialPart("StandardMaterial", name, version, computed, low, high));
    }
    return record(false, format, "StandardMaterial", static_cast<std::uint32_t>(version), body);
}

Fields simpleBody(const char* shaderName, std::uint8_t computed = 0, std::uint32_t low = 0, std::uint32_t high = 0) {
    Fields body(false);
    body.suid(1).suid(3).add(materialPart("SimpleMaterial", "SimpleMaterial", 3, computed, low, high)).str(shaderName);
    return body;
}

// %8X pads on the left with spaces, not zeros, so 0x1A2B becomes four spaces and "1A2B". The text
// has to match the address in the reader's message character for character. Eight digits and the
// terminator fit in the 16 bytes.
std::string hex8(const void* address) {
    char text[16];
    std::snprintf(text, sizeof text, "%8X", core::streamAddress(address));
    return text;
}

// Turns written bytes back into the argument that readMaterial takes. The view gets an explicit
// length because a record can contain zero bytes, at which a plain C string would end.
Fields fieldsOf(const std::vector<std::uint8_t>& bytes) {
    Fields fields(false);
    fields.add(Bytes().raw(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
    return fields;
}

::core::SmartPtr<Material> readMaterial(const Fields& bytes, FormatVersion format) {
    ::core::SmartPtr<core::Object> object = readTop(bytes, format);
    ::core::SmartPtr<Material> material(dynamic_cast<Material*>(object.get()));
    // An ASSERT macro needs a function that returns void, so the failure is just recorded here and
    // null still goes back. Callers check for null before they dereference.
    EXPECT_NE(material.get(), nullptr);
    return material;
}

// The message of the exception that reading the record throws.
template <typename E>
std::string readFailure(const Fields& bytes, FormatVersion format) {
    stream::MemoryStream in(stream::MemoryStream::kView, bytes.bytes().vec().data(), bytes.bytes().size());
    auto serializer = core::Serializer::withRegisteredFactories(format);
    // Only E is caught. Another exception type leaves the function and fails the test, so the
    // template argument is checked along with the message.
    try {
        core::readObject(*serializer, core::kAnyType, nullptr, in);
    } catch (const E& exception) {
        return exception.getMessage();
    }
    // Reached when the read succeeds. The empty string returned next also fails the caller's
    // comparison with the expected message.
    ADD_FAILURE() << "no exception";
    return {};
}

// Each record is read, written, read again and written again. The first write must give the
// current layout whatever version went in, and the second must repeat the first.
TEST(MaterialStreamTest, StandardMaterialReadsEveryVersionAndWritesTheCurrentLayout) {
    struct Case {
        const char* label;
        FormatVersion format;
        int version;
        bool computed;
        std::uint32_t low;
        std::uint32_t high;
    };
    // A stored UID is taken as stored, even when it is not the hash of the
    // identity text; without one the UID waits to be computed.
    const Case cases[] = {
        {"version 3, format 1.0.0.2", kFormatVersion1002, 3, true, 0x11223344U, 0x55667788U},
        {"version 3, format 1.0.0.1", kFormatVersion1001, 3, true, 0x11223344U, 0x55667788U},
        {"version 2", kFormatVersion1002, 2, false, 0, 0},
        {"legacy", kFormatVersion1000, 1, false, 0, 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.label);
        // The same hash goes into the builder for every row, but versions 2 and 1 have no field
        // for it. That is why their rows expect false and two zeros instead of these halves.
        const auto material =
            readMaterial(standardRecord(test.format, test.version, "Chrome", 1, 0x11223344U, 0x55667788U), test.format);
        ASSERT_NE(material.get(), nullptr);
        EXPECT_STREQ(material->getType().getName(), "StandardMaterial");
        EXPECT_EQ(material->getName(), "Chrome");
        EXPECT_EQ(material->isUIDComputed(), test.computed);
        EXPECT_EQ(material->getUID().hash.valueLO, test.low);
        EXPECT_EQ(material->getUID().hash.valueHI, test.high);

        // Written back: the version 3 layout, byte for byte, and stable.
        const std::vector<std::uint8_t> first = written(*material, false);
        // For the legacy row this builds a version 3 record with computed byte 0 and both halves
        // 0: neither reading the old record nor writing it computes the UID.
        const Fields expected = standardRecord(kFormatVersion1002, 3, "Chrome", test.computed ? 1 : 0, test.low,
                                               test.high);
        EXPECT_EQ(first, expected.bytes().vec());
        const auto again = readMaterial(fieldsOf(first), kFormatVersion1002);
        ASSERT_NE(again.get(), nullptr);
        EXPECT_EQ(written(*again, false), first);
    }
}

TEST(MaterialStreamTest, AMaterialWithoutAStoredUIDHashesItsIdentityText) {
    const auto material = readMaterial(standardRecord(kFormatVersion1002, 2, "StandardMaterial"), kFormatVersion1002);
    ASSERT_NE(material.get(), nullptr);
    // Checked before ensureUID, so that the halves expected below can only come from hashing. The
    // record is version 2 and holds no hash.
    ASSERT_FALSE(material->isUIDComputed());
    const MaterialUID& uid = material->ensureUID();
    EXPECT_TRUE(material->isUIDComputed());
    EXPECT_EQ(uid.hash.valueLO, kStandardLO);
    EXPECT_EQ(uid.hash.valueHI, kStandardHI);
}

TEST(MaterialStreamTest, AHashCutShortFailsNamingTheHalfAndLeavesTheUIDToCompute) {
    Fields body(false);
    // The flag byte 1 announces a hash, but the body stops after the low half, 7, so the high half
    // is the first value that cannot be read.
    body.suid(3).suid(2).objectPart("StandardMaterial", false).str("Chrome").byte(1).i32(7);
    const Fields bytes = record(false, kFormatVersion1002, "StandardMaterial", 3, body);

    stream::MemoryStream in(stream::MemoryStream::kView, bytes.bytes().vec().data(), bytes.bytes().size());
    auto serializer = core::Serializer::withRegisteredFactories();
    ::core::SmartPtr<StandardMaterial> material(new StandardMaterial());
    try {
        // The test passes in its own material instead of letting the reader make one. It needs the
        // address of the UID for the expected message, and the object must survive the exception
        // to be examined.
        core::readObject(*serializer, core::kAnyType, material.get(), in);
        FAIL() << "no exception";
    } catch (const stream::IOException& exception) {
        EXPECT_EQ(exception.getMessage(), "Error deserializing object [" + hex8(&material->getUID()) +
                                              "]: MaterialUID::hash.valueHI");
    }
    // The name comes before the hash in the body and is kept. The flag must stay false although
    // the stream said 1, or a half-read hash would count as a finished UID.
    EXPECT_EQ(material->getName(), "Chrome");
    EXPECT_FALSE(material->isUIDComputed());
}

TEST(MaterialStreamTest, SimpleMaterialRoundTripsItsRequestedShaderNameAndStoredUID) {
    struct Case {
        const char* label;
        std::uint8_t computed;
        std::uint32_t low;
        std::uint32_t high;
    };
    const Case cases[] = {
        {"no stored UID", 0, 0, 0},
        // A stored UID stands even when it is not the identity text's hash.
        {"a stored UID", 1, 0x11223344U, 0x55667788U},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.label);
        const Fields bytes = record(false, kFormatVersion1002, "SimpleMaterial", 1,
                                    simpleBody("<default.shader>", test.computed, test.low, test.high));
        const auto material = readMaterial(bytes, kFormatVersion1002);
        auto* simple = dynamic_cast<SimpleMaterial*>(material.get());
        ASSERT_NE(simple, nullptr);
        EXPECT_EQ(simple->getName(), "SimpleMaterial");
        EXPECT_EQ(simple->getRequestedShaderName(), "<default.shader>");
        // Nothing resolves while reading: a fresh material has no shader yet.
        EXPECT_EQ(simple->getShader(), nullptr);
        EXPECT_EQ(simple->isUIDComputed(), test.computed == 1);
        EXPECT_EQ(simple->getUID().hash.valueLO, test.low);
        EXPECT_EQ(simple->getUID().hash.valueHI, test.high);

        // The input is already in the current layout, so the first write is compared with the
        // input itself and not with a separately built record.
        const std::vector<std::uint8_t> first = written(*simple, false);
        EXPECT_EQ(first, bytes.bytes().vec());
        const auto again = readMaterial(fieldsOf(first), kFormatVersion1002);
        ASSERT_NE(again.get(), nullptr);
        EXPECT_EQ(written(*again, false), first);
    }
}

TEST(MaterialStreamTest, SimpleMaterialRefusesBothOldFormats) {
    // Format 1.0.0.1: the record's SUID picks the reader, the body has none.
    Fields versioned(false);
    // Compared with simpleBody the leading SUID 1 is gone: this 3 belongs to the Material part.
    // The 1 passed to record leads to deserializeLegacy1.
    versioned.suid(3).add(materialPart("SimpleMaterial", "SimpleMaterial", 3)).str("<error.shader>");
    EXPECT_EQ(readFailure<::core::UnsupportedOperationException>(
                  record(false, kFormatVersion1001, "SimpleMaterial", 1, versioned), kFormatVersion1001),
              "SimpleMaterial::deserializeLegacy1 is deprecated");

    Fields legacy(false);
    // Type name, material name and shader name, without SUIDs. The record carries version 0, and
    // the message shows that it is the other old reader that refuses.
    legacy.objectPart("SimpleMaterial", true).str("SimpleMaterial").str("<error.shader>");
    EXPECT_EQ(readFailure<::core::UnsupportedOperationException>(
                  record(false, kFormatVersion1000, "SimpleMaterial", 0, legacy), kFormatVersion1000),
              "SimpleMaterial::deserializeLegacy0 is deprecated");
}

TEST(MaterialStreamTest, IdentityTextsAndTheirUIDs) {
    StandardMaterial standard;
    EXPECT_EQ(standard.identityText(), "StandardMaterial:StandardMaterial");
    // Copied by value. A reference could name the material's own UID, and the comparison with the
    // second ensureUID would then compare the object with itself.
    const MaterialUID first = standard.ensureUID();
    EXPECT_EQ(first.hash.valueLO, kStandardLO);
    EXPECT_EQ(first.hash.valueHI, kStandardHI);
    EXPECT_EQ(standard.ensureUID(), first);

    SimpleMaterial simple;
    EXPECT_EQ(simple.getRequestedShaderName(), "");
    // The text joins type name, material name and requested shader name with colons, so without a
    // shader name it ends in a colon. The hashes further down differ by that last part.
    EXPECT_EQ(simple.identityText(), "SimpleMaterial:SimpleMaterial:");
    simple.setRequestedShaderName("<error.shader>");
    EXPECT_EQ(simple.ensureUID().hash.valueLO, 0x43d18bb8U);
    EXPECT_EQ(simple.ensureUID().hash.valueHI, 0x50ddc3eaU);

    // The same name again (or none for none) keeps the computed UID.
    simple.setRequestedShaderName("<error.shader>");
    EXPECT_TRUE(simple.isUIDComputed());
    // Another name changes the identity text, so the hash is out of date and the flag drops. The
    // next ensureUID hashes the new text.
    simple.setRequestedShaderName("<default.shader>");
    EXPECT_FALSE(simple.isUIDComputed());
    EXPECT_EQ(simple.ensureUID().hash.valueLO, 0x96408fd6U);
    EXPECT_EQ(simple.ensureUID().hash.valueHI, 0xd7403287U);

    SimpleMaterial unnamed;
    unnamed.ensureUID();
    // Null counts as the empty name the material already has, so the UID stays computed.
    unnamed.setRequestedShaderName(static_cast<const char*>(nullptr));
    EXPECT_TRUE(unnamed.isUIDComputed());
    EXPECT_EQ(unnamed.getUID().hash.valueLO, 0x81f8c5a6U);
}

// No renderer, so no default shader: whatever the kind, a material without a
// shader reports nothing to draw instead of dereferencing none.
TEST(MaterialStreamTest, MaterialsWithoutAShaderDrawNothing) {
    // An instance left over from an earlier test could bring a default shader, and the zero passes
    // expected below would no longer follow.
    ASSERT_EQ(renderer::Renderer::getInstance(), nullptr);
    SimpleMaterial simple;
    StandardMaterial standard;
    // The two addresses have different types, and a braced list in a range-based for needs one
    // common type, hence the casts.
    for (Material* material : {static_cast<Material*>(&simple), static_cast<Material*>(&standard)}) {
        SCOPED_TRACE(material->getType().getName());
        std::unique_ptr<renderer::MaterialInfo> info(material->createInfo(nullptr));
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->mMaterial, material);
        EXPECT_EQ(material->beginPasses(*info), 0);
        EXPECT_EQ(material->nextMaterialPass(*info, 0), 0u);
        EXPECT_FALSE(material->usesAttribute(*info, geometry::POSITION));
    }
}

TEST(MaterialStreamTest, MaterialsCannotBeCloned) {
    StandardMaterial standard;
    core::CloningOptions options;
    // An exception class derived from ::core::Exception passes too, so the check does not pin down
    // which kind the refusal uses.
    EXPECT_THROW(standard.clone(options), ::core::Exception);
}

} // namespace
} // namespace norvo::test
