// The property and effect passes keep what did not change: after every change
// of a table (own effects added and removed, a parent's list changed, a frame
// moved to another parent, an effect excluding a frame and then not, a kind
// changed, properties set and cleared on an ancestor, nothing at all) every
// inherited list and effective set equals what making it afresh gives, and a
// list's stamp moves exactly when its entries do. Frames with code of their
// own are still called on every pass, and what they change is caught up.

#include "SceneTestSupport.h"

#include "scene/EffectList.h"
#include "scene/FX.h"
#include "scene/Frame.h"
#include "scene/Node.h"
#include "scene/properties/AlphaProperty.h"
#include "scene/properties/CullProperty.h"
#include "scene/properties/PropertySet.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace norvo::test {
namespace {

using scene::Effect;
using scene::EffectList;
using scene::Frame;
using scene::FX;
using scene::Node;
using scene::Property;
using Entries = std::vector<std::pair<std::int32_t, const Effect*>>;

Entries entriesOf(const EffectList& list) {
    Entries entries;
    for (const auto& [kind, entry] : list.getEntries()) {
        entries.emplace_back(kind, entry.mEffect);
    }
    return entries;
}

// A leaf of a class from outside the engine: its effect step is its own, and
// may change another frame's sources once.
class ForeignFrame : public Frame {
public:
    explicit ForeignFrame(std::string name) : Frame(std::move(name)) {}
    void updateEffects() override {
        ++mCalls;
        if (mOnce) {
            auto once = std::move(mOnce);
            mOnce = nullptr;
            once();
        }
        Frame::updateEffects();
    }
    int mCalls = 0;
    std::function<void()> mOnce;
};

// root ─ a ─ a1 ─ a1leaf
//      │    └ aleaf
//      ├ b ─ bleaf
//      └ foreign
// with lights l1 (point, on root), l2 (directional, on a), l3 (spot, on b)
// and l4 (point, not yet targeting anything), themselves under root.
struct City {
    ::core::SmartPtr<Node> root{new Node("root")};
    ::core::SmartPtr<Node> a{new Node("a")};
    ::core::SmartPtr<Node> a1{new Node("a1")};
    ::core::SmartPtr<Frame> a1leaf{new Frame("a1leaf")};
    ::core::SmartPtr<Frame> aleaf{new Frame("aleaf")};
    ::core::SmartPtr<Node> b{new Node("b")};
    ::core::SmartPtr<Frame> bleaf{new Frame("bleaf")};
    ::core::SmartPtr<ForeignFrame> foreign{new ForeignFrame("foreign")};
    ::core::SmartPtr<FX> l1{new FX("l1", Effect::KIND_POINT)};
    ::core::SmartPtr<FX> l2{new FX("l2", Effect::KIND_DIRECTIONAL)};
    ::core::SmartPtr<FX> l3{new FX("l3", Effect::KIND_SPOT)};
    ::core::SmartPtr<FX> l4{new FX("l4", Effect::KIND_POINT)};

    City() {
        root->attachChild(a.get());
        a->attachChild(a1.get());
        a1->attachChild(a1leaf.get());
        a->attachChild(aleaf.get());
        root->attachChild(b.get());
        b->attachChild(bleaf.get());
        root->attachChild(foreign.get());
        for (FX* light : {l1.get(), l2.get(), l3.get(), l4.get()}) {
            root->attachChild(light);
        }
        l1->addTarget(*root);
        l2->addTarget(*a);
        l3->addTarget(*b);
    }

    std::vector<Frame*> frames() const {
        return {root.get(), a.get(), a1.get(), a1leaf.get(), aleaf.get(), b.get(), bleaf.get(), foreign.get()};
    }

    // An update (which makes the plan current) and both passes.
    void pass() {
        root->update(0.0f, false);
        root->updateProperties();
        root->updateEffects();
    }
};

// The inherited list as made afresh: own effects, then the parent's that do
// not exclude the frame, each once, ordered by kind and then as added (as a
// list holds them). Not made as an EffectList: a new list would move the
// process's stamp, and the passes after it would never find nothing changed.
Entries freshEffects(const Frame& frame, const std::map<const Frame*, Entries>& parents) {
    std::multimap<std::int32_t, const Effect*> fresh;
    const auto add = [&fresh](const Effect* effect) {
        for (const auto& [kind, listed] : fresh) {
            if (listed == effect) {
                return;
            }
        }
        fresh.emplace(effect->getKind(), effect);
    };
    for (const auto& [kind, entry] : frame.getOwnEffects().getEntries()) {
        add(entry.mEffect);
    }
    if (frame.getParent() != nullptr) {
        for (const auto& [kind, effect] : parents.at(frame.getParent())) {
            if (!effect->excludes(frame)) {
                add(effect);
            }
        }
    }
    return Entries(fresh.begin(), fresh.end());
}

using Slots = std::map<const Frame*, std::vector<const Property*>>;

// Checks every frame against making its list and set afresh, parents first;
// gives each frame's expected entries (and, when asked, its slots).
std::map<const Frame*, Entries> expectFresh(const City& city, Slots* slots = nullptr) {
    std::map<const Frame*, Entries> effects;
    Slots properties;
    for (const Frame* frame : city.frames()) {
        SCOPED_TRACE(frame->getName());
        effects[frame] = freshEffects(*frame, effects);
        EXPECT_EQ(entriesOf(frame->getInheritedEffects()), effects[frame]);
        std::vector<const Property*>& expected = properties[frame];
        for (std::int32_t kind = 0; kind < Property::kKindCount; ++kind) {
            const Property* own = frame->getOwnProperties().getProperty(kind);
            const Property* inherited = frame->getParent() != nullptr ? properties.at(frame->getParent())[kind] : own;
            expected.push_back(frame->getOwnProperties().isSet(kind) || inherited == Property::getDefault(kind)
                                   ? own
                                   : inherited);
            EXPECT_EQ(frame->getEffectiveProperties().getProperty(kind), expected.back()) << "kind " << kind;
        }
    }
    if (slots != nullptr) {
        *slots = properties;
    }
    return effects;
}

TEST(IncrementalPassTest, ListsAndSetsEqualAFreshBuildAndStampsMoveExactlyWithTheEntries) {
    City city;
    ::core::SmartPtr<scene::properties::CullProperty> cull(new scene::properties::CullProperty("cull"));
    ::core::SmartPtr<scene::properties::AlphaProperty> alpha(new scene::properties::AlphaProperty("alpha"));
    struct Change {
        const char* name;
        std::function<void(City&)> change;
    };
    const std::vector<Change> changes = {
        {"nothing", [](City&) {}},
        {"own effect added", [](City& c) { c.l4->addTarget(*c.a1); }},
        {"nothing after a change", [](City&) {}},
        {"own effect removed", [](City& c) { c.l4->removeTarget(*c.a1); }},
        {"parent's list changed", [](City& c) { c.l2->removeTarget(*c.a); }},
        {"parent's list changed back", [](City& c) { c.l2->addTarget(*c.a); }},
        {"frame moved to another parent", [](City& c) { c.a1->attachChild(c.bleaf.get()); }},
        {"frame moved back", [](City& c) { c.b->attachChild(c.bleaf.get()); }},
        {"effect excludes a frame", [](City& c) { c.l1->addExcluded(*c.b); }},
        {"effect excludes it no more", [](City& c) { c.l1->removeExcluded(*c.b); }},
        {"effect excludes a leaf", [](City& c) { c.l2->addExcluded(*c.a1leaf); }},
        {"effect's kind changed", [](City& c) { c.l1->setKind(Effect::KIND_SPOT); }},
        {"property set on an ancestor's own set", [&](City& c) { c.root->getOwnProperties().setProperty(cull.get()); }},
        {"property set with setProperty", [&](City& c) { c.a->setProperty(alpha.get()); }},
        {"nothing after properties", [](City&) {}},
        {"property cleared on the ancestor",
         [](City& c) { c.root->getOwnProperties().resetProperty(Property::KIND_CULL); }},
        {"property set on the leaf itself", [&](City& c) { c.a1leaf->getOwnProperties().setProperty(cull.get()); }},
        {"the ancestor's property cleared under it",
         [](City& c) { c.a->getOwnProperties().resetProperty(Property::KIND_ALPHA); }},
    };
    city.pass();
    Slots slotsBefore;
    std::map<const Frame*, Entries> before = expectFresh(city, &slotsBefore);
    for (const Change& step : changes) {
        SCOPED_TRACE(step.name);
        std::map<const Frame*, std::uint64_t> stamps;
        for (const Frame* frame : city.frames()) {
            stamps[frame] = frame->getInheritedEffects().getRevision();
        }
        std::map<const Frame*, std::uint64_t> setStamps;
        for (const Frame* frame : city.frames()) {
            setStamps[frame] = frame->getEffectiveProperties().getRevision();
        }
        step.change(city);
        city.pass();
        Slots slotsAfter;
        const std::map<const Frame*, Entries> after = expectFresh(city, &slotsAfter);
        for (const Frame* frame : city.frames()) {
            SCOPED_TRACE(frame->getName());
            if (after.at(frame) == before.at(frame)) {
                EXPECT_EQ(frame->getInheritedEffects().getRevision(), stamps[frame]);
            } else {
                EXPECT_NE(frame->getInheritedEffects().getRevision(), stamps[frame]);
            }
            // A set made afresh with the same slots keeps its stamp, so the
            // frames under it find nothing changed.
            if (slotsAfter.at(frame) == slotsBefore.at(frame)) {
                EXPECT_EQ(frame->getEffectiveProperties().getRevision(), setStamps[frame]);
            } else {
                EXPECT_NE(frame->getEffectiveProperties().getRevision(), setStamps[frame]);
            }
        }
        before = after;
        slotsBefore = slotsAfter;
    }
    // Where the table left the leaf: l2 excluded, l1 a spot light now.
    EXPECT_EQ(before.at(city.a1leaf.get()), (Entries{{Effect::KIND_SPOT, city.l1.get()}}));
    EXPECT_EQ(before.at(city.bleaf.get()),
              (Entries{{Effect::KIND_SPOT, city.l3.get()}, {Effect::KIND_SPOT, city.l1.get()}}));
}

TEST(IncrementalPassTest, ASetsStampMovesOnlyWhenASlotTakesAnotherProperty) {
    ::core::SmartPtr<scene::properties::CullProperty> cull(new scene::properties::CullProperty("cull"));
    ::core::SmartPtr<scene::properties::CullProperty> other(new scene::properties::CullProperty("other"));
    ::core::SmartPtr<scene::PropertySet> set(new scene::PropertySet());
    ::core::SmartPtr<scene::PropertySet> same(new scene::PropertySet());
    set->setProperty(cull.get());
    same->setProperty(cull.get());
    struct Case {
        const char* name;
        std::function<void()> change;
        bool moves;
    };
    const std::vector<Case> cases = {
        {"the same property again", [&] { set->setProperty(cull.get()); }, false},
        {"a set with the same slots copied in", [&] { set->copyFrom(*same); }, false},
        {"the same slot taken from another set", [&] { set->setPropertyFrom(*same, Property::KIND_CULL); }, false},
        {"an unset slot reset", [&] { set->resetProperty(Property::KIND_ALPHA); }, false},
        {"a property changed in place", [&] { cull->mCullEnabled = false; }, false},
        {"another property", [&] { set->setProperty(other.get()); }, true},
        {"a set slot reset", [&] { set->resetProperty(Property::KIND_CULL); }, true},
        {"a set with other slots copied in", [&] { set->copyFrom(*same); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint64_t stamp = set->getRevision();
        c.change();
        EXPECT_EQ(set->getRevision() != stamp, c.moves);
    }
}

TEST(IncrementalPassTest, FramesWithCodeOfTheirOwnAreCalledEveryPassAndWhatTheyChangeIsCaughtUp) {
    City city;
    city.pass();
    expectFresh(city);
    EXPECT_EQ(city.foreign->mCalls, 1);
    city.pass();
    EXPECT_EQ(city.foreign->mCalls, 2);
    // The foreign frame comes after a and its subtree: a change it makes to
    // a's own list reaches them on the next pass, as it always did.
    city.foreign->mOnce = [&city] { city.l4->addTarget(*city.a); };
    city.pass();
    EXPECT_EQ(city.foreign->mCalls, 3);
    EXPECT_EQ(entriesOf(city.a1leaf->getInheritedEffects()).size(), 2u);
    city.pass();
    EXPECT_EQ(city.foreign->mCalls, 4);
    expectFresh(city);
    EXPECT_EQ(entriesOf(city.a1leaf->getInheritedEffects()).size(), 3u);
}

TEST(IncrementalPassTest, ThePassesOverTheTreeWalkGiveTheSame) {
    // No update, so no plan: the passes walk the tree.
    City city;
    city.root->updateProperties();
    city.root->updateEffects();
    expectFresh(city);
    const std::uint64_t stamp = city.a1leaf->getInheritedEffects().getRevision();
    city.root->updateEffects();
    EXPECT_EQ(city.a1leaf->getInheritedEffects().getRevision(), stamp);
    city.l1->addExcluded(*city.a);
    city.root->updateEffects();
    expectFresh(city);
    EXPECT_NE(city.a1leaf->getInheritedEffects().getRevision(), stamp);
}

} // namespace
} // namespace norvo::test
