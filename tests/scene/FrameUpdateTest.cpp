// The update pass as a table of transforms (composition with scale, the
// affine flag, bounds with the largest and a mirrored scale, inverses of a
// scaled and of a singular frame), the node's child list, inheritance of
// properties and effects, and cloning.

#include "SceneTestSupport.h"

#include "scene/FX.h"
#include "scene/Frame.h"
#include "scene/Node.h"
#include "scene/PropertyCloningOption.h"
#include "scene/properties/CullProperty.h"
#include "scene/properties/DepthProperty.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace norvo::test {
namespace {

using scene::Frame;
using scene::FX;
using scene::Node;
using scene::Transform;

// Writes the translation into row 3 after the scaling is made. Points are row vectors here, so
// this moves the frame without being scaled by its own factors, and mScale stays as makeScaling
// left it.
Transform scaled(float x, float y, float z, float tx, float ty, float tz) {
    Transform transform = scene::makeScaling(x, y, z);
    transform.mMatrix[3][0] = tx;
    transform.mMatrix[3][1] = ty;
    transform.mMatrix[3][2] = tz;
    return transform;
}

using Matrix = std::array<float, 16>;

// Flattens row by row, so index 3 is the fourth column of row 0 and indices 12 to 14 are the
// translation; index 13, for instance, reads mMatrix[3][1]. mScale is not part of the result,
// which is why the tests compare it separately.
Matrix matrixOf(const Transform& transform) {
    Matrix out{};
    for (int i = 0; i < 16; ++i) {
        out[static_cast<std::size_t>(i)] = transform.mMatrix[i / 4][i % 4];
    }
    return out;
}

// The next float above 2: rows (1, 2, 0) and (1, kNearlyTwo, 0) leave a
// determinant of 2.4e-7 against products of magnitude 4, a ratio far below
// the singularity threshold though not 0. A scale apart from 1 takes the
// general inversion.
const float kNearlyTwo = std::nextafter(2.0f, 3.0f);

// Starts from the identity and changes two rows. Row 2 of the matrix keeps its 1 while mScale[2]
// becomes 2, so matrix and scale disagree on purpose: the expected bound radius of 2 can come from
// mScale alone.
Transform nearlyParallel() {
    Transform t;
    t.mMatrix[0][1] = 2.0f;
    t.mMatrix[1][0] = 1.0f;
    t.mMatrix[1][1] = kNearlyTwo;
    t.mScale[2] = 2.0f;
    return t;
}

// Runs a frame through one update, alone or below a parent, and compares world matrix, scale,
// bound and inverse with values worked out by hand.
TEST(FrameUpdateTest, TransformsBoundsAndInverses) {
    Transform parentWithColumn = scaled(2, 2, 2, 1, 0, 0);
    // A fourth column that an affine product discards and a full product keeps. Two cases share
    // this parent and differ in FLAG_AFFINE, so element 3 of the world, 0 or 0.5, tells the two
    // paths apart.
    parentWithColumn.mMatrix[0][3] = 0.5f;
    struct Case {
        const char* what;
        // Empty means the frame has no parent and is updated directly.
        std::optional<Transform> parent;
        Transform local;
        std::uint32_t flags;
        float radius;
        Matrix world;
        std::array<float, 3> worldScale;
        float worldRadius;
        // When true, the inverse fields below hold the world matrix and world scale unchanged,
        // since that is what a singular frame returns in place of an inverse.
        bool singular;
        Matrix inverse;
        std::array<float, 3> inverseScale;
    };
    // The scaled parent case, traced: the child's translation (1, 2, 3) is doubled by the parent's
    // 3x3 and moved by (1, 0, 0), giving (3, 4, 6). The scales multiply to (2, 6, 2), and the
    // radius is 2 x 6 = 12. The inverse moves by -3/2, -4/6 and -6/2.
    const Case cases[] = {
        {"no parent: world is local, scale included", std::nullopt, scaled(2, 4, 5, 2, 4, 10), Frame::kDefaultFlags,
         1.0f, {2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 5, 0, 2, 4, 10, 1}, {2, 4, 5}, 5.0f, false,
         {0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 0.2f, 0, -1, -1, -2, 1}, {0.5f, 0.25f, 0.2f}},
        {"scaled parent: translation through the parent's 3x3", scaled(2, 2, 2, 1, 0, 0), scaled(1, 3, 1, 1, 2, 3),
         Frame::kDefaultFlags, 2.0f, {2, 0, 0, 0, 0, 6, 0, 0, 0, 0, 2, 0, 3, 4, 6, 1}, {2, 6, 2}, 12.0f, false,
         {0.5f, 0, 0, 0, 0, 1.0f / 6.0f, 0, 0, 0, 0, 0.5f, 0, -1.5f, -4.0f / 6.0f, -3, 1}, {0.5f, 1.0f / 6.0f, 0.5f}},
        {"affine flag: the parent's fourth column does not reach the child", parentWithColumn, Transform{},
         Frame::kDefaultFlags, 0.0f, {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 0, 0, 1}, {2, 2, 2}, 0.0f, false,
         {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.5f, 0, -0.5f, 0, 0, 1}, {0.5f, 0.5f, 0.5f}},
        {"full product without the affine flag", parentWithColumn, Transform{}, Frame::kDefaultFlags & ~Frame::FLAG_AFFINE,
         0.0f, {2, 0, 0, 0.5f, 0, 2, 0, 0, 0, 0, 2, 0, 1, 0, 0, 1}, {2, 2, 2}, 0.0f, false,
         {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.5f, 0, -0.5f, 0, 0, 1}, {0.5f, 0.5f, 0.5f}},
        {"bound radius by the largest scale", std::nullopt, scaled(1, 3, 2, 0, 0, 0), Frame::kDefaultFlags, 2.0f,
         {1, 0, 0, 0, 0, 3, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1}, {1, 3, 2}, 6.0f, false,
         {1, 0, 0, 0, 0, 1.0f / 3.0f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1}, {1, 1.0f / 3.0f, 0.5f}},
        {"a mirrored axis does not shrink the bound", std::nullopt, scaled(1, -3, 2, 0, 0, 0), Frame::kDefaultFlags,
         2.0f, {1, 0, 0, 0, 0, -3, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1}, {1, -3, 2}, 6.0f, false,
         {1, 0, 0, 0, 0, -1.0f / 3.0f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1}, {1, -1.0f / 3.0f, 0.5f}},
        {"a zero scale is singular: the cache holds the world", std::nullopt, scaled(0, 1, 1, 1, 2, 3),
         Frame::kDefaultFlags, 1.0f, {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1}, {0, 1, 1}, 1.0f, true,
         {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1}, {0, 1, 1}},
        {"a zero scale beside a regular matrix has no reciprocal either", std::nullopt,
         [] {
             // The matrix is a plain translation with determinant 1, so a test of the determinant
             // alone would accept it. The zero in mScale must make the frame singular by itself,
             // because its reciprocal does not exist.
             Transform t = scene::makeTranslation(1, 2, 3);
             t.mScale[1] = 0.0f;
             return t;
         }(),
         Frame::kDefaultFlags, 1.0f, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1}, {1, 0, 1}, 1.0f, true,
         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1}, {1, 0, 1}},
        {"nearly parallel rows: a determinant lost in cancellation counts as singular", std::nullopt, nearlyParallel(),
         Frame::kDefaultFlags, 1.0f, {1, 2, 0, 0, 1, kNearlyTwo, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, {1, 1, 2}, 2.0f, true,
         {1, 2, 0, 0, 1, kNearlyTwo, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, {1, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ::core::SmartPtr<Node> root(new Node("root"));
        ::core::SmartPtr<Frame> frame(new Frame("frame"));
        frame->setFlags(c.flags);
        frame->setLocalTransform(c.local);
        // The centre lies off the origin so that the world bound's centre depends on the scale as
        // well as on the translation.
        frame->setModelBound({{1, 1, 1}, c.radius});
        if (c.parent) {
            root->setLocalTransform(*c.parent);
            ASSERT_TRUE(root->attachChild(frame.get()));
        } else {
            // Without a parent nothing else would update this frame: the root's update below does
            // not reach it.
            frame->update(0.0f, true);
        }
        // Runs in both branches. With a parent, this one call updates the root and then the frame
        // below it; without one, it just leaves the root clean for the check that follows.
        root->update(0.0f, true);
        EXPECT_FALSE(frame->isDirty());
        EXPECT_FALSE(root->isDirty());
        // Exact comparison works because the world values are sums and products of small numbers
        // that a float holds without rounding.
        EXPECT_EQ(matrixOf(frame->getWorldTransform()), c.world);
        EXPECT_EQ((std::array<float, 3>{frame->getWorldTransform().mScale[0], frame->getWorldTransform().mScale[1],
                                        frame->getWorldTransform().mScale[2]}),
                  c.worldScale);
        EXPECT_EQ(frame->getCurrentBound(), frame->getModelBound());
        // The radius grows by the largest scale taken without its sign: with scales (1, -3, 2) a
        // radius of 2 becomes 6, not 4 or -6.
        EXPECT_EQ(frame->getWorldBound().mRadius, c.worldRadius);
        // In the first case (1, 1, 1) is scaled to (2, 4, 5) and moved by (2, 4, 10), so the
        // centre is (4, 8, 15).
        const std::array<float, 3> centre = scene::transformPoint(frame->getWorldTransform(), {1, 1, 1});
        EXPECT_EQ(frame->getWorldBound().mCentre, centre);
        // The inverse is requested before the singular flag is read, so the flag describes this
        // world even if the inverse is worked out on request.
        const Transform& inverse = frame->getInverseWorldTransform();
        EXPECT_EQ(frame->isInverseSingular(), c.singular);
        const Matrix got = matrixOf(inverse);
        for (std::size_t i = 0; i < 16; ++i) {
            // Values such as 1/3 and 1/6 have no exact float form, so the inverse is compared
            // within a few units in the last place.
            EXPECT_FLOAT_EQ(got[i], c.inverse[i]) << "element " << i;
        }
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_FLOAT_EQ(inverse.mScale[i], c.inverseScale[i]) << "scale " << i;
        }
    }
}

TEST(FrameUpdateTest, CustomCompositionIsTheLocalTimesTheParentsWorldInFull) {
    // A scaled, moved parent with a fourth column of its own: local x parent
    // sends the child's translation through the parent's 3x3 and keeps the
    // column (the built-in affine product would drop it).
    Transform parentLocal = scaled(2, 2, 2, 1, 0, 0);
    // With this cell set, the two ways of composing differ in the fourth column of the result.
    parentLocal.mMatrix[0][3] = 0.5f;
    ::core::SmartPtr<Node> parent(new Node("parent"));
    ::core::SmartPtr<Frame> child(new Frame("child"));
    parent->setLocalTransform(parentLocal);
    child->setLocalTransform(scaled(1, 1, 3, 1, 2, 3));
    child->setCustomComposition(true);
    ASSERT_TRUE(parent->attachChild(child.get()));
    parent->update(0.0f, true);
    // The last row is the child's translation (1, 2, 3) through the parent: 1 x 2 + 1 = 3, 2 x 2 =
    // 4, 3 x 2 = 6, and in the fourth column 1 x 0.5 + 1 = 1.5. The affine product would leave 0
    // and 1 in the fourth column where 0.5 and 1.5 stand.
    EXPECT_EQ(matrixOf(child->getWorldTransform()),
              (Matrix{2, 0, 0, 0.5f, 0, 2, 0, 0, 0, 0, 6, 0, 3, 4, 6, 1.5f}));
    const Transform& world = child->getWorldTransform();
    EXPECT_EQ((std::array<float, 3>{world.mScale[0], world.mScale[1], world.mScale[2]}),
              (std::array<float, 3>{2, 2, 6}));
}

// A handler runs when its own flag is set and the update also asks for handlers. The frame's
// handlers and those of its properties have separate flags, so neither flag may silence the other
// group.
TEST(FrameUpdateTest, HandlerFlagsChooseWhichHandlersRun) {
    struct Case {
        const char* what;
        std::uint32_t flags;
        bool runHandlers;
        // The names in the order they are logged: the vectors are compared whole, so the frame's
        // handler must run before the property's.
        std::vector<std::string> runs;
    };
    const Case cases[] = {
        {"default flags", Frame::kDefaultFlags, true, {"frame", "cull"}},
        {"without 0x10", Frame::kDefaultFlags & ~Frame::FLAG_RUN_HANDLERS, true, {"cull"}},
        {"without 0x20", Frame::kDefaultFlags & ~Frame::FLAG_RUN_PROPERTY_HANDLERS, true, {"frame"}},
        {"neither", Frame::kDefaultFlags & ~(Frame::FLAG_RUN_HANDLERS | Frame::FLAG_RUN_PROPERTY_HANDLERS), true, {}},
        {"default flags, update without handlers", Frame::kDefaultFlags, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared before the frame, so it outlives the frame and the handlers that keep a pointer
        // to it.
        std::vector<std::string> log;
        ::core::SmartPtr<Frame> frame(new Frame("frame"));
        frame->addHandler(new TestHandler(&log, "frame"));
        auto* cull = new scene::properties::CullProperty("cull");
        cull->addHandler(new TestHandler(&log, "cull"));
        frame->setProperty(cull);
        frame->setFlags(c.flags);
        frame->update(0.25f, c.runHandlers);
        EXPECT_EQ(log, c.runs);
    }
}

TEST(FrameUpdateTest, EffectsLeavingTheOwnListLowerItsKindCount) {
    ::core::SmartPtr<Frame> frame(new Frame("frame"));
    ::core::SmartPtr<FX> first(new FX("first", scene::Effect::KIND_POINT));
    ::core::SmartPtr<FX> second(new FX("second", scene::Effect::KIND_POINT));
    // The link is made from the effect's side, yet it also enters the effect in the frame's own
    // list and raises the count of its kind.
    ASSERT_TRUE(first->addTarget(*frame));
    ASSERT_TRUE(second->addTarget(*frame));
    EXPECT_EQ(frame->getOwnEffects().getKindCount(scene::Effect::KIND_POINT), 2);
    ASSERT_TRUE(first->removeTarget(*frame));
    EXPECT_EQ(frame->getOwnEffects().size(), 1u);
    EXPECT_EQ(frame->getOwnEffects().getKindCount(scene::Effect::KIND_POINT), 1);
    ASSERT_TRUE(second->removeTarget(*frame));
    EXPECT_EQ(frame->getOwnEffects().getKindCount(scene::Effect::KIND_POINT), 0);
    // Removing a target that is no longer there reports false and must not lower the count again,
    // or it would fall to -1.
    EXPECT_FALSE(second->removeTarget(*frame));
    EXPECT_EQ(frame->getOwnEffects().getKindCount(scene::Effect::KIND_POINT), 0);
}

TEST(FrameUpdateTest, WithoutTheTransformFlagTheWorldStaysAndTheFrameStaysDirty) {
    ::core::SmartPtr<Frame> frame(new Frame("frame"));
    // Clears the transform bit and leaves the other default flags on, so the update itself still
    // runs.
    frame->setFlags(Frame::kDefaultFlags & ~Frame::FLAG_WORLD_TRANSFORM);
    frame->setLocalTransform(scaled(2, 2, 2, 1, 1, 1));
    frame->update(0.0f, true);
    EXPECT_EQ(frame->getWorldTransform(), Transform{});
    // The new local transform has not reached the world, so the frame must keep saying that work
    // is outstanding.
    EXPECT_TRUE(frame->isDirty());
}

TEST(FrameUpdateTest, AChangedParentReachesItsGrandchildrenInOneUpdate) {
    ::core::SmartPtr<Node> root(new Node("root"));
    ::core::SmartPtr<Node> middle(new Node("middle"));
    ::core::SmartPtr<Frame> leaf(new Frame("leaf"));
    ASSERT_TRUE(root->attachChild(middle.get()));
    ASSERT_TRUE(middle->attachChild(leaf.get()));
    // Brings the three frames to a clean state first; otherwise their initial dirtiness could
    // explain the result below.
    root->update(0.0f, true);
    // Only the root changes: the others are clean and must follow it.
    root->setLocalTransform(scene::makeTranslation(1, 2, 3));
    // Changing the root does not mark its descendants. The update has to carry the change down
    // itself, and a pass that skipped clean frames would leave the leaf at its old place.
    ASSERT_FALSE(middle->isDirty());
    ASSERT_FALSE(leaf->isDirty());
    root->update(0.0f, true);
    // The middle node and the leaf have identity locals, so the root's translation arrives
    // unchanged.
    EXPECT_EQ(leaf->getWorldTransform(), scene::makeTranslation(1, 2, 3));
}

// Covers order, ownership and refusal in the child list; the steps build on each other, so their
// order matters.
TEST(NodeTest, ChildrenMoveBetweenParentsAndCyclesAreRefused) {
    ::core::SmartPtr<Node> a(new Node("a"));
    ::core::SmartPtr<Node> b(new Node("b"));
    ::core::SmartPtr<Frame> first(new Frame("first"));
    ::core::SmartPtr<Frame> second(new Frame("second"));
    ASSERT_TRUE(a->attachChild(first.get()));
    ASSERT_TRUE(a->attachChild(second.get()));
    ASSERT_TRUE(a->attachChild(b.get()));
    // Re-attaching to the same node moves the child to the end.
    ASSERT_TRUE(a->attachChild(first.get()));
    ASSERT_EQ(a->getChildren().size(), 3u);
    // The list was first, second, b and is now second, b, first: the child is moved, not entered
    // twice.
    EXPECT_EQ(a->getChildren()[0].get(), second.get());
    EXPECT_EQ(a->getChildren()[2].get(), first.get());
    // Another parent takes it away.
    ASSERT_TRUE(b->attachChild(first.get()));
    // No detach was needed: attaching to b also removed the child from a, which keeps second and
    // b. A frame is thus in one child list at a time.
    EXPECT_EQ(first->getParent(), b.get());
    EXPECT_EQ(a->getChildren().size(), 2u);
    // The search goes below the direct children: first now hangs under b, which hangs under a.
    EXPECT_TRUE(a->isDescendant(first.get()));
    EXPECT_FALSE(b->isDescendant(a.get()));
    // Neither a node itself nor an ancestor can become its child.
    EXPECT_FALSE(a->attachChild(a.get()));
    EXPECT_FALSE(b->attachChild(a.get()));
    EXPECT_FALSE(a->attachChild(nullptr));
    // The refused calls must leave both nodes as they were: no parent for a, and b still under a
    // with its one child.
    EXPECT_EQ(a->getParent(), nullptr);
    EXPECT_EQ(b->getParent(), a.get());
    EXPECT_EQ(b->getChildren().size(), 1u);
    EXPECT_TRUE(a->detachChild(b.get()));
    EXPECT_EQ(b->getParent(), nullptr);
    EXPECT_FALSE(a->detachChild(b.get()));
    // Kind tests look at the dynamic type: a plain frame of kind 1 is no node.
    ::core::SmartPtr<Frame> kindOne(new Frame("kind one", Frame::KIND_NODE));
    // Code that needs a node has to ask asNode and not the kind number, which a caller can pass to
    // a plain frame.
    EXPECT_EQ(kindOne->asNode(), nullptr);
}

TEST(FrameUpdateTest, ReParentingRefreshesInheritedProperties) {
    ::core::SmartPtr<Node> lit(new Node("lit"));
    ::core::SmartPtr<Node> plain(new Node("plain"));
    ::core::SmartPtr<Frame> child(new Frame("child"));
    ::core::SmartPtr<scene::properties::CullProperty> cull(new scene::properties::CullProperty("cull"));
    ::core::SmartPtr<scene::properties::DepthProperty> depth(new scene::properties::DepthProperty("depth"));
    lit->setProperty(cull.get());
    child->setProperty(depth.get());
    ASSERT_TRUE(lit->attachChild(child.get()));
    // Effective properties are worked out from the parent downwards, so the call goes to the
    // parent; the child then combines the inherited cull property with its own depth property.
    lit->updateProperties();
    EXPECT_EQ(child->getEffectiveProperties().getProperty(scene::Property::KIND_CULL), cull.get());
    EXPECT_EQ(child->getEffectiveProperties().getProperty(scene::Property::KIND_DEPTH), depth.get());

    ASSERT_TRUE(plain->attachChild(child.get()));
    plain->updateProperties();
    // An unset kind yields a default property instead of null, which is why the result can be
    // dereferenced. The cull property of the former parent must not linger in the effective set.
    EXPECT_TRUE(child->getEffectiveProperties().getProperty(scene::Property::KIND_CULL)->isDefault());
    EXPECT_EQ(child->getEffectiveProperties().getProperty(scene::Property::KIND_DEPTH), depth.get());
}

TEST(FrameUpdateTest, EffectsAreInheritedOnceAndNotByExcludedFrames) {
    ::core::SmartPtr<Node> root(new Node("root"));
    ::core::SmartPtr<Frame> inside(new Frame("inside"));
    ::core::SmartPtr<Frame> outside(new Frame("outside"));
    ::core::SmartPtr<FX> light(new FX("light", scene::Effect::KIND_POINT));
    ::core::SmartPtr<FX> odd(new FX("odd", 7));
    ASSERT_TRUE(root->attachChild(inside.get()));
    ASSERT_TRUE(root->attachChild(outside.get()));
    ASSERT_TRUE(root->attachChild(light.get()));
    // The light reaches the inside frame twice, through the root and directly, which sets up the
    // check for duplicates below.
    EXPECT_TRUE(light->addTarget(*root));
    EXPECT_TRUE(light->addTarget(*inside));
    EXPECT_TRUE(odd->addTarget(*root));
    EXPECT_TRUE(light->addExcluded(*outside));
    // Passes the root's effects down to its children; the inherited lists are read after this
    // call.
    root->updateEffects();
    EXPECT_EQ(root->getInheritedEffects().size(), 2u);
    // Own and inherited: listed once. A kind outside 0..4 is listed, not counted.
    EXPECT_EQ(inside->getInheritedEffects().size(), 2u);
    EXPECT_EQ(inside->getInheritedEffects().getKindCount(scene::Effect::KIND_POINT), 1);
    EXPECT_EQ(inside->getInheritedEffects().getKindCount(7), 0);
    // The exclusion blocks the light alone: the other effect on the root still comes through.
    ASSERT_EQ(outside->getInheritedEffects().size(), 1u);
    EXPECT_EQ(outside->getInheritedEffects().getEntries().begin()->second.mEffect, odd.get());
    // An effect takes no part in effect lists.
    EXPECT_TRUE(light->getInheritedEffects().empty());

    // A frame that goes leaves the effect's sets.
    root->detachChild(outside.get());
    // The root was made to let go first, so this drops the last reference and destroys the frame.
    // Had it stayed attached, the root would keep it alive and the excluded set would not be
    // empty.
    outside = nullptr;
    EXPECT_TRUE(light->getExcluded().empty());
}

TEST(FrameUpdateTest, ClonesShareOrCopyPropertiesByTheOptionsMask) {
    ::core::SmartPtr<Node> parent(new Node("parent"));
    ::core::SmartPtr<Node> node(new Node("node"));
    ::core::SmartPtr<Frame> child(new Frame("child"));
    ::core::SmartPtr<scene::properties::CullProperty> cull(new scene::properties::CullProperty("cull"));
    ::core::SmartPtr<scene::properties::DepthProperty> depth(new scene::properties::DepthProperty("depth"));
    // Gives the original a parent, so that the null parent of the clone below means something.
    ASSERT_TRUE(parent->attachChild(node.get()));
    ASSERT_TRUE(node->attachChild(child.get()));
    node->setProperty(cull.get());
    node->setProperty(depth.get());
    node->setLocalTransform(scaled(2, 2, 2, 1, 2, 3));
    node->setModelBound({{1, 2, 3}, 4});
    node->setInactive(true);

    core::CloningOptions options;
    // The mask has one bit for each property kind. A set bit asks for a copy and a clear bit
    // shares the original, so here depth is copied and cull is shared.
    options.setOption(scene::Property::sType, new scene::PropertyCO(1u << scene::Property::KIND_DEPTH));
    ::core::SmartPtr<core::Object> object(node->clone(options));
    auto* copy = dynamic_cast<Node*>(object.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getName(), "node");
    EXPECT_EQ(copy->getFrameKind(), Frame::KIND_NODE);
    EXPECT_EQ(copy->getParent(), nullptr);
    EXPECT_EQ(copy->getLocalTransform(), node->getLocalTransform());
    EXPECT_EQ(copy->getModelBound(), node->getModelBound());
    EXPECT_TRUE(copy->isInactive());
    // The clone takes over the local transform but still needs an update before its world can be
    // relied on.
    EXPECT_TRUE(copy->isDirty());
    EXPECT_EQ(copy->getOwnProperties().getProperty(scene::Property::KIND_CULL), cull.get());
    const scene::Property* copiedDepth = copy->getOwnProperties().getProperty(scene::Property::KIND_DEPTH);
    EXPECT_NE(copiedDepth, depth.get());
    EXPECT_NE(dynamic_cast<const scene::properties::DepthProperty*>(copiedDepth), nullptr);
    // The effective set must already name the copy, with no call to updateProperties; otherwise
    // the clone would go on showing the original's depth property.
    EXPECT_EQ(copy->getEffectiveProperties().getProperty(scene::Property::KIND_DEPTH), copiedDepth);
    ASSERT_EQ(copy->getChildren().size(), 1u);
    // Children are cloned too, whatever the property mask says, and hang under the new node;
    // sharing the child would give it two parents.
    EXPECT_NE(copy->getChildren()[0].get(), child.get());
    EXPECT_EQ(copy->getChildren()[0]->getName(), "child");
    EXPECT_EQ(copy->getChildren()[0]->getParent(), copy);
}

} // namespace
} // namespace norvo::test
