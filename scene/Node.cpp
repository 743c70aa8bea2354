#include "scene/Node.h"

#include "object/ObjectFactory.h"
#include "object/Serializer.h"
#include "object/Stream.h"
#include "scene/ObjectHandler.h"
#include "scene/UpdatePlan.h"

#include <limits>
#include <utility>
#include <vector>

namespace norvo::scene {

NORVO_DEFINE_TYPE(Node, "Node", &Frame::sType)
NORVO_REGISTER_FACTORY(Node)
NORVO_DEFINE_SERIALIZABLE(Node, Node::Deserializer_1, Node::Deserializer_2)

namespace {
// The smallest record a child entry can be: a null record or an "OREF".
constexpr std::size_t kMinRecordSize = 12;
} // namespace

Node::Node(std::string name) : Frame(std::move(name), KIND_NODE) {}

namespace {
// The children of nodes being destroyed on this thread, waiting for their
// release. A chain of a million nodes would otherwise be destroyed by a
// million nested destructor calls; this way the outermost ~Node releases
// them one after the other, each dying node handing its own children over.
thread_local std::vector<::core::SmartPtr<Frame>>* tDyingChildren = nullptr;
} // namespace

Node::~Node() {
    // Plans holding this node or its subtree are out of date.
    frame_store::bumpGeneration();
    for (const auto& child : mChildren) {
        if (child->mParent == this) {
            child->mParent = nullptr;
        }
    }
    if (mChildren.empty()) {
        return;
    }
    // Reversed onto a stack, so that the first child is released first.
    const auto handOver = [this](std::vector<::core::SmartPtr<Frame>>& dying) {
        for (auto child = mChildren.rbegin(); child != mChildren.rend(); ++child) {
            dying.push_back(std::move(*child));
        }
        mChildren.clear();
    };
    if (tDyingChildren != nullptr) {
        handOver(*tDyingChildren);
        return;
    }
    std::vector<::core::SmartPtr<Frame>> dying;
    dying.reserve(mChildren.size());
    handOver(dying);
    tDyingChildren = &dying;
    while (!dying.empty()) {
        // Out of the stack before the release, which may push onto it.
        const ::core::SmartPtr<Frame> child = std::move(dying.back());
        dying.pop_back();
    }
    tDyingChildren = nullptr;
}

bool Node::attachChild(Frame* child) {
    if (child == nullptr || child == this) {
        return false;
    }
    // The child must not be above this node: a node that holds its own
    // ancestor makes a cycle that updates never leave and counts never free.
    // An ancestor has children (the way down to this node), so a child
    // without any cannot be one, and building a hierarchy or reading one
    // never walks the whole chain above.
    const Node* childNode = child->asNode();
    if (childNode != nullptr && !childNode->mChildren.empty()) {
        for (const Frame* frame = mParent; frame != nullptr; frame = frame->mParent) {
            if (frame == child) {
                return false;
            }
        }
    }
    // The new reference first: detaching from the old parent may drop the
    // child's last other one.
    Node* previous = child->mParent;
    mChildren.emplace_back(child);
    if (previous != nullptr) {
        previous->detachChild(child);
    }
    if (child->mParent != this) {
        child->mParent = this;
        child->mSlot->mDirty = true;
    }
    mSlot->mDirty = true;
    frame_store::bumpGeneration();
    return true;
}

bool Node::detachChild(Frame* child) {
    for (auto it = mChildren.begin(); it != mChildren.end(); ++it) {
        if (it->get() == child) {
            const ::core::SmartPtr<Frame> keep = *it;
            mChildren.erase(it);
            child->mParent = nullptr;
            frame_store::bumpGeneration();
            return true;
        }
    }
    return false;
}

bool Node::isDescendant(const Frame* frame) const {
    // A frame has one parent and is in that node's child list only, so the
    // way up from it answers without searching the subtree.
    if (frame == nullptr) {
        return false;
    }
    for (const Node* node = frame->mParent; node != nullptr; node = node->mParent) {
        if (node == this) {
            return true;
        }
    }
    return false;
}

namespace {
// The walk (it runs when handlers do) goes from frame object to frame
// object, each a cache miss or two away. Asking for the next frame's slot
// lines before the work in front of it lets them arrive meanwhile.
inline void prefetchUpdateFields(const Frame& frame, const void* first, const void* end) {
    __builtin_prefetch(&frame); // the vtable pointer
    for (const char* line = static_cast<const char*>(first); line < end; line += 64) {
        __builtin_prefetch(line);
    }
}
} // namespace

template <typename Ref>
void Node::updateTree(float time, bool runHandlers) {
    // Depth first with an explicit stack, in the order a recursion would
    // take: a node's own step, then each child's subtree in list order,
    // then the node's dirty flag is cleared (its children compose with it
    // while it is dirty). With counted entries (handlers run and may change
    // child lists) each node's list is taken as it stood after its own
    // step, as a snapshot would be.
    struct Step {
        Ref mFrame;
        bool mLeave; // the node's subtree is done: clear its dirty flag
    };
    const auto prefetch = [](const Frame& frame) {
        prefetchUpdateFields(frame, &frame.mSlot->mFlags, &frame.mSlot->mWorldBound + 1);
    };
    std::vector<Step> pending;
    pending.push_back({Ref(this), false});
    while (!pending.empty()) {
        Step step = std::move(pending.back());
        pending.pop_back();
        if (!pending.empty() && !pending.back().mLeave) {
            prefetch(*pending.back().mFrame);
        }
        Frame& frame = *step.mFrame;
        if (step.mLeave) {
            frame.setDirty(false);
            continue;
        }
        Node* node = frame.asNode();
        if (node == nullptr) {
            // A leaf updates itself: a camera's own part runs too.
            frame.update(time, runHandlers);
            continue;
        }
        if (!node->mChildren.empty()) {
            prefetch(*node->mChildren.front());
        }
        if (node->updateOwn(time, runHandlers)) {
            pending.push_back({Ref(node), true});
        }
        const auto& children = node->mChildren;
        for (auto child = children.rbegin(); child != children.rend(); ++child) {
            pending.push_back({Ref(child->get()), false});
        }
    }
}

void Node::update(float time, bool runHandlers) {
    if (!mPlan) {
        mPlan = std::make_unique<UpdatePlan>(*this);
    }
    if (!mPlan->isCurrent()) {
        mPlan->rebuild();
    }
    if (mPlan->allowsFlatPass(runHandlers)) {
        mPlan->update(time, runHandlers);
        return;
    }
    // The walk clears flags the plan's queue does not know of.
    mPlan->forgetQueue();
    if (runHandlers) {
        updateTree<::core::SmartPtr<Frame>>(time, runHandlers);
    } else {
        // Nothing runs that could change a child list or drop a frame.
        updateTree<Frame*>(time, runHandlers);
    }
}

template <typename Visit>
void Node::visitPreOrder(Visit visit) {
    // Depth first with an explicit stack: a node, then each child's subtree
    // in list order.
    std::vector<Frame*> pending{this};
    while (!pending.empty()) {
        Frame* frame = pending.back();
        pending.pop_back();
        Node* node = frame->asNode();
        visit(*frame, node);
        if (node != nullptr) {
            for (auto child = node->mChildren.rbegin(); child != node->mChildren.rend(); ++child) {
                pending.push_back(child->get());
            }
        }
    }
}

void Node::updateProperties() {
    if (mPlan && mPlan->isCurrent()) {
        mPlan->updateProperties();
        return;
    }
    visitPreOrder([](Frame& frame, Node* node) {
        // A node's own step here; any other frame's own override.
        if (node != nullptr) {
            node->Frame::updateProperties();
        } else {
            frame.updateProperties();
        }
    });
}

void Node::updateEffects() {
    if (mPlan && mPlan->isCurrent()) {
        mPlan->updateEffects();
        return;
    }
    visitPreOrder([](Frame& frame, Node* node) {
        if (node != nullptr) {
            node->Frame::updateEffects();
        } else {
            frame.updateEffects();
        }
    });
}

core::Object* Node::clone(core::CloningOptions& options) const {
    return cloneAs<Node>(options, getName());
}

namespace {
// The clone of a hierarchy in progress on this thread: nodes copied with
// these options hand their children to it instead of cloning them at once,
// so that a deep hierarchy is not cloned by nested calls.
struct ChildCloning {
    const core::CloningOptions* mOptions = nullptr;
    std::vector<std::pair<const Node*, Node*>> mPending;
};
thread_local ChildCloning* tChildCloning = nullptr;
} // namespace

void Node::copyTo(core::Object& copy, core::CloningOptions& options) const {
    Frame::copyTo(copy, options);
    auto* target = dynamic_cast<Node*>(&copy);
    if (target == nullptr) {
        return;
    }
    if (tChildCloning != nullptr && tChildCloning->mOptions == &options) {
        tChildCloning->mPending.emplace_back(this, target);
        return;
    }
    // The handler option as this node's own copy left it: the children's
    // copies point it at themselves, and the caller is to see this copy's.
    auto* handlerOption = options.getOption(ObjectHandler::sType);
    auto* ownerOption = dynamic_cast<ObjectHandler::ObjectHandlerCO*>(handlerOption);
    HandledObject* owner = ownerOption != nullptr ? ownerOption->getOwner() : nullptr;

    ChildCloning walk;
    walk.mOptions = &options;
    ChildCloning* const outer = std::exchange(tChildCloning, &walk);
    struct Restore {
        ChildCloning* mOuter;
        ~Restore() { tChildCloning = mOuter; }
    } restore{outer};

    // Depth first, children in list order, as nested clones would go.
    struct Level {
        const Node* mSource;
        Node* mTarget;
        std::size_t mNext;
    };
    std::vector<Level> levels{{this, target, 0}};
    while (!levels.empty()) {
        Level& level = levels.back();
        if (level.mNext >= level.mSource->mChildren.size()) {
            levels.pop_back();
            continue;
        }
        const Frame& child = *level.mSource->mChildren[level.mNext++];
        Node* parentCopy = level.mTarget;
        walk.mPending.clear();
        ::core::SmartPtr<core::Object> clone(child.clone(options));
        parentCopy->attachChild(dynamic_cast<Frame*>(clone.get()));
        for (auto it = walk.mPending.rbegin(); it != walk.mPending.rend(); ++it) {
            levels.push_back({it->first, it->second, 0});
        }
    }
    walk.mPending.clear();

    if (options.getOption(ObjectHandler::sType) != handlerOption) {
        // Made by a child's copy: this copy had no handlers to own.
        options.setOption(ObjectHandler::sType, nullptr);
    } else if (ownerOption != nullptr) {
        ownerOption->setOwner(owner);
    }
}

void Node::serialize(stream::Stream& stream, core::Serializer& serializer) const {
    checkSerialize(stream.writeSUID(kSerialVersionUID), "writeSUID");
    Frame::serialize(stream, serializer);
    checkSerialize(mChildren.size() <= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()) &&
                   stream.writeInt32(static_cast<std::int32_t>(mChildren.size())));
    for (const auto& child : mChildren) {
        core::writeObject(serializer, child.get(), stream, true);
    }
}

void Node::readChildren(stream::Stream& stream, core::Serializer& serializer) {
    std::int32_t count = 0;
    checkDeserialize(stream.readCount(count, kMinRecordSize));
    for (std::int32_t i = 0; i < count; ++i) {
        Frame* child = core::readObjectAs<Frame>(serializer, stream);
        if (child != nullptr) {
            // A child that is this node or one of its ancestors (a hostile
            // stream) is refused with the stream.
            checkDeserialize(attachChild(child), "Node::mChildren");
        }
    }
}

void Node::deserializeLegacy(stream::Stream& stream, core::Serializer& serializer) {
    Frame::deserializeLegacy(stream, serializer);
    readChildren(stream, serializer);
}

void Node::Deserializer_1::read(Node& object, stream::Stream& stream, core::Serializer& serializer) const {
    object.Node::deserializeLegacy(stream, serializer);
}

void Node::Deserializer_2::read(Node& object, stream::Stream& stream, core::Serializer& serializer) const {
    object.Frame::deserialize(stream, serializer);
    object.readChildren(stream, serializer);
}

} // namespace norvo::scene
