// The draw list's order on tables of items (no renderer needed) and the
// meshes a frame request collects under its roots.

#include "model/DrawList.h"
#include "model/Mesh.h"
#include "model/RenderFrame.h"
#include "scene/Node.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ::core::SmartPtr;
using norvo::scene::DrawItem;
using norvo::scene::DrawOrder;
using norvo::scene::Frame;
using norvo::scene::Mesh;
using norvo::scene::Node;

constexpr DrawOrder O = DrawOrder::kOpaque;
constexpr DrawOrder B = DrawOrder::kBlended;
constexpr DrawOrder I = DrawOrder::kInOrder;

// An item carries no position of its own: its place in the vector is its identity, and the
// expected results refer to it by that number.
struct Given {
    DrawOrder order;
    std::uint64_t key;
    float depth;
};

struct SortCase {
    const char* name;
    std::vector<Given> items;
    std::vector<std::uint32_t> drawn; // given positions in the order drawn
};

// Copies the table into draw items, sorts them in place and reads back the stamped positions.
// Opaque keys 3, 1, 2, 1 give 1, 3, 2, 0: both items with key 1 come first, in their given order.
std::vector<std::uint32_t> sortedPositions(const std::vector<Given>& given) {
    std::vector<DrawItem> items;
    for (const Given& g : given) {
        DrawItem item;
        item.mOrder = g.order;
        item.mKey = g.key;
        item.mDepth = g.depth;
        // The size is read before the push, so the first item gets 0 and the number equals its
        // place in the given table.
        item.mIndex = static_cast<std::uint32_t>(items.size());
        items.push_back(item);
    }
    norvo::scene::sortDrawItems(items);
    std::vector<std::uint32_t> positions;
    for (const DrawItem& item : items) {
        positions.push_back(item.mIndex);
    }
    return positions;
}

// The barrier row shows the rule best. The in-order item at position 2 splits the list: keys 2 and
// 1 before it swap to 1, 0, and after it the opaque items 3 and 5 go ahead of the blended 4,
// giving 1, 0, 2, 3, 5, 4.
TEST(DrawListSort, OpaqueByKeyBlendedFarToNearInOrderItemsStayInPlace) {
    const std::vector<SortCase> cases = {
        {"opaque by key", {{O, 3, 0}, {O, 1, 0}, {O, 2, 0}, {O, 1, 0}}, {1, 3, 2, 0}},
        // The camera looks down -z: the most negative depth is the farthest.
        {"blended after opaque, far to near",
         {{B, 0, -1.0f}, {O, 5, 0}, {B, 9, -10.0f}, {O, 2, 0}, {B, 1, -4.0f}},
         {3, 1, 2, 4, 0}},
        {"blended sort by depth, not by key", {{B, 1, -2.0f}, {B, 0, -3.0f}}, {1, 0}},
        {"in-order items are barriers",
         {{O, 2, 0}, {O, 1, 0}, {I, 0, 0}, {O, 0, 0}, {B, 0, -5.0f}, {O, 3, 0}},
         {1, 0, 2, 3, 5, 4}},
        {"a blended item never passes an in-order one", {{B, 0, -1.0f}, {I, 0, 0}, {O, 0, 0}}, {0, 1, 2}},
        {"ties keep the given order", {{O, 1, 0}, {B, 0, -2.0f}, {O, 1, 0}, {B, 0, -2.0f}}, {0, 2, 1, 3}},
        {"only in-order items", {{I, 5, 0}, {I, 1, 0}, {I, 3, 0}}, {0, 1, 2}},
        {"in-order at both ends", {{I, 0, 0}, {O, 2, 0}, {O, 1, 0}, {I, 0, 0}}, {0, 2, 1, 3}},
        {"empty", {}, {}},
    };
    for (const SortCase& c : cases) {
        EXPECT_EQ(sortedPositions(c.items), c.drawn) << c.name;
    }
}

TEST(DrawListCollect, MeshesUnderTheRootsAreFoundDepthFirstAfterTheListedOnes) {
    SmartPtr<Node> root(new Node("root"));
    SmartPtr<Mesh> a(new Mesh("a"));
    SmartPtr<Node> inner(new Node("inner"));
    SmartPtr<Mesh> b(new Mesh("b"));
    SmartPtr<Frame> plain(new Frame("plain"));
    SmartPtr<Node> deeper(new Node("deeper"));
    SmartPtr<Mesh> c(new Mesh("c"));
    SmartPtr<Mesh> d(new Mesh("d"));
    SmartPtr<Mesh> e(new Mesh("e"));
    SmartPtr<Mesh> alone(new Mesh("alone"));
    SmartPtr<Mesh> listed(new Mesh("listed"));
    // root: a, inner (b, plain, deeper (c), d), e; a second root that is a mesh.
    ASSERT_TRUE(root->attachChild(a.get()));
    // Attach order matters from here on, because the expected names follow it among the children
    // of one node.
    ASSERT_TRUE(root->attachChild(inner.get()));
    ASSERT_TRUE(inner->attachChild(b.get()));
    ASSERT_TRUE(inner->attachChild(plain.get()));
    ASSERT_TRUE(inner->attachChild(deeper.get()));
    ASSERT_TRUE(deeper->attachChild(c.get()));
    ASSERT_TRUE(inner->attachChild(d.get()));
    ASSERT_TRUE(root->attachChild(e.get()));

    norvo::scene::FrameRequest request;
    // The null in the middle must be skipped without ending the walk, which shows when "alone" is
    // still collected after it.
    request.mRoots = {root.get(), nullptr, alone.get()};
    request.mMeshes = {listed.get()};
    // Captures the request by reference, so the second call sees the flag set in between. Each
    // call starts from an empty vector, so nothing carries over from the first.
    auto names = [&] {
        std::vector<Mesh*> meshes;
        norvo::scene::requestedMeshes(request, meshes);
        std::vector<std::string> result;
        for (const Mesh* mesh : meshes) {
            result.push_back(mesh->getName());
        }
        return result;
    };
    // The roots are already set here, yet they add nothing until mCollectMeshes is true.
    EXPECT_EQ(names(), (std::vector<std::string>{"listed"}));
    request.mCollectMeshes = true;
    // "c" comes before "d" because the subtree of "deeper" is finished before its next sibling.
    // Plain frames and nodes leave no entry.
    EXPECT_EQ(names(), (std::vector<std::string>{"listed", "a", "b", "c", "d", "e", "alone"}));
}

// A mesh class of the application's own, under a node and as a root: told
// from other frames only by the full cast, and collected like any mesh.
class OwnMesh : public Mesh {
public:
    using Mesh::Mesh;
};

TEST(DrawListCollect, MeshesOfADerivedClassAreCollectedToo) {
    SmartPtr<Node> root(new Node("root"));
    SmartPtr<Mesh> own(new OwnMesh("own"));
    SmartPtr<Frame> plain(new Frame("plain"));
    SmartPtr<Mesh> mesh(new Mesh("mesh"));
    SmartPtr<Mesh> ownRoot(new OwnMesh("own root"));
    ASSERT_TRUE(root->attachChild(own.get()));
    ASSERT_TRUE(root->attachChild(plain.get()));
    ASSERT_TRUE(root->attachChild(mesh.get()));
    std::vector<Mesh*> meshes;
    // Calls the collector without a request, so no listed meshes come first and the result holds
    // just what the two roots yield.
    norvo::scene::collectMeshes({root.get(), ownRoot.get()}, meshes);
    // Compares pointers, so the order and the identity of the objects both count; the plain frame
    // between the two children must be absent.
    EXPECT_EQ(meshes, (std::vector<Mesh*>{own.get(), mesh.get(), ownRoot.get()}));
}

} // namespace
