// Meshes in the stream: hand-written records of every version, read, written
// in the current form, read back and written again; the material messages;
// a material record that fails in the middle leaves the mesh data after it
// readable.

#include "scene/FrameStreams.h"

#include "geometry/MeshData.h"
#include "model/Mesh.h"
#include "object/Serializer.h"
#include "shading/Material.h"
#include "shading/MaterialInfo.h"
#include "shading/MaterialManager.h"
#include "shading/StandardMaterial.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <string_view>

namespace norvo::test {
namespace {

using core::FormatVersion;
using renderer::Material;
using renderer::MaterialManager;
using scene::Mesh;

// The default id of a material record, used for the inputs. The expected output passes small ids
// instead, since the writer numbers the objects it shares.
constexpr std::uint32_t kUnshared = 0xFFFFFFFF;

// The defaults describe a record that reads well. The order of the fields matters, because one
// test fills the whole struct by position.
struct MaterialFields {
    std::string_view name = "Chrome";
    // The type the Object part names; another one fails inside the record.
    std::string_view objectPartType = "StandardMaterial";
    // The flag and the two halves of the hash go only into the version 3 body; the legacy body
    // leaves all three out.
    std::uint8_t computed = 1;
    std::uint32_t low = 0x11223344;
    std::uint32_t high = 0x55667788;
};

// A "StandardMaterial" record: version 3 (the Material part with the flag
// and the hash), or the legacy body in format 1.0.0.0.
Fields materialRecord(bool swap, FormatVersion format, const MaterialFields& m, std::uint32_t id = kUnshared) {
    Fields body(swap);
    if (!(format > core::kFormatVersion1000)) {
        body.objectPart(m.objectPartType, true).str(m.name);
        return record(swap, format, "StandardMaterial", 1, body, id);
    }
    // Where the format keeps the version inside the body, it must come first. Otherwise the 3
    // handed to record() is the only place that states it; the 2 of the inner part is written
    // either way.
    if (bodyHasSUID(format)) {
        body.suid(3);
    }
    body.suid(2).objectPart(m.objectPartType, false).str(m.name).byte(m.computed).i32(m.low).i32(m.high);
    return record(swap, format, "StandardMaterial", 3, body, id);
}

// The values all differ, so that two fields read in the wrong order show up. The second range
// value comes back as the scan count, 6, and the third as the index count, 9.
struct MeshFields {
    std::int32_t start = 3;
    Mesh::RangeValues values = {11, 6, 9, 13, 14};
    std::uint32_t primitive = Mesh::PRIMITIVE_TRIANGLE_FAN;
    std::uint32_t version3Value = 0x55;
    std::uint8_t flag = 1;
};

// The active counts are one below the full ones, 3 of 4 vertices and 5 of 6 indices, so a reader
// that mixes them up fails the checks.
MeshSpec meshDataFields() {
    MeshSpec fields;
    fields.vertexCount = 4;
    fields.activeVertexCount = 3;
    fields.indexCount = 6;
    fields.activeIndexCount = 5;
    // No attributes: the mask says which ones are written.
    fields.mask = 0;
    return fields;
}

// A "Mesh" record. Version 1 is the legacy body (always in format 1.0.0.0);
// before version 3 the material is the old one, which is read and dropped;
// from version 3 on it follows the has-material byte, when given.
Fields meshObject(bool swap, FormatVersion format, int version, const FrameFields& frame, const MeshFields& m,
                  const Fields* material, const Fields& meshData, const Fields& skin) {
    // Two separate conditions: the old format forces the legacy body whatever version is passed,
    // while version 1 in a newer format has the legacy body but still states its version the newer
    // way.
    const bool legacyFormat = !(format > core::kFormatVersion1000);
    const bool legacy = legacyFormat || version == 1;
    Fields body(swap);
    if (!legacyFormat && bodyHasSUID(format)) {
        body.suid(static_cast<std::uint32_t>(version));
    }
    body.add(legacy ? frameBody(swap, format, 1, frame, {}, false) : frameBody(swap, format, 3, frame, {}, true));
    body.i32(static_cast<std::uint32_t>(m.start));
    for (const std::int32_t value : m.values) {
        body.i32(static_cast<std::uint32_t>(value));
    }
    body.raw32(m.primitive);
    // A null material is allowed only on this branch, where it becomes a has-material byte of 0
    // with no record after it. Older versions have no such byte, so their callers must pass a
    // material.
    if (!legacy && version >= 3) {
        body.i32(m.version3Value).byte(material != nullptr ? 1 : 0);
        if (material != nullptr) {
            body.add(*material);
        }
    } else {
        body.add(*material);
    }
    body.add(meshData).add(skin);
    // The version 4 flag is the last byte, behind the mesh data and the skin. It is read correctly
    // only if everything before it was consumed exactly.
    if (!legacy && version >= 4) {
        body.byte(m.flag);
    }
    // In the old format the header states 1 even if the caller asked for another version, to match
    // the body chosen above.
    return record(swap, format, "Mesh", legacyFormat ? 1 : static_cast<std::uint32_t>(version), body);
}

FrameFields meshFrame() {
    FrameFields frame;
    frame.type = "Mesh";
    frame.name = "m";
    frame.custom = 0;
    // What every version reads back, so the written form is one.
    frame.visible = std::numeric_limits<float>::max();
    frame.update = std::numeric_limits<float>::max();
    return frame;
}

class MeshStreamTest : public ::testing::Test {
protected:
    // The default material is a static that the reader falls back to, so it must exist before a
    // test reads its first record.
    MeshStreamTest() { Material::sDefaultMaterial = new renderer::StandardMaterial(); }
    ~MeshStreamTest() override {
        // A manager created by a test is removed here, so that the next test of this fixture
        // starts without one. The messages about a missing manager depend on that.
        MaterialManager::destroy();
        Material::sDefaultMaterial = nullptr;
    }
};

// Each row goes through both byte orders: read the input, check the mesh, write it, and compare
// with hand-built version 4 bytes. Those bytes are then read and written once more and must not
// change.
TEST_F(MeshStreamTest, RecordsOfEveryVersionReadAndWriteBackStably) {
    struct Case {
        const char* what;
        FormatVersion format;
        int version;
        bool withMaterial;
    };
    const Case cases[] = {
        {"version 4", core::kFormatVersion1002, 4, true},
        {"version 3", core::kFormatVersion1002, 3, true},
        {"version 3 without a material", core::kFormatVersion1002, 3, false},
        {"version 4 through the header's SUID", core::kFormatVersion1001, 4, true},
        {"version 2", core::kFormatVersion1002, 2, true},
        {"legacy body under SUID 1", core::kFormatVersion1002, 1, true},
        {"legacy format", core::kFormatVersion1000, 1, true},
    };
    for (bool swap : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (swap ? ", swapped" : ""));
            const bool oldMaterial = c.version < 3 || c.format == core::kFormatVersion1000;
            MaterialFields materialFields;
            if (oldMaterial) {
                // A name of its own tells the record's material from the default one, should the
                // old material survive the read.
                materialFields.name = "Old";
            }
            const Fields material = materialRecord(swap, c.format, materialFields);
            const MeshFields fields;
            const Fields input =
                meshObject(swap, c.format, c.version, meshFrame(), fields, c.withMaterial ? &material : nullptr,
                           test::meshRecord(swap, c.format, false, meshDataFields()), nullRecord(swap, c.format));

            // The capture has to exist before the read, since the messages checked below are
            // logged while the record is being read.
            LogCapture log;
            ::core::SmartPtr<core::Object> object = readTop(input, c.format);
            auto* mesh = dynamic_cast<Mesh*>(object.get());
            ASSERT_NE(mesh, nullptr);
            EXPECT_EQ(mesh->getName(), "m");
            EXPECT_EQ(mesh->getIndexStart(), 3);
            EXPECT_EQ(mesh->getRangeValues(), fields.values);
            EXPECT_EQ(mesh->getScanCount(), 6);
            EXPECT_EQ(mesh->getIndexCount(), 9);
            EXPECT_EQ(mesh->getPrimitiveType(), Mesh::PRIMITIVE_TRIANGLE_FAN);
            const bool hasVersion3 = !oldMaterial;
            EXPECT_EQ(mesh->getVersion3Value(), hasVersion3 ? 0x55 : 0);
            // Version 3 input has no flag byte, so the mesh reports 0 although the fields hold 1;
            // the same 0 is then expected in the written form.
            EXPECT_EQ(mesh->getVersion4Flag(), !oldMaterial && c.version >= 4 ? 1 : 0);
            ASSERT_NE(mesh->getMeshData(), nullptr);
            EXPECT_EQ(mesh->getMeshData()->getVertexCount(), 4);
            EXPECT_EQ(mesh->getMeshData()->getActiveIndexCount(), 5);
            EXPECT_EQ(mesh->getSkin(), nullptr);
            // Plain mesh data cannot be picked.
            EXPECT_EQ(mesh->getPickData().getMeshData(), nullptr);

            if (oldMaterial) {
                // The old material is dropped for the standard one.
                EXPECT_EQ(mesh->getMaterial(), Material::sDefaultMaterial.get());
                // No range warning is logged either, although start 3 plus count 9 ends at 12 and
                // the data has only 6 indices: mesh data that cannot be picked draws no such
                // message.
                EXPECT_TRUE(log.messages().empty());
            } else if (c.withMaterial) {
                ASSERT_NE(mesh->getMaterial(), nullptr);
                EXPECT_EQ(mesh->getMaterial()->getName(), "Chrome");
                EXPECT_EQ(mesh->getMaterial()->getType().getName(), std::string("StandardMaterial"));
                EXPECT_EQ(mesh->getMaterial()->getUID().hash.valueLO, 0x11223344u);
                EXPECT_EQ(mesh->getMaterial()->getUID().hash.valueHI, 0x55667788u);
                // Comparing the whole list also proves that nothing else was logged. With no
                // manager present, the material takes the direct route and the notice about it is
                // expected even on success.
                EXPECT_EQ(log.messages(),
                          std::vector<std::string>{"No MaterialManager exists yet. Trying direct deserialization!"});
            } else {
                EXPECT_EQ(mesh->getMaterial(), nullptr);
                EXPECT_EQ(mesh->getMaterialInfo(), nullptr);
                // The has-material byte of 0 is reported first, and the missing material a second
                // time once the mesh is left without one. No default steps in here, unlike after a
                // failed record.
                EXPECT_EQ(log.messages(),
                          (std::vector<std::string>{"No material serialized for mesh 'm'. Skipping deserialization.",
                                                    "Mesh 'm' has no material!"}));
            }
            if (mesh->getMaterial() != nullptr) {
                ASSERT_NE(mesh->getMaterialInfo(), nullptr);
                // The info points back to both its material and its mesh, so it belongs to this
                // pair and cannot serve another mesh.
                EXPECT_EQ(mesh->getMaterialInfo()->mMaterial, mesh->getMaterial());
                EXPECT_EQ(mesh->getMaterialInfo()->mObject, mesh);
            }

            // The current form: version 4, the material (shared, id 0) and
            // then the mesh data (shared, the next id).
            FrameFields current = meshFrame();
            // The frame fields hold no rule that matches a mesh read from the stream, so the
            // expected byte is taken from the mesh itself.
            current.pickRule = static_cast<std::uint8_t>(mesh->getPickData().getPRule());
            MeshFields written = fields;
            written.version3Value = hasVersion3 ? 0x55 : 0;
            written.flag = mesh->getVersion4Flag();
            MaterialFields writtenMaterial = materialFields;
            // Filled by position: name, object part type, flag, then the two hash halves.
            if (oldMaterial) {
                // The default material, its UID never computed.
                writtenMaterial = MaterialFields{"StandardMaterial", "StandardMaterial", 0, 0, 0};
            }
            const Fields currentMaterial = materialRecord(swap, core::kFormatVersion1002, writtenMaterial, 0);
            const bool writesMaterial = mesh->getMaterial() != nullptr;
            // Ids follow the order of writing. With a material it takes 0 and the mesh data 1; in
            // the row without one the mesh data moves up to 0.
            const std::uint32_t meshDataId = writesMaterial ? 1 : 0;
            const Fields expected = meshObject(
                swap, core::kFormatVersion1002, 4, current, written, writesMaterial ? &currentMaterial : nullptr,
                test::meshRecord(swap, core::kFormatVersion1002, false, meshDataFields(), meshDataId),
                nullRecord(swap, core::kFormatVersion1002));
            const std::vector<std::uint8_t> first = test::written(*mesh, swap);
            EXPECT_EQ(first, expected.bytes().vec());
            ::core::SmartPtr<core::Object> back = readTop(expected, core::kFormatVersion1002);
            auto* again = dynamic_cast<Mesh*>(back.get());
            ASSERT_NE(again, nullptr);
            // The bytes of the current form must reproduce themselves, so a load followed by a
            // save changes nothing after the first conversion.
            EXPECT_EQ(test::written(*again, swap), first);
        }
    }
}

TEST_F(MeshStreamTest, AnOldMaterialIsReplacedByTheManagersStandardMaterial) {
    MaterialManager& manager = MaterialManager::create();
    ::core::SmartPtr<Material> registered(new renderer::StandardMaterial());
    renderer::MaterialUID uid;
    uid.hash.valueLO = 3;
    manager.registerMaterial(uid, registered.get(), "StandardMaterial");
    // Guards the check at the end: if both were one object, it could not tell the manager's
    // material from the static default.
    ASSERT_NE(registered.get(), Material::sDefaultMaterial.get());
    MaterialFields old;
    old.name = "Old";
    const Fields material = materialRecord(false, core::kFormatVersion1002, old);
    // Version 2 puts the mesh on the path where the record's material is read and dropped, which
    // is where the replacement is looked up.
    const Fields input = meshObject(false, core::kFormatVersion1002, 2, meshFrame(), MeshFields{}, &material,
                                    test::meshRecord(false, core::kFormatVersion1002, false, meshDataFields()),
                                    nullRecord(false, core::kFormatVersion1002));
    ::core::SmartPtr<core::Object> object = readTop(input, core::kFormatVersion1002);
    auto* mesh = dynamic_cast<Mesh*>(object.get());
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->getMaterial(), registered.get());
}

// Covers both routes to a material, direct and through the manager, with a record that breaks
// inside, one whose class is unknown, and one that reads well.
TEST_F(MeshStreamTest, FailedMaterialRecordLeavesTheMeshDataReadable) {
    struct Case {
        const char* what;
        Fields material;
        bool withManager;
        // The error line of the failure, if it logs one.
        const char* error;
        // Defaults to false, so only the last row has to state it.
        bool readsWell = false;
    };
    MaterialFields wrongPart;
    // The outer record still names a known material class. The mismatch lies in its Object part,
    // so the failure comes after reading has begun.
    wrongPart.objectPartType = "Frame";
    MaterialFields fine;
    const Fields unknownType = record(false, core::kFormatVersion1002, "NoSuchMaterial", 3, Fields(false).tag("BODY"));
    const char* const directError =
        "Unable to deserialize material. Maybe there are missing material factories in the MaterialManager?";
    const Case cases[] = {
        {"failing inside, read directly", materialRecord(false, core::kFormatVersion1002, wrongPart), false,
         directError},
        {"failing inside, through the manager", materialRecord(false, core::kFormatVersion1002, wrongPart), true,
         "MaterialManager::error deserializing material"},
        {"unknown class, read directly", unknownType, false, directError},
        {"unknown class, through the manager", unknownType, true, nullptr},
        {"read well through the manager", materialRecord(false, core::kFormatVersion1002, fine), true, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The rows alternate between having a manager and not, so the one left by the previous row
        // must go first.
        MaterialManager::destroy();
        if (c.withManager) {
            MaterialManager::create();
        }
        const Fields input = meshObject(false, core::kFormatVersion1002, 4, meshFrame(), MeshFields(), &c.material,
                                        test::meshRecord(false, core::kFormatVersion1002, false, meshDataFields()),
                                        nullRecord(false, core::kFormatVersion1002));
        LogCapture log;
        // readTop also checks that the whole input was read.
        ::core::SmartPtr<core::Object> object = readTop(input, core::kFormatVersion1002);
        auto* mesh = dynamic_cast<Mesh*>(object.get());
        ASSERT_NE(mesh, nullptr);
        ASSERT_NE(mesh->getMeshData(), nullptr);
        // These counts sit behind the material record. A reader left in the middle of that record
        // would take its remaining bytes for mesh data, and the 4, the 6 and the flag at the end
        // would not come out right.
        EXPECT_EQ(mesh->getMeshData()->getVertexCount(), 4);
        EXPECT_EQ(mesh->getMeshData()->getIndexCount(), 6);
        EXPECT_EQ(mesh->getSkin(), nullptr);
        EXPECT_EQ(mesh->getVersion4Flag(), 1);
        // A null error means that the row makes no claim about an error line, not that the log
        // must be empty.
        if (c.error != nullptr) {
            EXPECT_TRUE(log.contains(c.error));
        }
        // After a failure the default takes the material's place, so the mesh does not end up
        // without one.
        EXPECT_FALSE(log.contains("Mesh 'm' has no material!"));
        if (c.readsWell) {
            ASSERT_NE(mesh->getMaterial(), nullptr);
            EXPECT_EQ(mesh->getMaterial()->getName(), "Chrome");
            // Reading through the manager also registers the material, so a lookup by name gives
            // the very object the mesh holds.
            EXPECT_EQ(MaterialManager::getInstance()->findByName("Chrome"), mesh->getMaterial());
        } else {
            EXPECT_EQ(mesh->getMaterial(), Material::sDefaultMaterial.get());
        }
    }
}

TEST_F(MeshStreamTest, WithoutAnyDefaultTheMeshHasNoMaterial) {
    // Takes away the fixture's default, and no manager exists either, so the reader has nothing
    // left to fall back to.
    Material::sDefaultMaterial = nullptr;
    const Fields unknownType = record(false, core::kFormatVersion1002, "NoSuchMaterial", 3, Fields(false).tag("BODY"));
    const Fields input = meshObject(false, core::kFormatVersion1002, 3, meshFrame(), MeshFields(), &unknownType,
                                    test::meshRecord(false, core::kFormatVersion1002, false, meshDataFields()),
                                    nullRecord(false, core::kFormatVersion1002));
    LogCapture log;
    ::core::SmartPtr<core::Object> object = readTop(input, core::kFormatVersion1002);
    auto* mesh = dynamic_cast<Mesh*>(object.get());
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->getMaterial(), nullptr);
    // The order shows the steps: the direct attempt, the class that cannot be created, the failed
    // material, and last the mesh without one.
    EXPECT_EQ(log.messages(),
              (std::vector<std::string>{
                  "No MaterialManager exists yet. Trying direct deserialization!",
                  "Unable to create object instance for type name 'NoSuchMaterial'. Skipping object stream read.",
                  "Unable to deserialize material. Maybe there are missing material factories in the MaterialManager?",
                  "Mesh 'm' has no material!"}));
}

} // namespace
} // namespace norvo::test
