// The material manager: its two maps, and material records read through it,
// shared, clashing, failing and missing.

#include "geometry/GeometryStreams.h"
#include "renderer/LogCapture.h"

#include "core/Logger.h"
#include "object/MemoryStream.h"
#include "object/Serializer.h"
#include "shading/MaterialManager.h"
#include "shading/SimpleMaterial.h"
#include "shading/StandardMaterial.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace norvo::test {
namespace {

using core::kFormatVersion1002;
using renderer::Material;
using renderer::MaterialManager;
using renderer::MaterialUID;
using renderer::SimpleMaterial;
using renderer::StandardMaterial;

// A standard material's record with the hash stored as computed.
Fields standardRecord(const char* name, std::uint32_t id, std::uint32_t low, std::uint32_t high,
                      const char* typeInBody = "StandardMaterial") {
    Fields body(false);
    // The byte 1 announces the stored hash, low word before high word. typeInBody is separate from
    // the type in the record's frame, so a test can make the two disagree and have the read fail
    // halfway through the body.
    body.suid(3).suid(2).objectPart(typeInBody, false).str(name).byte(1).i32(low).i32(high);
    return record(false, kFormatVersion1002, "StandardMaterial", 3, body, id);
}

// Stands for an object already read under that id. It resolves only through the serializer that
// read the full record.
Fields backReference(std::uint32_t id) {
    Fields out(false);
    out.tag("OREF").i32(id).i32(0);
    return out;
}

class MaterialManagerTest : public ::testing::Test {
protected:
    // The default material is static and would otherwise outlive the test and reach the next one.
    void TearDown() override { Material::sDefaultMaterial = nullptr; }

    // Reads one material through the manager, then the int32 marker that
    // follows it in the stream.
    Material* readWithMarker(const Fields& records, std::int32_t& marker) {
        // The stream reads from the member's storage, so the bytes must outlive this call. The
        // marker is appended before data() is taken, because growing the vector can move its
        // contents.
        mBytes = records;
        mBytes.i32(0x4D524B52U);
        mStream = std::make_unique<stream::MemoryStream>(stream::MemoryStream::kView, mBytes.bytes().vec().data(),
                                                          mBytes.bytes().size());
        Material* material = manager.deserializeMaterial(*mStream, *mSerializer);
        marker = 0;
        EXPECT_TRUE(mStream->readInt32(marker));
        return material;
    }

    MaterialManager manager;
    ::core::SmartPtr<core::Serializer> mSerializer = core::Serializer::withRegisteredFactories();
    Fields mBytes{false};
    // Declared after mBytes, and so destroyed before the bytes it was opened on.
    std::unique_ptr<stream::MemoryStream> mStream;
    testing::LogCapture log;
};

TEST_F(MaterialManagerTest, KeepsTheFirstMaterialOfAUIDAndTheLastOfAName) {
    ::core::SmartPtr<Material> first(new StandardMaterial());
    ::core::SmartPtr<Material> second(new StandardMaterial());
    MaterialUID uid;
    uid.hash.valueLO = 1;
    uid.hash.valueHI = 2;
    // The same two words in the other order. A lookup that mixed them symmetrically would take 1,
    // 2 and 2, 1 for one identity.
    MaterialUID swapped;
    swapped.hash.valueLO = 2;
    swapped.hash.valueHI = 1;

    manager.registerMaterial(uid, first.get(), "Chrome");
    // The same UID and name again with another material: the UID map keeps its entry while the
    // name map replaces its own.
    manager.registerMaterial(uid, second.get(), "Chrome");
    EXPECT_EQ(manager.findByUID(uid), first.get());
    EXPECT_EQ(manager.findByUID(swapped), nullptr);
    EXPECT_EQ(manager.findByName("Chrome"), second.get());
    EXPECT_EQ(manager.findByName("Glass"), nullptr);
    EXPECT_EQ(manager.findByName(nullptr), nullptr);
    // The manager holds its own references.
    EXPECT_EQ(first->getRefCount(), 2);
    // One reference is the local pointer and one belongs to a map. The first material has the UID
    // map's and lost the name map's when it was replaced; the second has only the name map's.
    EXPECT_EQ(second->getRefCount(), 2);
}

TEST_F(MaterialManagerTest, TheSameRecordTwiceIsOneInstanceWithoutAClash) {
    Fields records(false);
    records.add(standardRecord("Chrome", 1, 10, 20)).add(backReference(1));
    mBytes = records;
    stream::MemoryStream in(stream::MemoryStream::kView, mBytes.bytes().vec().data(), mBytes.bytes().size());

    Material* first = manager.deserializeMaterial(in, *mSerializer);
    Material* second = manager.deserializeMaterial(in, *mSerializer);
    ASSERT_NE(first, nullptr);
    // The back reference yields the object already registered. A clash means a different instance
    // under the same UID, so meeting the same one again logs no warning.
    EXPECT_EQ(second, first);
    EXPECT_EQ(in.available(), 0);
    EXPECT_EQ(manager.findByName("Chrome"), first);
    MaterialUID uid;
    uid.hash.valueLO = 10;
    uid.hash.valueHI = 20;
    EXPECT_EQ(manager.findByUID(uid), first);
    EXPECT_TRUE(log.at(logging::LEVEL_WARNING).empty());
}

TEST_F(MaterialManagerTest, ASecondInstanceOfAnIdentityClashesAndIsStillReturned) {
    Fields records(false);
    // Neither stores a UID: both hash StandardMaterial:StandardMaterial.
    Fields body(false);
    body.suid(2).suid(2).objectPart("StandardMaterial", false).str("StandardMaterial");
    // Two full records, not a record and a back reference, so the serializer builds two separate
    // objects with equal hashes.
    records.add(record(false, kFormatVersion1002, "StandardMaterial", 2, body))
        .add(record(false, kFormatVersion1002, "StandardMaterial", 2, body));
    mBytes = records;
    stream::MemoryStream in(stream::MemoryStream::kView, mBytes.bytes().vec().data(), mBytes.bytes().size());

    ::core::SmartPtr<Material> first(manager.deserializeMaterial(in, *mSerializer));
    ::core::SmartPtr<Material> second(manager.deserializeMaterial(in, *mSerializer));
    ASSERT_NE(first.get(), nullptr);
    ASSERT_NE(second.get(), nullptr);
    EXPECT_NE(second.get(), first.get());
    EXPECT_TRUE(second->isUIDComputed());
    EXPECT_EQ(second->getUID(), first->getUID());
    EXPECT_EQ(manager.findByUID(first->getUID()), first.get());
    // Unlike two direct calls of registerMaterial(), where the last name wins, a clash leaves the
    // name with the first material. The second is in neither map and lives on through the caller's
    // reference.
    EXPECT_EQ(manager.findByName("StandardMaterial"), first.get());
    EXPECT_EQ(log.at(logging::LEVEL_WARNING),
              std::vector<std::string>{
                  "MaterialUID clash: deserialized material (StandardMaterial:StandardMaterial) is not the same "
                  "instance as the already existing one (StandardMaterial:StandardMaterial)"});
}

TEST_F(MaterialManagerTest, AClashNamesTheReadMaterialFirstAndTheRegisteredOneSecond) {
    // Two stored UIDs alike on materials of different kinds and names.
    Fields simple(false);
    simple.suid(1).suid(3).suid(2).objectPart("SimpleMaterial", false).str("Brass").byte(1).i32(7).i32(9).str(
        "<default.shader>");
    Fields records(false);
    // The stored words 7 and 9 are equal in both records. Stored hashes are used as they are, so
    // even a different type and name do not keep the two apart.
    records.add(standardRecord("Chrome", 0xFFFFFFFF, 7, 9))
        .add(record(false, kFormatVersion1002, "SimpleMaterial", 1, simple));
    mBytes = records;
    stream::MemoryStream in(stream::MemoryStream::kView, mBytes.bytes().vec().data(), mBytes.bytes().size());
    ::core::SmartPtr<Material> first(manager.deserializeMaterial(in, *mSerializer));
    ::core::SmartPtr<Material> second(manager.deserializeMaterial(in, *mSerializer));
    ASSERT_NE(second.get(), nullptr);
    EXPECT_EQ(second->getName(), "Brass");
    EXPECT_EQ(log.at(logging::LEVEL_WARNING),
              std::vector<std::string>{"MaterialUID clash: deserialized material (SimpleMaterial:Brass) is not the same "
                                       "instance as the already existing one (StandardMaterial:Chrome)"});
}

// A record that fails inside is skipped to its end (the marker after it is
// read from its own bytes) and the default material takes its place.
TEST_F(MaterialManagerTest, AFailedRecordGivesTheDefaultAndLeavesWhatFollowsReadable) {
    struct Case {
        const char* label;
        Fields records;
        bool withDefault;
        // Whether an exception is expected on the way, which is visible only as an extra error in
        // the log. An unknown class and a null record give no material without one.
        bool throws;
    };
    Fields unknown(false);
    unknown.str("x");
    Fields wrongKind(false);
    wrongKind.suid(2).suid(2).objectPart("NamedObject", false).str("n");
    const Case cases[] = {
        // The Object part names another type: thrown in the middle of the body.
        {"fails inside", standardRecord("Chrome", 0xFFFFFFFF, 1, 2, "StandardMaterialX"), true, true},
        {"fails inside, no default", standardRecord("Chrome", 0xFFFFFFFF, 1, 2, "StandardMaterialX"), false, true},
        {"not a material", record(false, kFormatVersion1002, "NamedObject", 2, wrongKind), true, true},
        {"unknown class", record(false, kFormatVersion1002, "GlassMaterial", 1, unknown), true, false},
        {"null record", nullRecord(false, kFormatVersion1002), true, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.label);
        // The log is shared by all rounds, and the check below compares the complete list of
        // messages.
        log.clear();
        Material::sDefaultMaterial = test.withDefault ? new StandardMaterial() : nullptr;
        std::int32_t marker = 0;
        Material* material = readWithMarker(test.records, marker);
        EXPECT_EQ(material, Material::sDefaultMaterial.get());
        // The marker comes out right only if the stream stands exactly at the end of the record.
        // For the failing body that means the rest was skipped, however far the read had got.
        EXPECT_EQ(marker, 0x4D524B52);
        EXPECT_EQ(log.at(logging::LEVEL_INFO),
                  std::vector<std::string>{std::string("Unable to deserialize material. Using default (") +
                                           (test.withDefault ? "StandardMaterial" : "null") + ")"});
        EXPECT_EQ(log.contains(logging::LEVEL_ERROR, "MaterialManager::error deserializing material"), test.throws);
        // A material that failed partway must not be left registered under its name, and the
        // default that replaces it does not take that name either.
        EXPECT_EQ(manager.findByName("Chrome"), nullptr);
    }
}

} // namespace
} // namespace norvo::test
