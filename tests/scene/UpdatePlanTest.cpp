// The update pass over a node's flat plan against the tree walk it stands in
// for: the same worlds, bounds, inverses, dirty flags and calls on a table of
// hierarchies; partial passes that recompute exactly the moved subtrees; the
// plan rebuilt after every change of structure or handlers; frames dirtied
// after their plan is gone; and the slot store behind the frames.

#include "RecordingFrame.h"
#include "SceneTestSupport.h"

#include "scene/Camera.h"
#include "scene/Frame.h"
#include "scene/Node.h"
#include "scene/ObjectHandler.h"
#include "scene/UpdatePlan.h"
#include "scene/properties/CullProperty.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <set>
#include <thread>
#include <string>
#include <vector>

namespace norvo::test {
namespace {

using scene::Camera;
using scene::Frame;
using scene::Node;
using scene::Transform;
using Log = std::vector<std::string>;

// Does nothing: on a root, it makes an update that runs handlers take the
// tree walk, the reference the flat pass must equal.
class IdleHandler : public scene::ObjectHandler {
public:
    void run(float /*time*/) override {}
};

// A handler that calls a function when it runs.
class CallingHandler : public scene::ObjectHandler {
public:
    explicit CallingHandler(std::function<void()> call) : mCall(std::move(call)) {}
    void run(float /*time*/) override { mCall(); }

private:
    std::function<void()> mCall;
};

// A leaf of a class from outside the engine with an update of its own: it
// counts its calls and notes what its parent's and grandparent's flags said.
class CountingFrame : public Frame {
public:
    explicit CountingFrame(std::string name) : Frame(std::move(name)) {}
    void update(float time, bool runHandlers) override {
        ++mCalls;
        const Node* parent = getParent();
        mSeen.push_back(parent != nullptr && parent->isDirty());
        mSeen.push_back(parent != nullptr && parent->getParent() != nullptr && parent->getParent()->isDirty());
        Frame::update(time, runHandlers);
    }
    int mCalls = 0;
    std::vector<bool> mSeen;
};

// A node that counts its own compositions.
class ComposingNode : public Node {
public:
    explicit ComposingNode(std::string name) : Node(std::move(name)) {}
    void composeWorld() override {
        ++mCompositions;
        Frame::composeWorld();
    }
    int mCompositions = 0;
};

// Every frame made for a case, in the order made (detached ones too), the
// first one the root.
struct Scene {
    std::vector<::core::SmartPtr<Frame>> frames;

    Node& root() { return *frames.front()->asNode(); }
    Frame& at(std::size_t i) { return *frames[i]; }
    Node& node(std::size_t i) { return *frames[i]->asNode(); }
    // Makes the frame, attached under frames[parent] (none for the root).
    Frame& add(Frame* frame, int parent) {
        frames.emplace_back(frame);
        if (parent >= 0) {
            EXPECT_TRUE(node(static_cast<std::size_t>(parent)).attachChild(frame));
        }
        return *frame;
    }
};

// A turn, a scale (mirrored for some) and a shift, different per seed.
Transform localOf(int seed) {
    const float angle = 0.3f + 0.17f * static_cast<float>(seed);
    const float mirror = seed % 5 == 3 ? -1.0f : 1.0f;
    Transform local = scene::compose({scene::makeScaling(1.0f + 0.01f * static_cast<float>(seed), 0.9f, mirror * 1.1f),
                                      scene::makeRotation({0.2f, 1.0f, 0.1f * static_cast<float>(seed)}, angle),
                                      scene::makeTranslation(static_cast<float>(seed), 0.5f, -1.0f)});
    // A projective fourth column, which only the full product keeps.
    local.mMatrix[0][3] = 0.01f * static_cast<float>(seed % 3);
    return local;
}

void move(Frame& frame, int seed) {
    frame.setLocalTransform(localOf(seed));
}

using Step = std::function<void(Scene&)>;

struct Case {
    const char* name;
    std::function<void(Scene&)> build;
    std::vector<Step> steps; // applied before the second, third... update
    std::vector<std::size_t> alsoUpdated; // nodes updated on their own after the root
    // Frames of a class from outside the engine with an update of their own:
    // running handlers, the plan takes the tree walk (such an update may
    // change child lists as a handler may).
    bool foreignUpdates = false;
};

// A tree of nodes and leaves: root { n1 { n2 { l3, l4 }, l5 }, n6 { l7, n8 { l9 } } }.
void buildTree(Scene& s) {
    s.add(new Node("root"), -1);
    s.add(new Node("n1"), 0);
    s.add(new Node("n2"), 1);
    s.add(new Frame("l3"), 2);
    s.add(new Frame("l4"), 2);
    s.add(new Frame("l5"), 1);
    s.add(new Node("n6"), 0);
    s.add(new Frame("l7"), 6);
    s.add(new Node("n8"), 6);
    s.add(new Frame("l9"), 8);
    for (std::size_t i = 0; i < s.frames.size(); ++i) {
        s.at(i).setLocalTransform(localOf(static_cast<int>(i)));
        s.at(i).setModelBound({{0.5f * static_cast<float>(i), 1.0f, -2.0f}, 1.0f + static_cast<float>(i)});
    }
}

void clearFlag(Frame& frame, std::uint32_t flag) {
    frame.setFlags(frame.getFlags() & ~flag);
}

std::vector<Case> cases() {
    return {
        {"affine and full products, mirrored scales",
         [](Scene& s) {
             buildTree(s);
             clearFlag(s.at(2), Frame::FLAG_AFFINE);
             clearFlag(s.at(9), Frame::FLAG_AFFINE);
         },
         {[](Scene& s) { move(s.at(2), 20); }, [](Scene& s) { move(s.at(4), 21); },
          [](Scene& s) { move(s.at(0), 22); }, [](Scene&) {}, [](Scene& s) { move(s.at(9), 23); }},
         {}},
        {"transform and bound flags off",
         [](Scene& s) {
             buildTree(s);
             clearFlag(s.at(2), Frame::FLAG_WORLD_TRANSFORM);
             clearFlag(s.at(5), Frame::FLAG_WORLD_BOUND);
         },
         {[](Scene& s) { move(s.at(3), 30); }, [](Scene&) {},
          [](Scene& s) { s.at(2).setFlags(Frame::kDefaultFlags); },
          [](Scene& s) { move(s.at(1), 31); }, [](Scene& s) { clearFlag(s.at(8), Frame::FLAG_WORLD_TRANSFORM); },
          [](Scene& s) { move(s.at(0), 32); }, [](Scene& s) { move(s.at(9), 33); }},
         {}},
        {"custom composition",
         [](Scene& s) {
             s.add(new Node("root"), -1);
             s.add(new ComposingNode("c1"), 0);
             s.add(new Frame("l2"), 1);
             s.add(new Frame("l3"), 0);
             s.add(new ComposingNode("c4"), 1);
             s.add(new Frame("l5"), 4);
             for (std::size_t i = 0; i < s.frames.size(); ++i) {
                 move(s.at(i), static_cast<int>(i));
             }
             s.at(1).setCustomComposition(true);
             s.at(3).setCustomComposition(true);
         },
         {[](Scene& s) { move(s.at(2), 40); }, [](Scene& s) { move(s.at(0), 41); },
          [](Scene& s) { s.at(4).setCustomComposition(true); }, [](Scene& s) { move(s.at(4), 42); },
          [](Scene&) {}},
         {}},
        {"cameras",
         [](Scene& s) {
             buildTree(s);
             s.add(new Camera("cam10"), 2);
             s.add(new Camera("cam11"), 8);
             move(s.at(10), 10);
             move(s.at(11), 11);
         },
         {[](Scene& s) {
              // The renderer's cache, taken: every update marks it stale again.
              static_cast<Camera&>(s.at(10)).setViewProjection(Transform{});
              static_cast<Camera&>(s.at(11)).setViewProjection(Transform{});
              move(s.at(7), 50);
          },
          [](Scene& s) { move(s.at(2), 51); }, [](Scene& s) { move(s.at(11), 52); }, [](Scene&) {}},
         {}},
        {"a subtree re-parented between updates",
         [](Scene& s) { buildTree(s); },
         {[](Scene& s) { EXPECT_TRUE(s.node(8).attachChild(&s.at(2))); },
          [](Scene& s) { move(s.at(1), 60); }, [](Scene& s) { move(s.at(8), 61); },
          [](Scene& s) { EXPECT_TRUE(s.node(6).attachChild(&s.at(7))); /* to the end of its list */ },
          [](Scene& s) { move(s.at(6), 62); }},
         {}},
        {"detached frames",
         [](Scene& s) { buildTree(s); },
         {[](Scene& s) { EXPECT_TRUE(s.node(1).detachChild(&s.at(2))); },
          [](Scene& s) { move(s.at(2), 70); move(s.at(3), 71); }, [](Scene& s) { move(s.at(0), 72); },
          [](Scene& s) { EXPECT_TRUE(s.node(6).attachChild(&s.at(2))); }, [](Scene& s) { move(s.at(4), 73); }},
         {}},
        {"leaves of a class with its own update",
         [](Scene& s) {
             buildTree(s);
             s.add(new CountingFrame("x10"), 2);
             s.add(new CountingFrame("x11"), 0);
             s.add(new CountingFrame("x12"), 8);
             for (std::size_t i = 10; i < 13; ++i) {
                 move(s.at(i), static_cast<int>(i));
             }
         },
         {[](Scene& s) { move(s.at(7), 80); }, [](Scene&) {}, [](Scene& s) { move(s.at(2), 81); },
          [](Scene& s) { move(s.at(1), 82); }, [](Scene& s) { move(s.at(11), 83); }},
         {},
         true},
        {"dirty flags set and cleared by hand",
         [](Scene& s) { buildTree(s); },
         {[](Scene& s) { s.at(6).setDirty(true); },
          [](Scene& s) {
              // A new local the frame is not told to use.
              move(s.at(3), 90);
              s.at(3).setDirty(false);
          },
          [](Scene& s) { move(s.at(2), 91); }, [](Scene& s) { s.at(0).setDirty(true); }},
         {}},
        {"more moved than a partial pass is worth",
         [](Scene& s) {
             s.add(new Node("root"), -1);
             for (int i = 1; i < 300; ++i) {
                 // Leaves at multiples of 3, under the node before; nodes
                 // under the nearest node at half their place.
                 int parent = i % 3 == 0 ? i - 1 : (i - 1) / 2;
                 while (parent % 3 == 0 && parent != 0) {
                     --parent;
                 }
                 s.add(i % 3 == 0 ? static_cast<Frame*>(new Frame("l")) : new Node("n"), parent);
                 move(s.at(static_cast<std::size_t>(i)), i);
             }
         },
         {[](Scene& s) {
              for (std::size_t i = 1; i < s.frames.size(); i += 2) {
                  move(s.at(i), static_cast<int>(i) + 1);
              }
          },
          [](Scene& s) { move(s.at(7), 100); }, [](Scene& s) { move(s.at(8), 101); }},
         {}},
        {"a node updated on its own inside an updated tree",
         [](Scene& s) { buildTree(s); },
         {[](Scene& s) { move(s.at(3), 110); }, [](Scene& s) { move(s.at(6), 111); },
          [](Scene& s) { move(s.at(0), 112); }, [](Scene& s) { move(s.at(9), 113); }},
         {6}},
    };
}

void expectSameFrames(Scene& walked, Scene& flat, const std::string& where) {
    ASSERT_EQ(walked.frames.size(), flat.frames.size());
    for (std::size_t i = 0; i < walked.frames.size(); ++i) {
        Frame& a = walked.at(i);
        Frame& b = flat.at(i);
        const std::string what = where + ", frame " + a.getName() + " (" + std::to_string(i) + ")";
        EXPECT_EQ(a.getWorldTransform(), b.getWorldTransform()) << what;
        EXPECT_EQ(a.getWorldBound(), b.getWorldBound()) << what;
        EXPECT_EQ(a.getCurrentBound(), b.getCurrentBound()) << what;
        EXPECT_EQ(a.isDirty(), b.isDirty()) << what;
        EXPECT_EQ(a.getInverseWorldTransform(), b.getInverseWorldTransform()) << what;
        if (auto* camera = dynamic_cast<Camera*>(&a)) {
            auto& other = static_cast<Camera&>(b);
            EXPECT_EQ(camera->isViewProjectionStale(), other.isViewProjectionStale()) << what;
            EXPECT_EQ(camera->getFrustum().mViewProjection, other.getFrustum().mViewProjection) << what;
            EXPECT_EQ(camera->getFrustum().mPlanes, other.getFrustum().mPlanes) << what;
        }
        if (auto* counting = dynamic_cast<CountingFrame*>(&a)) {
            auto& other = static_cast<CountingFrame&>(b);
            EXPECT_EQ(counting->mCalls, other.mCalls) << what;
            EXPECT_EQ(counting->mSeen, other.mSeen) << what;
        }
        if (auto* composing = dynamic_cast<ComposingNode*>(&a)) {
            EXPECT_EQ(composing->mCompositions, static_cast<ComposingNode&>(b).mCompositions) << what;
        }
    }
}

TEST(UpdatePlanTest, TheFlatPassLeavesEveryFrameAsTheTreeWalkDoes) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        Scene walked;
        Scene flat;
        c.build(walked);
        c.build(flat);
        walked.root().addHandler(new IdleHandler());
        for (const std::size_t index : c.alsoUpdated) {
            walked.at(index).addHandler(new IdleHandler());
        }
        for (std::size_t round = 0; round <= c.steps.size(); ++round) {
            if (round > 0) {
                c.steps[round - 1](walked);
                c.steps[round - 1](flat);
            }
            const bool runHandlers = round % 2 == 0;
            walked.root().update(0.25f, true);
            flat.root().update(0.25f, runHandlers);
            for (const std::size_t index : c.alsoUpdated) {
                move(walked.at(index + 1), static_cast<int>(round));
                move(flat.at(index + 1), static_cast<int>(round));
                if (round % 2 == 1) {
                    // The node's own parent dirty: its subtree follows the
                    // parent's world as it stands.
                    move(walked.root(), 120 + static_cast<int>(round));
                    move(flat.root(), 120 + static_cast<int>(round));
                }
                walked.node(index).update(0.25f, true);
                flat.node(index).update(0.25f, runHandlers);
            }
            // The reference walked the tree; the other took its plan.
            ASSERT_NE(scene::updatePlanOf(flat.root()), nullptr);
            EXPECT_EQ(scene::updatePlanOf(flat.root())->wasLastPassFlat(), !(runHandlers && c.foreignUpdates));
            EXPECT_FALSE(scene::updatePlanOf(walked.root())->wasLastPassFlat());
            expectSameFrames(walked, flat, "after update " + std::to_string(round));
        }
    }
}

// 100 chains of depth 5 under one root.
struct Chains {
    static constexpr int kChains = 100;
    static constexpr int kDepth = 5;
    ::core::SmartPtr<Node> root{new Node("root")};
    std::vector<std::vector<Frame*>> chains;

    Chains() {
        for (int c = 0; c < kChains; ++c) {
            chains.emplace_back();
            Node* parent = root.get();
            for (int level = 0; level < kDepth; ++level) {
                ::core::SmartPtr<Frame> frame(level + 1 < kDepth ? static_cast<Frame*>(new Node("n")) : new Frame("l"));
                frame->setLocalTransform(localOf(level));
                parent->attachChild(frame.get());
                chains.back().push_back(frame.get());
                parent = frame->asNode();
            }
        }
    }
};

TEST(UpdatePlanTest, APartialPassRecomputesExactlyTheMovedSubtrees) {
    Chains scene;
    scene.root->update(0.0f, false);
    const scene::UpdatePlan* plan = scene::updatePlanOf(*scene.root);
    ASSERT_NE(plan, nullptr);
    EXPECT_EQ(plan->size(), 1u + Chains::kChains * Chains::kDepth);
    EXPECT_EQ(plan->getLastPassSteps(), plan->size()); // the first pass sweeps it all

    // A frame given a new local without being told to use it: only a pass
    // over its subtree (or its parent's) would compose it.
    Frame* hidden = scene.chains[50][2];
    const Transform hiddenWorld = hidden->getWorldTransform();
    hidden->setLocalTransform(localOf(40));
    hidden->setDirty(false);
    // Moved: level 3 of chain 10 (with its leaf), level 1 of chain 20 (four
    // frames), and the leaf of chain 20 inside that subtree too.
    const Transform chain30Leaf = scene.chains[30][4]->getWorldTransform();
    move(*scene.chains[10][3], 41);
    move(*scene.chains[20][1], 42);
    move(*scene.chains[20][4], 43);
    scene.root->update(0.0f, false);
    EXPECT_TRUE(plan->wasLastPassFlat());
    // The hidden frame's subtree is swept too (it was queued when its local
    // was set) but, clean, it is not composed.
    EXPECT_EQ(plan->getLastPassSteps(), 2u + 4u + 3u);
    EXPECT_EQ(hidden->getWorldTransform(), hiddenWorld);
    EXPECT_EQ(scene.chains[30][4]->getWorldTransform(), chain30Leaf);
    for (const auto& [chain, level] : {std::pair{10, 3}, {10, 4}, {20, 1}, {20, 2}, {20, 3}, {20, 4}}) {
        Frame* frame = scene.chains[static_cast<std::size_t>(chain)][static_cast<std::size_t>(level)];
        EXPECT_EQ(frame->getWorldTransform(),
                  scene::composeAffine(frame->getLocalTransform(), frame->getParent()->getWorldTransform()))
            << chain << "/" << level;
        EXPECT_FALSE(frame->isDirty());
    }
    // Nothing moved: nothing stepped.
    scene.root->update(0.0f, false);
    EXPECT_EQ(plan->getLastPassSteps(), 0u);
    // The hidden local is picked up once its parent moves.
    move(*scene.chains[50][1], 44);
    scene.root->update(0.0f, false);
    EXPECT_EQ(plan->getLastPassSteps(), 4u);
    EXPECT_EQ(hidden->getWorldTransform(),
              scene::composeAffine(localOf(40), scene.chains[50][1]->getWorldTransform()));
    // The root moved: everything.
    move(*scene.root, 45);
    scene.root->update(0.0f, false);
    EXPECT_EQ(plan->getLastPassSteps(), plan->size());
}

TEST(UpdatePlanTest, ANodeUnderADirtyParentRecomputesItsWholeSubtreeEveryUpdate) {
    // Only the middle node is ever updated: its parent stays dirty, so the
    // walk composed the node and everything below on every update.
    ::core::SmartPtr<Node> top(new Node("top"));
    ::core::SmartPtr<Node> middle(new Node("middle"));
    ::core::SmartPtr<Frame> leaf(new Frame("leaf"));
    top->attachChild(middle.get());
    middle->attachChild(leaf.get());
    move(*top, 1);
    move(*leaf, 2);
    middle->update(0.0f, false);
    // A local the leaf is not told to use: only the flag of the node's
    // parent makes the next update take it.
    leaf->setLocalTransform(localOf(4));
    leaf->setDirty(false);
    middle->update(0.0f, false);
    EXPECT_TRUE(top->isDirty());
    EXPECT_FALSE(middle->isDirty());
    EXPECT_EQ(middle->getWorldTransform(), top->getWorldTransform()); // an identity local under it
    EXPECT_EQ(leaf->getWorldTransform(), scene::composeAffine(localOf(4), middle->getWorldTransform()));
    EXPECT_EQ(scene::updatePlanOf(*middle)->getLastPassSteps(), 2u);
}

TEST(UpdatePlanTest, ThePlanIsRebuiltAfterAttachDetachDestructionAndNewHandlers) {
    Chains scene;
    scene.root->update(0.0f, false);
    const scene::UpdatePlan* plan = scene::updatePlanOf(*scene.root);
    const std::size_t frames = plan->size();

    // Attached: the new frame is composed by the next update.
    ::core::SmartPtr<Frame> added(new Frame("added"));
    added->setLocalTransform(localOf(7));
    ASSERT_TRUE(scene.chains[5][2]->asNode()->attachChild(added.get()));
    scene.root->update(0.0f, false);
    EXPECT_EQ(plan->size(), frames + 1);
    EXPECT_FALSE(added->isDirty());
    EXPECT_EQ(added->getWorldTransform(), scene::composeAffine(localOf(7), scene.chains[5][2]->getWorldTransform()));

    // Detached: the root's update leaves it alone, dirty from its move.
    const Transform attachedWorld = added->getWorldTransform();
    ASSERT_TRUE(scene.chains[5][2]->asNode()->detachChild(added.get()));
    move(*added, 8);
    move(*scene.root, 9);
    scene.root->update(0.0f, false);
    EXPECT_EQ(plan->size(), frames);
    EXPECT_TRUE(added->isDirty());
    EXPECT_EQ(added->getWorldTransform(), attachedWorld);

    // Destroyed: a chain detached and released while the plan had it.
    ::core::SmartPtr<Frame> doomed(scene.chains[7][0]);
    ASSERT_TRUE(scene.root->detachChild(doomed.get()));
    doomed = nullptr;
    scene.chains[7].clear();
    move(*scene.root, 10);
    scene.root->update(0.0f, false);
    EXPECT_EQ(plan->size(), frames - Chains::kDepth);

    // A handler added to a frame of a plan that took the flat pass: the
    // next update that runs handlers runs it, in its place in the order.
    Log log;
    scene.chains[3][1]->addHandler(new CallingHandler([&] { log.push_back("chain 3"); }));
    scene.chains[2][4]->addHandler(new CallingHandler([&] { log.push_back("chain 2"); }));
    scene.root->update(0.0f, true);
    EXPECT_FALSE(plan->wasLastPassFlat());
    EXPECT_EQ(log, (Log{"chain 2", "chain 3"}));
    // Without running handlers, the plan again.
    scene.root->update(0.0f, false);
    EXPECT_TRUE(plan->wasLastPassFlat());
    EXPECT_EQ(log.size(), 2u);
}

TEST(UpdatePlanTest, ADetachedFrameKeepsTheWorldOfItsLastUpdateInTheTree) {
    // The detached frame keeps the world of its last update in the tree.
    Chains scene;
    scene.root->update(0.0f, false);
    Frame* leaf = scene.chains[1][4];
    const Transform world = leaf->getWorldTransform();
    ::core::SmartPtr<Frame> keep(leaf);
    ASSERT_TRUE(scene.chains[1][3]->asNode()->detachChild(leaf));
    move(*scene.root, 3);
    scene.root->update(0.0f, false);
    EXPECT_EQ(leaf->getWorldTransform(), world);
    EXPECT_FALSE(leaf->isDirty());
}

TEST(UpdatePlanTest, APropertyWithHandlersPutIntoASetAfterThePlanRunsItsHandlers) {
    Chains scene;
    scene.root->update(0.0f, true);
    EXPECT_TRUE(scene::updatePlanOf(*scene.root)->wasLastPassFlat());
    // The handler first, the property into the frame's set after: the set
    // does not tell any plan.
    Log log;
    auto* cull = new scene::properties::CullProperty("cull");
    cull->addHandler(new CallingHandler([&] { log.push_back("cull"); }));
    scene.root->update(0.0f, true);
    scene.chains[4][2]->setProperty(cull);
    scene.root->update(0.0f, true);
    EXPECT_EQ(log, Log{"cull"});
}

TEST(UpdatePlanTest, HandlersChangingChildListsAfterAFlatPassRunInTheWalksOrder) {
    // root { a { a1 }, b }: a's handler detaches b and gives a a new child.
    Log log;
    ::core::SmartPtr<Node> root(new Node("root"));
    ::core::SmartPtr<Node> a(new Node("a"));
    ::core::SmartPtr<Frame> a1(new Frame("a1"));
    ::core::SmartPtr<Frame> b(new Frame("b"));
    ::core::SmartPtr<Frame> a2(new Frame("a2"));
    root->attachChild(a.get());
    a->attachChild(a1.get());
    root->attachChild(b.get());
    root->update(0.0f, true);
    EXPECT_TRUE(scene::updatePlanOf(*root)->wasLastPassFlat());
    for (Frame* frame : std::initializer_list<Frame*>{root.get(), a.get(), a1.get(), b.get(), a2.get()}) {
        frame->addHandler(new CallingHandler([&log, frame] { log.push_back(frame->getName()); }));
    }
    a->addHandler(new CallingHandler([&] {
        if (b->getParent() != nullptr) {
            root->detachChild(b.get());
            a->attachChild(a2.get());
        }
    }));
    root->update(0.0f, true);
    // a's list as it stood after its own step; b was taken from the root's
    // list before and still runs, as a snapshot would have it.
    EXPECT_EQ(log, (Log{"root", "a", "a1", "a2", "b"}));
    log.clear();
    root->update(0.0f, true);
    EXPECT_EQ(log, (Log{"root", "a", "a1", "a2"}));
}

TEST(UpdatePlanTest, AFrameDirtiedAfterItsPlanIsGoneChangesNothing) {
    ::core::SmartPtr<Frame> survivor;
    ::core::SmartPtr<Node> middle;
    {
        Chains scene;
        scene.root->update(0.0f, false);
        survivor = scene.chains[9][4];
        middle = scene.chains[9][2]->asNode();
        // A plan given up for a new one, its frames dirtied in between.
        ::core::SmartPtr<Frame> extra(new Frame("extra"));
        scene.root->attachChild(extra.get());
        move(*scene.chains[9][1], 5);
        scene.root->update(0.0f, false);
    } // the root and its plan die; the survivor and its parents live on
    move(*survivor, 6);
    survivor->setDirty(true);
    middle->setDirty(true);
    EXPECT_TRUE(survivor->isDirty());
    // In a new tree with a plan of its own, it is updated as usual.
    ::core::SmartPtr<Node> other(new Node("other"));
    other->attachChild(middle.get());
    other->update(0.0f, false);
    EXPECT_FALSE(survivor->isDirty());
    EXPECT_EQ(survivor->getWorldTransform(),
              scene::composeAffine(localOf(6), survivor->getParent()->getWorldTransform()));
}

TEST(UpdatePlanTest, InheritanceOverThePlanVisitsFramesInTheWalksOrder) {
    Log log;
    ::core::SmartPtr<Node> root(new Node("root"));
    ::core::SmartPtr<Node> a(new Node("a"));
    ::core::SmartPtr<Frame> a1(new RecordingFrame("a1", log));
    ::core::SmartPtr<Frame> b(new RecordingFrame("b", log));
    root->attachChild(a.get());
    a->attachChild(a1.get());
    root->attachChild(b.get());
    a->setProperty(new scene::properties::CullProperty("cull"));
    root->update(0.0f, false);
    ASSERT_TRUE(scene::updatePlanOf(*root)->isCurrent());
    root->updateProperties();
    root->updateEffects();
    EXPECT_EQ(log, (Log{"a1.properties", "b.properties", "a1.effects", "b.effects"}));
    EXPECT_TRUE(a1->getEffectiveProperties().isSet(scene::Property::KIND_CULL));
    EXPECT_FALSE(b->getEffectiveProperties().isSet(scene::Property::KIND_CULL));
    // Re-parented: b inherits from a now, the plan or not.
    a->attachChild(b.get());
    root->updateProperties();
    EXPECT_TRUE(b->getEffectiveProperties().isSet(scene::Property::KIND_CULL));
}

TEST(UpdatePlanTest, SlotsStayInPlaceAndFollowEachOtherInTheOrderMade) {
    ::core::SmartPtr<Frame> first(new Frame("first"));
    first->setLocalTransform(localOf(1));
    first->update(0.0f, false);
    const Transform& world = first->getWorldTransform();
    const Transform expected = world;
    std::vector<::core::SmartPtr<Frame>> many;
    for (int i = 0; i < 5000; ++i) {
        many.emplace_back(new Frame("f"));
    }
    // The reference still names the frame's world.
    EXPECT_EQ(&world, &first->getWorldTransform());
    EXPECT_EQ(world, expected);
    // Freed and made again: the slots are taken lowest first, so frames made
    // one after another lie one after another, as on the first time.
    many.resize(1000);
    std::vector<::core::SmartPtr<Frame>> again;
    for (int i = 0; i < 3000; ++i) {
        again.emplace_back(new Frame("g"));
    }
    std::size_t following = 0;
    for (std::size_t i = 1; i < again.size(); ++i) {
        const auto* previous = reinterpret_cast<const char*>(&again[i - 1]->getWorldTransform());
        const auto* next = reinterpret_cast<const char*>(&again[i]->getWorldTransform());
        following += next - previous == static_cast<std::ptrdiff_t>(sizeof(scene::FrameSlot)) ? 1 : 0;
    }
    // Breaks only where a chunk (1,024 slots) ends or a slot is held by a
    // frame of another test; a free list taken last freed first would give
    // none that follow.
    EXPECT_GE(following, again.size() * 99 / 100);
}

TEST(UpdatePlanTest, FramesMadeAndFreedOnSeveralThreadsGetSlotsOfTheirOwn) {
    // Loader threads make frames while others die: every live frame has a
    // slot no other live frame has.
    constexpr int kThreads = 4;
    constexpr int kFrames = 5000;
    std::vector<std::vector<::core::SmartPtr<Frame>>> made(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&made, t] {
            for (int i = 0; i < kFrames; ++i) {
                made[static_cast<std::size_t>(t)].emplace_back(new Frame("f"));
                if (i % 3 == 2) {
                    made[static_cast<std::size_t>(t)].erase(made[static_cast<std::size_t>(t)].end() - 2);
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    std::set<const Transform*> slots;
    std::size_t live = 0;
    for (const auto& frames : made) {
        for (const auto& frame : frames) {
            slots.insert(&frame->getWorldTransform());
            ++live;
        }
    }
    EXPECT_EQ(live, static_cast<std::size_t>(kThreads) * (kFrames - kFrames / 3));
    EXPECT_EQ(slots.size(), live);
}

} // namespace
} // namespace norvo::test
