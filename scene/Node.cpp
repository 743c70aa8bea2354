#include "scene/Node.h"

#include "object/ObjectFactory.h"
#include "object/Serializer.h"
#include "object/Stream.h"

#include <limits>

namespace norvo::scene {

NORVO_DEFINE_TYPE(Node, "Node", &Frame::sType)
NORVO_REGISTER_FACTORY(Node)
NORVO_DEFINE_SERIALIZABLE(Node, Node::Deserializer_1, Node::Deserializer_2)

namespace {
// The smallest record a child entry can be: a null record or an "OREF".
constexpr std::size_t kMinRecordSize = 12;
} // namespace

Node::Node(std::string name) : Frame(std::move(name), KIND_NODE) {}

Node::~Node() {
    for (const auto& child : mChildren) {
        if (child->mParent == this) {
            child->mParent = nullptr;
        }
    }
}

bool Node::attachChild(Frame* child) {
    if (child == nullptr) {
        return false;
    }
    // The child must not be this node or above it: a node that holds its own
    // ancestor makes a cycle that updates never leave and counts never free.
    for (const Frame* frame = this; frame != nullptr; frame = frame->mParent) {
        if (frame == child) {
            return false;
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
        child->mDirty = true;
    }
    mDirty = true;
    return true;
}

bool Node::detachChild(Frame* child) {
    for (auto it = mChildren.begin(); it != mChildren.end(); ++it) {
        if (it->get() == child) {
            const ::core::SmartPtr<Frame> keep = *it;
            mChildren.erase(it);
            child->mParent = nullptr;
            return true;
        }
    }
    return false;
}

bool Node::isDescendant(const Frame* frame) const {
    for (const auto& child : mChildren) {
        if (child.get() == frame) {
            return true;
        }
        const Node* node = child->asNode();
        if (node != nullptr && node->isDescendant(frame)) {
            return true;
        }
    }
    return false;
}

void Node::update(float time, bool runHandlers) {
    // Each child is an allocation of its own, a cache miss or two away, and
    // the pass is one long chain of such misses. Asking for the next child's
    // lines before the work in front of it (this node's own step, the
    // previous sibling's subtree) lets them arrive meanwhile.
    const auto prefetch = [](const Frame& frame) {
        __builtin_prefetch(&frame); // the vtable pointer
        // The update fields, and a node's child list right after them.
        const char* const end = reinterpret_cast<const char*>(&frame.mWorldBound + 1);
        for (const char* line = reinterpret_cast<const char*>(&frame.mFlags); line < end; line += 64) {
            __builtin_prefetch(line);
        }
        __builtin_prefetch(end);
    };
    if (!mChildren.empty()) {
        prefetch(*mChildren.front());
    }
    const bool clear = updateOwn(time, runHandlers);
    if (runHandlers) {
        // A counted snapshot: handlers may change the children while they run.
        const std::vector<::core::SmartPtr<Frame>> children = mChildren;
        for (const auto& child : children) {
            child->update(time, runHandlers);
        }
    } else {
        // Nothing runs that could change the list.
        for (std::size_t i = 0; i < mChildren.size(); ++i) {
            if (i + 1 < mChildren.size()) {
                prefetch(*mChildren[i + 1]);
            }
            mChildren[i]->update(time, runHandlers);
        }
    }
    // Only now: the children compose with this node while it is dirty.
    if (clear) {
        setDirty(false);
    }
}

void Node::updateProperties() {
    Frame::updateProperties();
    for (const auto& child : mChildren) {
        child->updateProperties();
    }
}

void Node::updateEffects() {
    Frame::updateEffects();
    for (const auto& child : mChildren) {
        child->updateEffects();
    }
}

core::Object* Node::clone(core::CloningOptions& options) const {
    return cloneAs<Node>(options, getName());
}

void Node::copyTo(core::Object& copy, core::CloningOptions& options) const {
    Frame::copyTo(copy, options);
    auto* target = dynamic_cast<Node*>(&copy);
    if (target == nullptr) {
        return;
    }
    for (const auto& child : mChildren) {
        ::core::SmartPtr<core::Object> clone(child->clone(options));
        target->attachChild(dynamic_cast<Frame*>(clone.get()));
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
