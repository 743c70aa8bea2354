// The major affecting bone of a mesh: the bone that covers the others, the
// nearest common ancestor node, the root parent with its warning, the cache,
// and indices that point past what the mesh data holds.

#include "object/ObjectTestSupport.h"

#include "core/Logger.h"
#include "geometry/MeshData.h"
#include "model/BoneFrames.h"
#include "model/Mesh.h"
#include "model/Skin.h"
#include "model/SkinData.h"
#include "scene/Node.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace norvo::test {
namespace {

using geometry::BLEND_WEIGHT;
using geometry::INDEX;
using geometry::MeshData;
using geometry::Skin;
using geometry::VertexAttribute;

// root > hip > {spine > {arm, head (a plain frame)}, leg}; bone i drives
// frames[i] in the order root, hip, spine, arm, head, leg.
struct Skeleton {
    ::core::SmartPtr<scene::Node> root{new scene::Node("root")};
    ::core::SmartPtr<scene::Node> hip{new scene::Node("hip")};
    ::core::SmartPtr<scene::Node> spine{new scene::Node("spine")};
    ::core::SmartPtr<scene::Node> arm{new scene::Node("arm")};
    ::core::SmartPtr<scene::Frame> head{new scene::Frame("head")};
    ::core::SmartPtr<scene::Node> leg{new scene::Node("leg")};
    ::core::SmartPtr<scene::Node> skinRoot{new scene::Node("skin root")};
    ::core::SmartPtr<Skin> skin{new Skin()};
    ::core::SmartPtr<MeshData> mesh{new MeshData()};

    Skeleton() {
        root->attachChild(hip.get());
        hip->attachChild(spine.get());
        hip->attachChild(leg.get());
        spine->attachChild(arm.get());
        spine->attachChild(head.get());
        ::core::SmartPtr<geometry::BoneFrames> frames(new geometry::BoneFrames());
        // The order must match the Bone enum, because the tests write those values as bone
        // indices: ARM is 3 and has to find the arm in slot 3. The raw pointers are good as long
        // as the struct's own smart pointers live.
        const std::vector<scene::Frame*> bones = {root.get(), hip.get(), spine.get(), arm.get(), head.get(), leg.get()};
        frames->setCount(static_cast<std::int32_t>(bones.size()));
        for (std::size_t i = 0; i < bones.size(); ++i) {
            frames->setFrame(static_cast<std::int32_t>(i), bones[i]);
        }
        ::core::SmartPtr<geometry::SkinData> data(new geometry::SkinData());
        data->setBoneCount(static_cast<std::int32_t>(bones.size()));
        skin->setBoneFrames(frames.get());
        skin->setSkinData(data.get());
        // This node is not attached to the tree, so a result named 'skin root' can come only from
        // the fallback and never from climbing up the bones.
        skin->setRootParent(skinRoot.get());
        mesh->setMask(attributeMask(BLEND_WEIGHT) | attributeMask(INDEX));
    }

    // One vertex per entry: its first bone and its first weight; the INDEX
    // attribute lists the vertices in order (16-bit).
    void vertices(const std::vector<std::pair<std::uint8_t, float>>& entries) {
        // May be called again on the same skeleton, which lays out all three attributes anew. Each
        // vertex has room for four weights and four bones, but only the first of each is written.
        // The expected results rely on the other three counting for nothing, as a counted bone 0
        // would bring in the root.
        const auto count = static_cast<std::int32_t>(entries.size());
        VertexAttribute& weights = mesh->getAttribute(BLEND_WEIGHT);
        weights.setLayout(count, 4, 16, VertexAttribute::FORMAT_FLOAT32);
        VertexAttribute& bones = skin->getSkinData()->getBoneIndices();
        bones.setLayout(count, 4, 4, VertexAttribute::FORMAT_UINT8);
        VertexAttribute& indices = mesh->getAttribute(INDEX);
        indices.setLayout(count, 1, 2, VertexAttribute::FORMAT_UINT16);
        for (std::int32_t v = 0; v < count; ++v) {
            const auto& [bone, weight] = entries[static_cast<std::size_t>(v)];
            std::memcpy(weights.getHostData() + 16 * v, &weight, 4);
            bones.getHostData()[4 * v] = bone;
            const auto index = static_cast<std::uint16_t>(v);
            std::memcpy(indices.getHostData() + 2 * v, &index, 2);
        }
    }

    Skin::MeshRange range(std::int32_t start, std::int32_t count) const {
        return Skin::MeshRange{mesh.get(), start, count, "body"};
    }
};

// The attribute's bytes; a test that set no layout has a fault of its own.
std::uint8_t* bytes(VertexAttribute& attribute) {
    std::uint8_t* data = attribute.getHostData();
    if (data == nullptr) {
        throw std::logic_error("attribute without host data");
    }
    return data;
}

enum Bone : std::uint8_t { ROOT, HIP, SPINE, ARM, HEAD, LEG };

// Adds the debug level to the shared engine log for its lifetime and puts the saved mask back even
// when an ASSERT leaves the test early. The tests that compare the 'Assigning' line need that
// level to be on.
class DebugLog {
public:
    DebugLog() : mMask(logging::engineLog().getLevelMask()) {
        logging::engineLog().setLevelMask(mMask | logging::LEVEL_DEBUG);
    }
    ~DebugLog() { logging::engineLog().setLevelMask(mMask); }
    DebugLog(const DebugLog&) = delete;
    DebugLog& operator=(const DebugLog&) = delete;

private:
    std::int32_t mMask;
};

TEST(SkinMajorBoneTest, TheBoneOrNodeThatCoversEveryInfluencingBone) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::uint8_t, float>> vertices;
        const char* expected;
    };
    // The shallowest influencing bone is tried first, then its ancestors, until one covers all the
    // others. For the arm and the leg that is the leg, which does not cover the arm, then its
    // parent, the hip. For the head alone the climb starts at a plain frame and ends at the spine,
    // the first node.
    const Case cases[] = {
        {"one of the bones covers the rest", {{ARM, 1}, {SPINE, 0.5f}, {HEAD, 1}}, "spine"},
        {"common ancestor from the shallowest bone", {{ARM, 1}, {LEG, 1}}, "hip"},
        {"a plain frame is no candidate", {{HEAD, 1}}, "spine"},
        {"zero weights do not count", {{ARM, 1}, {LEG, 0}, {ROOT, -1}}, "arm"},
        {"the root covers everything", {{ROOT, 1}, {ARM, 1}, {LEG, 1}}, "root"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new skeleton for each case: all of them search from index start 0, so a shared skin
        // would hand out the first case's bone from its cache.
        Skeleton skeleton;
        skeleton.vertices(c.vertices);
        DebugLog debug;
        LogCapture log;
        scene::Frame* bone = skeleton.skin->findMajorBone(skeleton.range(0, static_cast<std::int32_t>(c.vertices.size())));
        ASSERT_NE(bone, nullptr);
        EXPECT_EQ(bone->getName(), c.expected);
        EXPECT_EQ(log.messages(),
                  std::vector<std::string>{"Assigning major affecting bone for mesh 'body': '" + std::string(c.expected) + "'"});
    }
}

TEST(SkinMajorBoneTest, NoInfluencingBoneGivesTheRootParentWithAWarningAndIsCached) {
    Skeleton skeleton;
    skeleton.vertices({{ARM, 0}, {LEG, 0}});
    // Stays on through the cache check further down, so that an empty log there means no search
    // took place and not that debug lines were filtered out.
    DebugLog debug;
    {
        LogCapture log;
        EXPECT_EQ(skeleton.skin->findMajorBone(skeleton.range(0, 2)), skeleton.skinRoot.get());
        EXPECT_EQ(log.messages(), (std::vector<std::string>{
                                      "Unable to find major affecting bone for mesh 'body'. Using skin root parent",
                                      "Assigning major affecting bone for mesh 'body': 'skin root'"}));
    }
    // Cached under the index start: no search, no log, whatever the range.
    skeleton.vertices({{ARM, 1}});
    LogCapture log;
    EXPECT_EQ(skeleton.skin->findMajorBone(skeleton.range(0, 1)), skeleton.skinRoot.get());
    EXPECT_TRUE(log.messages().empty());
    // Another index start searches again.
    EXPECT_EQ(skeleton.skin->findMajorBone(skeleton.range(1, 0)), skeleton.skinRoot.get());

    // A bone name from a stream is logged with its control characters escaped.
    Skeleton named;
    named.vertices({{ARM, 1}});
    named.arm->setName("arm\nx");
    LogCapture namedLog;
    named.skin->findMajorBone(named.range(0, 1));
    EXPECT_EQ(namedLog.messages(),
              std::vector<std::string>{"Assigning major affecting bone for mesh 'body': 'arm\\nx'"});

    // No root parent either: none, and the debug line names no bone.
    Skeleton bare;
    bare.skin->setRootParent(nullptr);
    LogCapture bareLog;
    EXPECT_EQ(bare.skin->findMajorBone(bare.range(0, 0)), nullptr);
    ASSERT_EQ(bareLog.messages().size(), 2u);
    EXPECT_EQ(bareLog.messages()[1], "Assigning major affecting bone for mesh 'body': ''");
}

TEST(SkinMajorBoneTest, IndicesPastTheMeshDataAreNotRead) {
    struct Case {
        const char* what;
        std::function<void(Skeleton&)> change;
        std::int32_t start;
        std::int32_t count;
        const char* expected;
    };
    auto setIndex = [](Skeleton& s, std::int32_t position, std::uint16_t value) {
        std::memcpy(bytes(s.mesh->getAttribute(INDEX)) + 2 * position, &value, 2);
    };
    const Case cases[] = {
        {"range past the indices", [](Skeleton&) {}, 1, 0x7FFFFFFF, "leg"},
        {"negative start", [](Skeleton&) {}, -5, 7, "hip"},
        {"far negative start", [](Skeleton&) {}, -0x7FFFFFFF - 1, 0x7FFFFFFF, "skin root"},
        {"vertex past the weights", [&](Skeleton& s) { setIndex(s, 0, 40000); }, 0, 2, "leg"},
        {"vertex past the bone indices",
         [](Skeleton& s) { s.skin->getSkinData()->getBoneIndices().setLength(1); }, 0, 2, "arm"},
        {"bone past the bone frames",
         [](Skeleton& s) { bytes(s.skin->getSkinData()->getBoneIndices())[0] = 200; }, 0, 2, "leg"},
        {"32-bit indices past the weights",
         [](Skeleton& s) {
             VertexAttribute& indices = s.mesh->getAttribute(INDEX);
             indices.setLayout(2, 1, 4, VertexAttribute::FORMAT_UINT32);
             const std::uint32_t values[2] = {0x80000001u, 1};
             std::memcpy(bytes(indices), values, sizeof(values));
         },
         0, 2, "leg"},
        // Read as 32-bit, 0x10000 is past the weights; as 16-bit it would
        // be vertex 0 (the arm) and give the hip.
        {"32-bit indices read whole",
         [](Skeleton& s) {
             VertexAttribute& indices = s.mesh->getAttribute(INDEX);
             indices.setLayout(2, 1, 4, VertexAttribute::FORMAT_UINT32);
             const std::uint32_t values[2] = {0x10000u, 1};
             std::memcpy(bytes(indices), values, sizeof(values));
         },
         0, 2, "leg"},
        // Bone indices are taken every `components` bytes, whatever the
        // stride: the leg's byte stays at 4.
        {"bone indices by components",
         [](Skeleton& s) {
             VertexAttribute& bones = s.skin->getSkinData()->getBoneIndices();
             bones.setLayout(2, 4, 8, VertexAttribute::FORMAT_UINT8);
             std::memset(bytes(bones), ROOT, 16);
             bytes(bones)[0] = ARM;
             bytes(bones)[4] = LEG;
         },
         0, 2, "hip"},
        {"no weights attribute", [](Skeleton& s) { s.mesh->setMask(attributeMask(INDEX)); }, 0, 2, "skin root"},
        // Indices every 4 bytes: the 16-bit value between them (vertex 0,
        // the arm) is no index.
        {"index stride",
         [](Skeleton& s) {
             VertexAttribute& indices = s.mesh->getAttribute(INDEX);
             indices.setLayout(2, 1, 4, VertexAttribute::FORMAT_UINT16);
             const std::uint16_t values[4] = {1, 0, 1, 0};
             std::memcpy(bytes(indices), values, sizeof(values));
         },
         0, 2, "leg"},
        // Weights every 32 bytes: the leg's weight is at 32, and 16 holds 0.
        {"weight stride",
         [](Skeleton& s) {
             VertexAttribute& weights = s.mesh->getAttribute(BLEND_WEIGHT);
             weights.setLayout(2, 4, 32, VertexAttribute::FORMAT_FLOAT32);
             std::memset(bytes(weights), 0, 64);
             const float one = 1.0f;
             std::memcpy(bytes(weights), &one, 4);
             std::memcpy(bytes(weights) + 32, &one, 4);
         },
         0, 2, "hip"},
        // The leg's bone byte would be at 8, where the 8 bytes held end (the
        // byte left there by a longer layout is not read).
        {"bone byte at the end of the bone indices",
         [](Skeleton& s) {
             VertexAttribute& bones = s.skin->getSkinData()->getBoneIndices();
             bones.setLayout(3, 4, 4, VertexAttribute::FORMAT_UINT8);
             bytes(bones)[0] = ARM;
             bytes(bones)[8] = LEG;
             bones.setLayout(2, 8, 4, VertexAttribute::FORMAT_UINT8);
         },
         0, 2, "arm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Skeleton skeleton;
        skeleton.vertices({{ARM, 1}, {LEG, 1}});
        c.change(skeleton);
        scene::Frame* bone = skeleton.skin->findMajorBone(skeleton.range(c.start, c.count));
        ASSERT_NE(bone, nullptr);
        EXPECT_EQ(bone->getName(), c.expected);
    }
}

TEST(SkinMajorBoneTest, AMeshSearchesItsScanCountNotItsIndexCount) {
    Skeleton skeleton;
    skeleton.vertices({{ARM, 1}, {LEG, 1}});
    ::core::SmartPtr<scene::Mesh> mesh(new scene::Mesh("body"));
    mesh->setMeshData(skeleton.mesh.get());
    mesh->setIndexStart(0);
    // Scan one index (the arm's vertex); the index count would take both.
    mesh->setRangeValues({0, 1, 2, 0, 0});
    mesh->setSkin(skeleton.skin.get());
    ASSERT_NE(mesh->getMajorBone(), nullptr);
    EXPECT_EQ(mesh->getMajorBone()->getName(), "arm");
}

} // namespace
} // namespace norvo::test
