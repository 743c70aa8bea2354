// Walks over a hierarchy: the order in which frames, their handlers, their
// properties' handlers and frames' own overrides are visited; hierarchies too
// deep for any recursion (updated, inherited into, cloned, searched and
// destroyed); the cycle refusal of attaching; and what cloning leaves in the
// handler option.

#include "RecordingFrame.h"
#include "SceneTestSupport.h"

#include "scene/FX.h"
#include "scene/Frame.h"
#include "scene/Node.h"
#include "scene/ObjectHandler.h"
#include "scene/properties/CullProperty.h"
#include "scene/properties/DepthProperty.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace norvo::test {
namespace {

using scene::Frame;
using scene::FX;
using scene::Node;
using scene::ObjectHandler;
using Log = std::vector<std::string>;

// A handler that calls a function when it runs.
class CallingHandler : public ObjectHandler {
public:
    // The function is moved into the handler, and every run calls it whatever the time. An empty
    // function would make run throw std::bad_function_call.
    explicit CallingHandler(std::function<void()> call) : mCall(std::move(call)) {}
    void run(float /*time*/) override { mCall(); }

private:
    // The lambdas stored here capture the test's locals by reference, so an update that runs the
    // handler must happen while those locals exist.
    std::function<void()> mCall;
};

// root { a { a1, a2 }, b, c { c1 } }: each frame with a handler that logs its
// name and a cull property whose handler logs name.cull.
struct SmallTree {
    // Declared before the frames, so it is constructed before its address is handed out and
    // destroyed after them. The handlers get a pointer to this very member, so a copied tree would
    // still log into the first one.
    Log log;
    ::core::SmartPtr<Node> root{new Node("root")};
    ::core::SmartPtr<Node> a{new Node("a")};
    ::core::SmartPtr<Frame> a1{new RecordingFrame("a1", log)};
    ::core::SmartPtr<Frame> a2{new RecordingFrame("a2", log)};
    ::core::SmartPtr<Frame> b{new RecordingFrame("b", log)};
    ::core::SmartPtr<Node> c{new Node("c")};
    ::core::SmartPtr<Frame> c1{new RecordingFrame("c1", log)};

    SmallTree() {
        // The element type is spelled out because the list mixes Node and Frame pointers, from
        // which no common type is deduced.
        for (Frame* frame : std::initializer_list<Frame*>{root.get(), a.get(), a1.get(), a2.get(), b.get(), c.get(), c1.get()}) {
            frame->addHandler(new TestHandler(&log, frame->getName()));
            // Each frame gets a property of its own. One shared property would collect the
            // handlers of all seven frames, and the log could not tell whose turn it was.
            auto* cull = new scene::properties::CullProperty("cull");
            cull->addHandler(new TestHandler(&log, frame->getName() + ".cull"));
            frame->setProperty(cull);
        }
        // The order of these calls is the sibling order the expected logs spell out: a, b, c under
        // root, and a1 before a2 under a.
        EXPECT_TRUE(root->attachChild(a.get()));
        EXPECT_TRUE(a->attachChild(a1.get()));
        EXPECT_TRUE(a->attachChild(a2.get()));
        EXPECT_TRUE(root->attachChild(b.get()));
        EXPECT_TRUE(root->attachChild(c.get()));
        EXPECT_TRUE(c->attachChild(c1.get()));
    }
};

TEST(HierarchyTest, UpdateVisitsFramesDepthFirstWithHandlersBeforePropertyHandlers) {
    SmallTree tree;
    tree.root->update(0.5f, true);
    // Seven frames give fourteen entries. The whole subtree of a comes before b, and each frame's
    // own handler comes before that of its property.
    EXPECT_EQ(tree.log, (Log{"root", "root.cull", "a", "a.cull", "a1", "a1.cull", "a2", "a2.cull", "b", "b.cull",
                             "c", "c.cull", "c1", "c1.cull"}));
    // Every frame cleared its dirty flag, the nodes after their children.
    for (Frame* frame : std::initializer_list<Frame*>{tree.root.get(), tree.a.get(), tree.a2.get(), tree.c.get(), tree.c1.get()}) {
        EXPECT_FALSE(frame->isDirty()) << frame->getName();
    }
    tree.log.clear();
    // Nothing changed since the forced pass, so without the flag not even root's handlers run.
    tree.root->update(0.5f, false);
    EXPECT_EQ(tree.log, Log{});
}

TEST(HierarchyTest, InheritanceVisitsFramesDepthFirst) {
    SmallTree tree;
    tree.log.clear();
    tree.root->updateProperties();
    // Just the four recording frames write here. The plain nodes root, a and c pass the walk on
    // silently, and an entry from a handler would break the equality, so neither pass may run
    // handlers.
    EXPECT_EQ(tree.log, (Log{"a1.properties", "a2.properties", "b.properties", "c1.properties"}));
    tree.log.clear();
    tree.root->updateEffects();
    EXPECT_EQ(tree.log, (Log{"a1.effects", "a2.effects", "b.effects", "c1.effects"}));
}

TEST(HierarchyTest, ASiblingDetachedByAHandlerIsStillUpdatedInThatPass) {
    // The child list as it stood after the node's own step is walked: a
    // handler of a1 that takes a2 away (and with it the last other
    // reference) does not pull a2 out of the pass under way.
    SmallTree tree;
    Frame* a2 = tree.a2.get();
    // Added after a1's logging handler. The detaching comes before the pointer is cleared, because
    // it still needs that pointer to name the child.
    tree.a1->addHandler(new CallingHandler([&tree] {
        tree.a->detachChild(tree.a2.get());
        tree.a2 = nullptr;
    }));
    // This has to precede the update, during which the tree's reference to a2 is given up. The raw
    // pointer keeps nothing alive and must not be dereferenced afterwards.
    a2->setLocalTransform(scene::makeTranslation(1, 0, 0));
    tree.root->update(0.0f, true);
    EXPECT_EQ(tree.log, (Log{"root", "root.cull", "a", "a.cull", "a1", "a1.cull", "a2", "a2.cull", "b", "b.cull",
                             "c", "c.cull", "c1", "c1.cull"}));
    // The detaching did take effect during the pass, although a2 is in the log: a1 is the one
    // child left.
    EXPECT_EQ(tree.a->getChildren().size(), 1u);
    (void)a2;
}

TEST(HierarchyTest, AChildAddedByAnEarlierHandlerIsUpdatedInTheSamePass) {
    SmallTree tree;
    ::core::SmartPtr<Frame> late(new Frame("late"));
    // No cull property is set on this frame, so it adds a single entry to the log.
    late->addHandler(new TestHandler(&tree.log, "late"));
    tree.b->addHandler(new CallingHandler([&tree, &late] { tree.c->attachChild(late.get()); }));
    tree.root->update(0.0f, true);
    // c's list is taken after c's own step, which comes after b: late runs.
    EXPECT_EQ(tree.log, (Log{"root", "root.cull", "a", "a.cull", "a1", "a1.cull", "a2", "a2.cull", "b", "b.cull",
                             "c", "c.cull", "c1", "c1.cull", "late"}));
}

constexpr int kDeep = 100000;

// A chain of kDeep nodes, each one unit along x from its parent; built
// parent first or child first.
::core::SmartPtr<Node> chain(int depth, bool parentFirst, Node** deepest) {
    // Holds a reference to each node while the links are made. After the return, a node below the
    // first lives through its parent alone. The depth must be at least 1, since front and back
    // need an element.
    std::vector<::core::SmartPtr<Node>> nodes;
    nodes.reserve(static_cast<std::size_t>(depth));
    for (int i = 0; i < depth; ++i) {
        nodes.emplace_back(new Node("n" + std::to_string(i)));
        nodes.back()->setLocalTransform(scene::makeTranslation(1, 0, 0));
    }
    const auto link = [&nodes](int i) {
        const auto index = static_cast<std::size_t>(i);
        EXPECT_TRUE(nodes[index]->attachChild(nodes[index + 1].get()));
    };
    // For a depth of 4 this links 0, 1, 2, hanging a childless node under a growing chain. The
    // other branch links 2, 1, 0, hanging an ever longer subtree under a single node. The
    // resulting chain is the same.
    if (parentFirst) {
        for (int i = 0; i + 1 < depth; ++i) {
            link(i);
        }
    } else {
        for (int i = depth - 2; i >= 0; --i) {
            link(i);
        }
    }
    *deepest = nodes.back().get();
    // The returned pointer takes its reference before the vector lets go of its own, so the chain
    // survives the return.
    return nodes.front();
}

TEST(HierarchyTest, ChainsDeeperThanAnyStackAreUpdatedInheritedIntoClonedAndSearched) {
    for (const bool parentFirst : {true, false}) {
        SCOPED_TRACE(parentFirst ? "built parent first" : "built child first");
        Node* deepest = nullptr;
        ::core::SmartPtr<Node> root = chain(kDeep, parentFirst, &deepest);
        ::core::SmartPtr<scene::properties::DepthProperty> depth(new scene::properties::DepthProperty("depth"));
        // Set on the root alone, so the deepest node can show this property only if it was passed
        // down through every level.
        root->setProperty(depth.get());
        ::core::SmartPtr<FX> light(new FX("light", scene::Effect::KIND_POINT));
        ASSERT_TRUE(light->addTarget(*root));

        root->update(0.0f, true);
        // The root's own step counts too, so 100000 nodes give x = 100000. Whole numbers up to
        // 16777216 are exact in a float, so adding the steps one by one loses nothing and exact
        // comparison holds.
        EXPECT_EQ(deepest->getWorldTransform(), scene::makeTranslation(static_cast<float>(kDeep), 0, 0));
        root->setLocalTransform(scene::makeTranslation(2, 0, 0));
        // Not forced this time: the root's step going from 1 to 2 must by itself reach the bottom,
        // giving 100001.
        root->update(0.0f, false);
        EXPECT_EQ(deepest->getWorldTransform(), scene::makeTranslation(static_cast<float>(kDeep + 1), 0, 0));
        root->updateProperties();
        EXPECT_EQ(deepest->getEffectiveProperties().getProperty(scene::Property::KIND_DEPTH), depth.get());
        root->updateEffects();
        EXPECT_EQ(deepest->getInheritedEffects().getKindCount(scene::Effect::KIND_POINT), 1);
        EXPECT_TRUE(root->isDescendant(deepest));
        EXPECT_FALSE(deepest->isDescendant(root.get()));

        core::CloningOptions options;
        ::core::SmartPtr<core::Object> object(root->clone(options));
        const Frame* frame = dynamic_cast<Node*>(object.get());
        int length = 0;
        // Follows first children in a loop, as recursion would defeat the purpose at this depth.
        // The copied root counts as 1, and a failed cast leaves the length at 0, which the check
        // below catches.
        while (frame != nullptr) {
            ++length;
            const Node* node = frame->asNode();
            frame = node != nullptr && !node->getChildren().empty() ? node->getChildren().front().get() : nullptr;
        }
        EXPECT_EQ(length, kDeep);
        // A cycle is still refused, from the bottom as from the top.
        EXPECT_FALSE(deepest->attachChild(root.get()));
        EXPECT_FALSE(deepest->attachChild(deepest));
        // The refused attachments left no trace: the root did not take the deepest node as its
        // parent.
        EXPECT_EQ(root->getParent(), nullptr);
        // Nothing in the test holds the detached part, so deepest must not be used from here on.
        root->detachChild(root->getChildren().front().get());
        light->removeTarget(*root);
    }
}

TEST(HierarchyTest, AMillionNodeChainIsDestroyedWithoutRecursion) {
    Node* deepest = nullptr;
    ::core::SmartPtr<Node> root = chain(1000000, true, &deepest);
    // A survivor below: it outlives its parents and loses its parent.
    ::core::SmartPtr<Frame> survivor(new Frame("survivor"));
    ASSERT_TRUE(deepest->attachChild(survivor.get()));
    // Gives up the test's one reference to the chain, so a million nodes go in this statement. The
    // raw pointer deepest dangles afterwards.
    root = nullptr;
    EXPECT_EQ(survivor->getParent(), nullptr);
    // The survivor had two owners, this test and the deepest node. A count of 1 shows that the
    // dying node released its reference exactly once.
    EXPECT_EQ(survivor->getRefCount(), 1);
}

TEST(HierarchyTest, ANodeThatDiesLeavesItsLivingChildrenWithoutAParent) {
    ::core::SmartPtr<Node> parent(new Node("parent"));
    ::core::SmartPtr<Node> child(new Node("child"));
    ::core::SmartPtr<Frame> grandchild(new Frame("grandchild"));
    ASSERT_TRUE(parent->attachChild(child.get()));
    ASSERT_TRUE(child->attachChild(grandchild.get()));
    parent = nullptr;
    EXPECT_EQ(child->getParent(), nullptr);
    // Only the direct children of the dead node lose their parent; the link one level further down
    // stays.
    EXPECT_EQ(grandchild->getParent(), child.get());
    child = nullptr;
    EXPECT_EQ(grandchild->getParent(), nullptr);
}

TEST(HierarchyTest, CloningANodeLeavesTheHandlerOptionWithTheNodesCopy) {
    struct Case {
        const char* what;
        bool nodeHandlers;
    };
    for (const Case& c : {Case{"node and child with handlers", true}, Case{"only the child with handlers", false}}) {
        SCOPED_TRACE(c.what);
        ::core::SmartPtr<Node> node(new Node("node"));
        ::core::SmartPtr<Node> child(new Node("child"));
        ::core::SmartPtr<Frame> grandchild(new Frame("grandchild"));
        ASSERT_TRUE(node->attachChild(child.get()));
        ASSERT_TRUE(child->attachChild(grandchild.get()));
        // A null entry stands in for the node when it is to have no handlers, and the loop skips
        // it.
        for (Frame* frame : std::initializer_list<Frame*>{c.nodeHandlers ? node.get() : nullptr, child.get(), grandchild.get()}) {
            if (frame != nullptr) {
                auto* handler = new ObjectHandler();
                // Aimed at the original frame, so that the checks below can tell a clone
                // redirected to its frame's copy from one still pointing at the original.
                handler->setTarget(frame);
                frame->addHandler(handler);
            }
        }
        core::CloningOptions options;
        ::core::SmartPtr<core::Object> object(node->clone(options));
        auto* copy = dynamic_cast<Node*>(object.get());
        ASSERT_NE(copy, nullptr);
        // The cast yields null both for an absent option and for one of another type.
        auto* option = dynamic_cast<ObjectHandler::ObjectHandlerCO*>(options.getOption(ObjectHandler::sType));
        if (c.nodeHandlers) {
            ASSERT_NE(option, nullptr);
            // The child and the grandchild have handlers too and are cloned in the same call, yet
            // the owner at the end must be the topmost copy.
            EXPECT_EQ(option->getOwner(), copy);
            ASSERT_EQ(copy->getHandlers().size(), 1u);
            EXPECT_EQ(copy->getHandlers()[0]->getTarget(), copy);
        } else {
            // Nothing of this copy's: no owner is left behind.
            EXPECT_EQ(option, nullptr);
        }
        // Each handler's clone went to its own frame's copy.
        ASSERT_EQ(copy->getChildren().size(), 1u);
        const Frame& childCopy = *copy->getChildren()[0];
        ASSERT_EQ(childCopy.getHandlers().size(), 1u);
        EXPECT_EQ(childCopy.getHandlers()[0]->getTarget(), &childCopy);
        // Unlike the index operator, at throws if the grandchild was not cloned, so the test fails
        // instead of reading past the end.
        const Frame& grandchildCopy = *childCopy.asNode()->getChildren().at(0);
        ASSERT_EQ(grandchildCopy.getHandlers().size(), 1u);
        EXPECT_EQ(grandchildCopy.getHandlers()[0]->getTarget(), &grandchildCopy);
    }
}

TEST(HierarchyTest, AnOwnerSetBeforeCloningAHandlerlessNodeIsGivenBack) {
    ::core::SmartPtr<Node> node(new Node("node"));
    ::core::SmartPtr<Frame> child(new Frame("child"));
    ASSERT_TRUE(node->attachChild(child.get()));
    // The handler sits on the child alone, so the walk meets one to clone although the node itself
    // has none.
    child->addHandler(new ObjectHandler());
    ::core::SmartPtr<scene::HandledObject> owner(new scene::HandledObject("owner"));
    core::CloningOptions options;
    auto* option = new ObjectHandler::ObjectHandlerCO(owner.get());
    options.setOption(ObjectHandler::sType, option);
    ::core::SmartPtr<core::Object> object(node->clone(options));
    // Compares the pointer, so a replacement option with the same owner would not pass. It also
    // stops the test before the next line reads an option that is no longer held.
    ASSERT_EQ(options.getOption(ObjectHandler::sType), option);
    EXPECT_EQ(option->getOwner(), owner.get());
}

} // namespace
} // namespace norvo::test
