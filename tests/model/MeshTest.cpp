// The mesh's side effects: pick data taken from mesh data only for ranges
// inside its indices, the material's per-mesh info, the skin's major bone,
// clones, and the reader's last fallback when even the default material
// cannot serve the mesh.

#include "scene/FrameStreams.h"

#include "core/Exception.h"
#include "geometry/MeshData.h"
#include "geometry/TriangleMeshData.h"
#include "model/Mesh.h"
#include "model/Skin.h"
#include "object/CloningOptions.h"
#include "scene/Node.h"
#include "shading/Material.h"
#include "shading/MaterialInfo.h"
#include "shading/StandardMaterial.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace norvo::test {
namespace {

using geometry::VertexAttribute;
using renderer::Material;
using renderer::MaterialInfo;
using scene::Mesh;

// Triangle mesh data with 9 16-bit indices and 4 positions, both keeping
// their host copies.
::core::SmartPtr<geometry::MeshData> pickableData() {
    ::core::SmartPtr<geometry::MeshData> data(new geometry::TriangleMeshData());
    // Four positions of three floats, 12 bytes each.
    data->getAttribute(geometry::POSITION).setLayout(4, 3, 12, VertexAttribute::FORMAT_FLOAT32);
    data->getAttribute(geometry::INDEX).setLayout(9, 1, 2, VertexAttribute::FORMAT_UINT16);
    data->setMask(0x41);
    return data;
}

// The scan count differs from the index count, so a value taken from the
// wrong one shows.
::core::SmartPtr<Mesh> meshWithRange(std::int32_t start, std::int32_t count) {
    ::core::SmartPtr<Mesh> mesh(new Mesh("m"));
    // The range is set before any mesh data, because attaching the data is the moment when the
    // pick data takes the range over.
    mesh->setIndexStart(start);
    mesh->setRangeValues({0, 1, count, 0, 0});
    return mesh;
}

// Each row attaches data to a fresh mesh and checks two results separately: whether it can be
// picked and whether a warning was logged. Data of an unsuitable kind is refused silently; a range
// that does not fit is refused with a message.
TEST(MeshTest, PickDataTakesMeshDataOnlyForARangeInsideItsIndices) {
    struct Case {
        const char* what;
        ::core::SmartPtr<geometry::MeshData> data;
        std::int32_t start;
        std::int32_t count;
        bool picked;
        bool warned;
    };
    auto withoutPositions = pickableData();
    // The positions keep their layout but lose the host copy, which is enough to rule out picking
    // even though the range fits.
    withoutPositions->getAttribute(geometry::POSITION).setKeepHostData(false);
    ::core::SmartPtr<geometry::MeshData> plain(new geometry::MeshData());
    plain->getAttribute(geometry::INDEX).setLayout(9, 1, 2, VertexAttribute::FORMAT_UINT16);
    // 32-bit indices in 2-byte steps: 18 bytes where 9 indices need 36.
    auto narrow = pickableData();
    narrow->getAttribute(geometry::INDEX).setLayout(9, 1, 2, VertexAttribute::FORMAT_UINT32);
    // Start and count are both 2147483643. Their sum, 4294967286, becomes -10 in 32 bits, which
    // would pass a plain comparison with 9, so the end must be computed in a wider type.
    const std::int32_t huge = std::numeric_limits<std::int32_t>::max() - 4;
    const Case cases[] = {
        {"range inside", pickableData(), 3, 6, true, false},
        {"range up to the last index", pickableData(), 0, 9, true, false},
        {"POSITION without a host copy", withoutPositions, 3, 6, false, false},
        {"mesh data that is not triangle data", plain, 3, 6, false, false},
        {"range past the indices", pickableData(), 6, 6, false, true},
        {"negative start", pickableData(), -3, 6, false, true},
        {"negative count", pickableData(), 3, -6, false, true},
        // start + count wraps to a negative 32-bit value.
        {"range whose end overflows 32 bits", pickableData(), huge, huge, false, true},
        {"indices wider than their bytes", narrow, 3, 6, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto mesh = meshWithRange(c.start, c.count);
        LogCapture log;
        mesh->setMeshData(c.data.get());
        // Checked for every row: the mesh keeps the data it was given even when the pick data
        // refuses it.
        EXPECT_EQ(mesh->getMeshData(), c.data.get());
        const geometry::PickData& pick = mesh->getPickData();
        if (c.picked) {
            EXPECT_EQ(pick.getMeshData(), c.data.get());
            EXPECT_EQ(pick.getIndexOffset(), c.start);
            // Offsets and counts are kept in indices and in triangles. Start 3 with count 6 gives
            // triangle offset 1 and triangle count 2.
            EXPECT_EQ(pick.getTriangleOffset(), c.start / 3);
            EXPECT_EQ(pick.getIndexCount(), c.count);
            EXPECT_EQ(pick.getTriangleCount(), c.count / 3);
            EXPECT_TRUE(mesh->isIndexRangeValid());
        } else {
            EXPECT_EQ(pick.getMeshData(), nullptr);
            EXPECT_EQ(pick.getIndexCount(), 0);
            EXPECT_EQ(pick.getTriangleCount(), 0);
        }
        if (c.warned) {
            ASSERT_EQ(log.messages().size(), 1u);
            // For the row with start 6 and count 6 the end is 12, past the 9 indices, and the text
            // must name these values. One message per attachment is expected.
            EXPECT_EQ(log.messages()[0], "Index range of mesh 'm' (start " + std::to_string(c.start) + ", count " +
                                             std::to_string(c.count) + ") lies outside its 9 indices. No pick data.");
            EXPECT_FALSE(mesh->isIndexRangeValid());
        } else {
            EXPECT_TRUE(log.messages().empty());
        }
    }
}

TEST(MeshTest, PickDataKeepsTheFirstMeshDataItWasGiven) {
    auto mesh = meshWithRange(3, 6);
    auto first = pickableData();
    auto second = pickableData();
    mesh->setMeshData(first.get());
    // Changing the start after the data was attached does not reach the pick data: its offset is
    // still 3 below.
    mesh->setIndexStart(0);
    mesh->setMeshData(second.get());
    EXPECT_EQ(mesh->getMeshData(), second.get());
    EXPECT_EQ(mesh->getPickData().getMeshData(), first.get());
    EXPECT_EQ(mesh->getPickData().getIndexOffset(), 3);
    mesh->setMeshData(nullptr);
    EXPECT_EQ(mesh->getMeshData(), nullptr);
    // Removing the mesh data does not clear the pick data, so code that picks may still see data
    // the mesh no longer has.
    EXPECT_EQ(mesh->getPickData().getMeshData(), first.get());
}

TEST(MeshTest, IndexRangesAreCheckedAgainstTheIndicesHeld) {
    auto data = pickableData();
    EXPECT_TRUE(scene::indexRangeFits(data.get(), 0, 9));
    // An empty range may begin right at the end, since 9 + 0 is still 9, whereas 1 + 9 = 10 is one
    // too many. Null data fails even for an empty range.
    EXPECT_TRUE(scene::indexRangeFits(data.get(), 9, 0));
    EXPECT_FALSE(scene::indexRangeFits(data.get(), 1, 9));
    EXPECT_FALSE(scene::indexRangeFits(nullptr, 0, 0));
    // Without host data only the length counts.
    ::core::SmartPtr<geometry::MeshData> released(new geometry::TriangleMeshData());
    released->getAttribute(geometry::INDEX).setLayout(9, 1, 0, VertexAttribute::FORMAT_UINT16);
    // Confirms the setup: with a step of 0 no host bytes exist, so the checks below cannot be
    // measuring them.
    ASSERT_EQ(released->getAttribute(geometry::INDEX).getHostData(), nullptr);
    EXPECT_TRUE(scene::indexRangeFits(released.get(), 0, 9));
    EXPECT_FALSE(scene::indexRangeFits(released.get(), 0, 10));
}

// A material that counts the infos it makes and can refuse to make one.
class CountingMaterial : public Material {
public:
    CountingMaterial() : Material("Counting") {}
    std::int32_t beginPasses(MaterialInfo& /*info*/) override { return 0; }
    std::uint32_t nextMaterialPass(MaterialInfo& /*info*/, std::int32_t /*argument*/) override { return 0; }
    bool usesAttribute(MaterialInfo& /*info*/, geometry::AttributeMapping /*mapping*/) override { return false; }
    // The refusal throws before the counter is raised, so mCreated counts only infos that were
    // really made.
    MaterialInfo* createInfo(scene::Frame* mesh) override {
        if (mRefuse) {
            throw ::core::IllegalStateException("no shader for '%s'", mesh->getName().c_str());
        }
        ++mCreated;
        return new MaterialInfo(this, mesh);
    }
    // Counts calls, which lets a test see that an unchanged material had its shader chosen again
    // instead of a new info made.
    void selectShader(MaterialInfo& /*info*/) override { ++mSelected; }

    bool mRefuse = false;
    int mCreated = 0;
    int mSelected = 0;
};

// Walks one mesh through setting, repeating, replacing, a refused change and clearing, and checks
// the material and its info together after each step, since the two must stay a matching pair.
TEST(MeshTest, MaterialInfoFollowsTheMaterial) {
    ::core::SmartPtr<CountingMaterial> first(new CountingMaterial());
    ::core::SmartPtr<CountingMaterial> second(new CountingMaterial());
    ::core::SmartPtr<Mesh> mesh(new Mesh("m"));

    mesh->setMaterial(first.get());
    MaterialInfo* info = mesh->getMaterialInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->mMaterial, first.get());
    EXPECT_EQ(info->mObject, mesh.get());
    EXPECT_EQ(first->mCreated, 1);

    // The same material again: the same info, its shader chosen again.
    mesh->setMaterial(first.get());
    EXPECT_EQ(mesh->getMaterialInfo(), info);
    EXPECT_EQ(first->mCreated, 1);
    EXPECT_EQ(first->mSelected, 1);

    mesh->setMaterial(second.get());
    EXPECT_EQ(mesh->getMaterial(), second.get());
    ASSERT_NE(mesh->getMaterialInfo(), nullptr);
    EXPECT_EQ(mesh->getMaterialInfo()->mMaterial, second.get());

    // A material that cannot make an info leaves the mesh as it was.
    first->mRefuse = true;
    // The exception reaches the caller, and both the material and the info stay those of the
    // second. The new info must therefore be obtained before the old pair is given up.
    EXPECT_THROW(mesh->setMaterial(first.get()), ::core::IllegalStateException);
    EXPECT_EQ(mesh->getMaterial(), second.get());
    EXPECT_EQ(mesh->getMaterialInfo()->mMaterial, second.get());

    mesh->setMaterial(nullptr);
    EXPECT_EQ(mesh->getMaterial(), nullptr);
    EXPECT_EQ(mesh->getMaterialInfo(), nullptr);
    // The mesh held the only other reference.
    EXPECT_EQ(second->getRefCount(), 1);
}

TEST(MeshTest, ReaderGoesWithoutAMaterialWhenTheDefaultCannotServeTheMesh) {
    ::core::SmartPtr<CountingMaterial> fallback(new CountingMaterial());
    // Refusing from the start makes the last fallback fail too: the record's class is unknown, and
    // the default then throws when asked for an info.
    fallback->mRefuse = true;
    Material::sDefaultMaterial = fallback;
    Fields body(false);
    body.suid(3).add(frameBody(false, core::kFormatVersion1002, 3, [] {
        FrameFields frame;
        frame.type = "Mesh";
        frame.name = "m";
        return frame;
    }(), {}, true));
    // The six zeros are the index start and the five range values. The primitive type, the version
    // 3 value and a has-material byte of 1 follow.
    body.i32(0).i32(0).i32(0).i32(0).i32(0).i32(0).raw32(0).i32(0).byte(1);
    body.add(record(false, core::kFormatVersion1002, "NoSuchMaterial", 3, Fields(false).tag("BODY")));
    // Null mesh data and a null skin end the body; being version 3, it has no flag byte behind
    // them.
    body.add(nullRecord(false, core::kFormatVersion1002)).add(nullRecord(false, core::kFormatVersion1002));
    LogCapture log;
    ::core::SmartPtr<core::Object> object =
        readTop(record(false, core::kFormatVersion1002, "Mesh", 3, body), core::kFormatVersion1002);
    // Cleared right after the read and before the first ASSERT, which could leave the test early
    // and hand the refusing material to later tests.
    Material::sDefaultMaterial = nullptr;
    auto* mesh = dynamic_cast<Mesh*>(object.get());
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->getMaterial(), nullptr);
    EXPECT_TRUE(log.contains("Unable to use the default material for mesh 'm'"));
    EXPECT_EQ(log.messages().back(), "Mesh 'm' has no material!");
}

TEST(MeshTest, SkinGivesTheMajorBoneItCachesForTheIndexStart) {
    ::core::SmartPtr<scene::Node> cachedRoot(new scene::Node("cached"));
    ::core::SmartPtr<scene::Node> laterRoot(new scene::Node("later"));
    ::core::SmartPtr<geometry::Skin> skin(new geometry::Skin());
    skin->setRootParent(cachedRoot.get());
    geometry::Skin::MeshRange range;
    range.mIndexStart = 3;
    range.mName = "earlier";
    // This lookup fills the skin's cache for index start 3 while the first root is in place, so
    // the change of root below has something to be compared with.
    ASSERT_EQ(skin->findMajorBone(range), cachedRoot.get());
    skin->setRootParent(laterRoot.get());

    auto atCachedStart = meshWithRange(3, 6);
    atCachedStart->setSkin(skin.get());
    EXPECT_EQ(atCachedStart->getSkin(), skin.get());
    // The lookup depends on the index start and not on the name: the cached range was called
    // "earlier" and this mesh is "m", yet it gets the old root.
    EXPECT_EQ(atCachedStart->getMajorBone(), cachedRoot.get());
    auto elsewhere = meshWithRange(5, 6);
    elsewhere->setSkin(skin.get());
    // Nothing is cached for start 5, so the skin answers with its present root.
    EXPECT_EQ(elsewhere->getMajorBone(), laterRoot.get());

    // The bone is not kept alive by the mesh, nor left dangling.
    cachedRoot = nullptr;
    // The test held the last reference that keeps the node alive, so neither the mesh nor the
    // skin's cache owns it, and callers must expect null.
    EXPECT_EQ(atCachedStart->getMajorBone(), nullptr);
    atCachedStart->setSkin(nullptr);
    EXPECT_EQ(atCachedStart->getSkin(), nullptr);
}

TEST(MeshTest, CloneSharesTheDataAndMakesItsOwnMaterialInfo) {
    ::core::SmartPtr<CountingMaterial> material(new CountingMaterial());
    auto mesh = meshWithRange(3, 6);
    auto data = pickableData();
    mesh->setMeshData(data.get());
    mesh->setMaterial(material.get());
    // This and the next values are chosen to stand out, so a field the clone leaves at its initial
    // value would be noticed.
    mesh->setPrimitiveType(Mesh::PRIMITIVE_LINE_STRIP);
    mesh->setVersion3Value(77);
    mesh->setVersion4Flag(1);
    ::core::SmartPtr<scene::Node> skinRoot(new scene::Node("skin root"));
    ::core::SmartPtr<geometry::Skin> skin(new geometry::Skin());
    skin->setRootParent(skinRoot.get());
    mesh->setSkin(skin.get());
    core::CloningOptions options;
    ::core::SmartPtr<core::Object> object(mesh->clone(options));
    auto* copy = dynamic_cast<Mesh*>(object.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getName(), "m");
    // Mesh data, skin and material are compared by pointer: the clone refers to the same objects
    // and does not copy them.
    EXPECT_EQ(copy->getMeshData(), data.get());
    EXPECT_EQ(copy->getIndexStart(), 3);
    EXPECT_EQ(copy->getRangeValues(), mesh->getRangeValues());
    EXPECT_EQ(copy->getPrimitiveType(), Mesh::PRIMITIVE_LINE_STRIP);
    EXPECT_EQ(copy->getVersion3Value(), 77);
    EXPECT_EQ(copy->getVersion4Flag(), 1);
    // The clone's pick data is filled as well, without a further setMeshData call on it.
    EXPECT_EQ(copy->getPickData().getMeshData(), data.get());
    EXPECT_EQ(copy->getSkin(), skin.get());
    EXPECT_EQ(copy->getMajorBone(), skinRoot.get());
    EXPECT_EQ(copy->getMaterial(), material.get());
    ASSERT_NE(copy->getMaterialInfo(), nullptr);
    // An info names the mesh it serves, so sharing it would tie the clone to the original. The
    // count of 2 below is one info for each mesh.
    EXPECT_NE(copy->getMaterialInfo(), mesh->getMaterialInfo());
    EXPECT_EQ(copy->getMaterialInfo()->mObject, copy);
    EXPECT_EQ(material->mCreated, 2);
}

} // namespace
} // namespace norvo::test
