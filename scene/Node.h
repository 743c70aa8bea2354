#pragma once
// A frame with children, held by counted references in insertion order.

#include "scene/Frame.h"

#include <memory>
#include <vector>

namespace norvo::scene {

class UpdatePlan;

class Node : public Frame {
    NORVO_DECLARE_SERIALIZABLE(2)

public:
    explicit Node(std::string name = {});
    // The children lose their parent.
    ~Node() override;

    Node* asNode() override { return this; }

    // Appends the child (moving it from its old parent, or to the end when it
    // is a child already). Refused, returning false with nothing changed, for
    // none, this node itself and any of its ancestors: that would be a cycle.
    bool attachChild(Frame* child);
    // Removes the first occurrence; false when it is not a child.
    bool detachChild(Frame* child);
    bool isDescendant(const Frame* frame) const;
    const std::vector<::core::SmartPtr<Frame>>& getChildren() const { return mChildren; }

    void update(float time, bool runHandlers) override;
    void updateProperties() override;
    void updateEffects() override;

    // A node with clones of the children.
    core::Object* clone(core::CloningOptions& options) const override;
    void copyTo(core::Object& copy, core::CloningOptions& options) const override;

    // SUID 2, the Frame part, the number of children and each child, shared.
    void serialize(stream::Stream& stream, core::Serializer& serializer) const override;
    // Frame's legacy part, then the children.
    void deserializeLegacy(stream::Stream& stream, core::Serializer& serializer) override;

    class Deserializer_1 : public core::TypedDeserializer<Node> {
    protected:
        void read(Node& object, stream::Stream& stream, core::Serializer& serializer) const override;
    };
    class Deserializer_2 : public core::TypedDeserializer<Node> {
    protected:
        void read(Node& object, stream::Stream& stream, core::Serializer& serializer) const override;
    };

private:
    friend const UpdatePlan* updatePlanOf(const Node& node);

    template <typename Ref>
    void updateTree(float time, bool runHandlers);
    // Calls visit(frame, frame as a node or none) for this node and every
    // frame below it, depth first, children in list order.
    template <typename Visit>
    void visitPreOrder(Visit visit);
    void readChildren(stream::Stream& stream, core::Serializer& serializer);

    std::vector<::core::SmartPtr<Frame>> mChildren;
    // The flat plan of this subtree, made by the first update called on
    // this node and rebuilt when the structure generation moved on.
    std::unique_ptr<UpdatePlan> mPlan;
};

} // namespace norvo::scene
