// Frames, nodes and FX in the stream: records of every version and format,
// written by hand, read, written in the current form, read back and written
// again; effects that name their target come back once; hostile child lists
// that would make a node its own ancestor are refused without a leak.

#include "FrameStreams.h"

#include "core/Exception.h"
#include "object/IOException.h"
#include "object/MemoryStream.h"
#include "object/Serializer.h"
#include "scene/FX.h"
#include "scene/Frame.h"
#include "scene/Node.h"
#include "scene/properties/CullProperty.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace norvo::test {
namespace {

using core::FormatVersion;
using scene::Frame;
using scene::FX;
using scene::Node;

// Expected for both distances wherever the record carries none. The writer must put this same
// value into the current form, or the written bytes would not match.
constexpr float kFarthest = std::numeric_limits<float>::max();

// One row of the read tests. The format picks the record header and the SUID layout, the version
// picks the body layout. They are passed to the builders separately because version 1 also occurs
// under the newest format.
struct VersionCase {
    const char* what;
    FormatVersion format;
    int version;
};

// The frame's record forms: current, version 2, the legacy body under SUID
// 1, both through the header's SUID, and the legacy format.
const VersionCase kFrameCases[] = {
    {"version 3", core::kFormatVersion1002, 3},
    {"version 2", core::kFormatVersion1002, 2},
    {"legacy body under SUID 1", core::kFormatVersion1002, 1},
    {"version 3 through the header's SUID", core::kFormatVersion1001, 3},
    {"version 2 through the header's SUID", core::kFormatVersion1001, 2},
    {"legacy format", core::kFormatVersion1000, 1},
};

// Tells whether the frame body has the legacy layout, which takes either the legacy format or
// version 1 under a newer one. The row with format 1002 and version 1 is therefore legacy here,
// although its pick data is not.
bool isLegacy(const VersionCase& c) {
    return c.format == core::kFormatVersion1000 || c.version == 1;
}

// A frame (id 0) with a cull property (id 1) and a directional light (id 2)
// whose record names the frame as its target: what this engine writes.
Fields litFrame(bool swap, FormatVersion format, int version, const FrameFields& fields) {
    // The light sits inside the frame's record, so its reference to id 0 points back at an object
    // whose reading has not finished. Ids follow the order of writing: frame 0, cull property 1,
    // light 2. The light's own version follows from the format in fxRecord, so the frame's version
    // is not handed on.
    return frameRecord(swap, format, version, fields, {fxRecord(swap, format, 2, {oref(swap, 0)}, 2)}, 0);
}

TEST(FrameStreamTest, FramesOfEveryVersionReadAndWriteBackStably) {
    for (bool swap : {false, true}) {
        for (const VersionCase& c : kFrameCases) {
            SCOPED_TRACE(std::string(c.what) + (swap ? ", swapped" : ""));
            FrameFields fields;
            fields.cullId = 1;
            const Fields input = litFrame(swap, c.format, c.version, fields);

            ::core::SmartPtr<core::Object> object = readTop(input, c.format);
            auto* frame = dynamic_cast<Frame*>(object.get());
            ASSERT_NE(frame, nullptr);
            EXPECT_EQ(frame->asNode(), nullptr);
            EXPECT_EQ(frame->getName(), "frame");
            EXPECT_TRUE(frame->isInactive());
            EXPECT_TRUE(frame->hasCustomComposition());
            const scene::Transform& local = frame->getLocalTransform();
            EXPECT_EQ(local.mMatrix[0][0], 2.0f);
            EXPECT_EQ(local.mMatrix[1][1], 3.0f);
            EXPECT_EQ(local.mMatrix[3][2], 7.0f);
            EXPECT_EQ(local.mScale[2], 4.0f);
            EXPECT_EQ(frame->getCurrentBound(), (scene::Sphere{{1, 2, 3}, 0.5f}));
            EXPECT_EQ(frame->getModelBound(), (scene::Sphere{{-1, -2, -3}, 1.5f}));
            // Legacy and version 2 frames have no distances.
            const bool hasDistances = !isLegacy(c) && c.version >= 3;
            EXPECT_EQ(frame->getMaxVisibleDistance(), hasDistances ? 100.0f : kFarthest);
            EXPECT_EQ(frame->getMaxUpdateDistance(), hasDistances ? 200.0f : kFarthest);

            const auto* cull = dynamic_cast<const scene::properties::CullProperty*>(
                frame->getOwnProperties().getProperty(scene::Property::KIND_CULL));
            ASSERT_NE(cull, nullptr);
            EXPECT_FALSE(cull->mCullEnabled);
            EXPECT_EQ(cull->mScissorHeight, 4);
            // The own properties are also the effective ones after reading.
            EXPECT_EQ(frame->getEffectiveProperties().getProperty(scene::Property::KIND_CULL), cull);
            EXPECT_EQ(frame->getPickData().getIndexOffset(), 9);
            EXPECT_EQ(frame->getPickData().getFlags(), 0x105);
            const bool legacyFormat = c.format == core::kFormatVersion1000;
            EXPECT_EQ(frame->getPickData().getPRule(), legacyFormat ? 1 : 7);

            // The light's record targets the frame and the frame lists the
            // light: one entry, not two.
            ASSERT_EQ(frame->getOwnEffects().size(), 1u);
            EXPECT_EQ(frame->getOwnEffects().getKindCount(2), 1);
            auto* light = dynamic_cast<FX*>(frame->getOwnEffects().getEntries().begin()->second.mEffect);
            ASSERT_NE(light, nullptr);
            EXPECT_EQ(light->getName(), "light");
            EXPECT_EQ(light->getFrameKind(), Frame::KIND_EFFECT);
            EXPECT_TRUE(light->isTarget(*frame));

            FrameFields current = fields;
            current.visible = frame->getMaxVisibleDistance();
            current.update = frame->getMaxUpdateDistance();
            current.pickRule = static_cast<std::uint8_t>(frame->getPickData().getPRule());
            const Fields expected = litFrame(swap, core::kFormatVersion1002, 3, current);
            const std::vector<std::uint8_t> first = writtenShared(*frame, swap);
            EXPECT_EQ(first, expected.bytes().vec());
            ::core::SmartPtr<core::Object> back = readTop(expected, core::kFormatVersion1002);
            auto* again = dynamic_cast<Frame*>(back.get());
            ASSERT_NE(again, nullptr);
            EXPECT_EQ(again->getOwnEffects().size(), 1u);
            EXPECT_EQ(writtenShared(*again, swap), first);
        }
    }
}

// A root with a plain frame and an inner node as children shows that mixed child types keep their
// order, their parent and their own kind.
TEST(FrameStreamTest, NodesOfEveryVersionAttachTheirChildrenInOrder) {
    const VersionCase cases[] = {
        {"version 2", core::kFormatVersion1002, 2},
        {"legacy body under SUID 1", core::kFormatVersion1002, 1},
        {"version 2 through the header's SUID", core::kFormatVersion1001, 2},
        {"legacy format", core::kFormatVersion1000, 1},
    };
    for (bool swap : {false, true}) {
        for (const VersionCase& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (swap ? ", swapped" : ""));
            // Builds the same tree for the input and for the expected output, so the two differ
            // just in format, version, distance and rule. The ids are root 0, leaf 1 and inner 2,
            // in the order of writing.
            auto tree = [swap](FormatVersion format, int version, float distance, std::uint8_t rule) {
                FrameFields root;
                root.type = "Node";
                root.name = "root";
                root.isNode = 1;
                root.visible = distance;
                root.update = distance;
                root.pickRule = rule;
                FrameFields leaf;
                leaf.pickRule = rule;
                leaf.name = "leaf";
                leaf.visible = distance;
                leaf.update = distance;
                // Copying the root brings along the type, the node byte, the distances and the
                // rule; the name is the one difference.
                FrameFields inner = root;
                inner.name = "inner";
                // Node and frame versions are counted separately. A version 2 node goes with
                // version 3 frames, which have distances, while a version 1 node goes with legacy
                // frames.
                const int frameVersion = version == 1 ? 1 : 3;
                return nodeRecord(swap, format, version, root,
                                  {frameRecord(swap, format, frameVersion, leaf, {}, 1),
                                   nodeRecord(swap, format, version, inner, {}, 2)},
                                  0);
            };
            // Nested bodies carry the SUID the record header would.
            const Fields input = tree(c.format, c.version, 100.0f, 7);
            ::core::SmartPtr<core::Object> object = readTop(input, c.format);
            auto* root = dynamic_cast<Node*>(object.get());
            ASSERT_NE(root, nullptr);
            ASSERT_EQ(root->getChildren().size(), 2u);
            // Index 0 must be the leaf and index 1 the inner node, as in the record.
            Frame* leaf = root->getChildren()[0].get();
            Frame* inner = root->getChildren()[1].get();
            EXPECT_EQ(leaf->getName(), "leaf");
            EXPECT_EQ(leaf->asNode(), nullptr);
            EXPECT_EQ(leaf->getParent(), root);
            ASSERT_NE(inner->asNode(), nullptr);
            EXPECT_EQ(inner->getName(), "inner");
            EXPECT_EQ(inner->getParent(), root);
            EXPECT_EQ(root->getParent(), nullptr);
            // Version 2 here is the node's version. Its frame part is version 3, so 100 survives,
            // unlike in a version 2 frame record.
            const float distance = isLegacy(c) ? kFarthest : 100.0f;
            EXPECT_EQ(root->getMaxVisibleDistance(), distance);

            // The legacy format has no pick rule: it reads as the default.
            const std::uint8_t rule = c.format == core::kFormatVersion1000 ? 1 : 7;
            const Fields expected = tree(core::kFormatVersion1002, 2, distance, rule);
            const std::vector<std::uint8_t> first = writtenShared(*root, swap);
            EXPECT_EQ(first, expected.bytes().vec());
            ::core::SmartPtr<core::Object> back = readTop(expected, core::kFormatVersion1002);
            ASSERT_NE(dynamic_cast<Node*>(back.get()), nullptr);
            // Writes through the base object pointer, so the type written comes from the object
            // itself.
            EXPECT_EQ(writtenShared(*back, swap), first);
        }
    }
}

// A node that counts the live instances of itself.
class CountedNode : public Node {
public:
    // Shared by all instances and never reset by the class, so a test has to set it to 0 before it
    // counts.
    static int sLive;
    CountedNode() { ++sLive; }
    ~CountedNode() override { --sLive; }
};
int CountedNode::sLive = 0;

// Reads a record that is expected to fail and returns the exception's type and message as one
// text. Node records are built as CountedNode, which lets the caller see whether any survived the
// failure.
std::string readFailure(const Fields& bytes) {
    stream::MemoryStream in(stream::MemoryStream::kView, bytes.bytes().vec().data(), bytes.bytes().size());
    // Has to be set before the read, since the bytes were built in this order.
    in.mSwapBytes = bytes.swapped();
    auto serializer = core::Serializer::withRegisteredFactories();
    serializer->addFactory(Node::sType, [] { return static_cast<core::Object*>(new CountedNode()); });
    try {
        core::readObject(*serializer, core::kAnyType, nullptr, in);
    } catch (const ::core::Exception& e) {
        return std::string(e.getType().getName()) + ": " + e.getMessage();
    }
    // A read that succeeds also gives a text. It fits neither the start nor the end the caller
    // looks for, so the test fails and prints it.
    return "no exception";
}

// The length test must come first. With "no exception", 12 characters, and an end of 18, the
// subtraction would wrap around and compare would throw std::out_of_range.
bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST(FrameStreamTest, AChildThatIsItsOwnAncestorIsRefusedWithoutALeak) {
    const FormatVersion format = core::kFormatVersion1002;
    FrameFields fields;
    fields.type = "Node";
    fields.isNode = 1;
    struct Case {
        const char* what;
        Fields input;
    };
    for (bool swap : {false, true}) {
        // The innermost child is each time a reference to id 0, the outermost node, at a depth of
        // one, two and three levels. Refusing a node as its own direct child would cover the first
        // case alone.
        const Case cases[] = {
            {"the node itself", nodeRecord(swap, format, 2, fields, {oref(swap, 0)}, 0)},
            {"its parent, through a grandchild",
             nodeRecord(swap, format, 2, fields, {nodeRecord(swap, format, 2, fields, {oref(swap, 0)}, 1)}, 0)},
            {"its grandparent, two levels down",
             nodeRecord(swap, format, 2, fields,
                        {nodeRecord(swap, format, 2, fields, {nodeRecord(swap, format, 2, fields, {oref(swap, 0)}, 2)}, 1)},
                        0)},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (swap ? ", swapped" : ""));
            CountedNode::sLive = 0;
            const std::string failure = readFailure(c.input);
            // Searching backwards from position 0 tests for a prefix without scanning the text.
            // What stands between the @ and the closing bracket is left open, so the message is
            // matched at its two ends.
            EXPECT_TRUE(failure.rfind("norvo::stream::IOException: Error deserializing object [frame:Node@", 0) == 0) << failure;
            EXPECT_TRUE(endsWith(failure, "]: Node::mChildren")) << failure;
            // Nodes made before the refusal, up to three of them, must be destroyed by the time
            // the exception has been handled.
            EXPECT_EQ(CountedNode::sLive, 0);
        }
    }
}

TEST(FrameStreamTest, AReferenceInPlaceOfTheOwnPropertiesIsCopiedIntoTheFramesOwnSet) {
    // The first child's set carries an id; the second child's record names
    // it instead of carrying a set of its own.
    const FormatVersion format = core::kFormatVersion1002;
    FrameFields root;
    root.type = "Node";
    root.isNode = 1;
    FrameFields first;
    first.cullId = 3;
    first.propertySetId = 2;
    FrameFields second;
    second.propertySetId = 2;
    second.propertiesAsReference = true;
    const Fields input = nodeRecord(
        false, format, 2, root, {frameRecord(false, format, 3, first, {}, 1), frameRecord(false, format, 3, second, {}, 4)},
        0);
    ::core::SmartPtr<core::Object> object = readTop(input, format);
    auto* node = dynamic_cast<Node*>(object.get());
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(node->getChildren().size(), 2u);
    const Frame& a = *node->getChildren()[0];
    const Frame& b = *node->getChildren()[1];
    EXPECT_NE(&a.getOwnProperties(), &b.getOwnProperties());
    const scene::Property* cull = a.getOwnProperties().getProperty(scene::Property::KIND_CULL);
    ASSERT_NE(dynamic_cast<const scene::properties::CullProperty*>(cull), nullptr);
    EXPECT_EQ(b.getOwnProperties().getProperty(scene::Property::KIND_CULL), cull);
    EXPECT_EQ(b.getEffectiveProperties().getProperty(scene::Property::KIND_CULL), cull);
}

TEST(FrameStreamTest, AnEmptySetOthersMayReferToIsNeverReusedForTheNextFrame) {
    // The first child's set is empty but carries an id, so the serializer
    // holds it; the second child's set (no id) sets a cull property; the
    // third child names the first set. Reusing the first set for the second
    // child's record would hand the third the second child's property.
    const FormatVersion format = core::kFormatVersion1002;
    FrameFields root;
    root.type = "Node";
    root.isNode = 1;
    FrameFields first;
    first.propertySetId = 2;
    FrameFields second;
    second.cullId = 5;
    FrameFields third;
    third.propertySetId = 2;
    third.propertiesAsReference = true;
    const Fields input = nodeRecord(false, format, 2, root,
                                    {frameRecord(false, format, 3, first, {}, 1),
                                     frameRecord(false, format, 3, second, {}, 4),
                                     frameRecord(false, format, 3, third, {}, 6)},
                                    0);
    ::core::SmartPtr<core::Object> object = readTop(input, format);
    auto* node = dynamic_cast<Node*>(object.get());
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(node->getChildren().size(), 3u);
    const Frame& a = *node->getChildren()[0];
    const Frame& b = *node->getChildren()[1];
    const Frame& c = *node->getChildren()[2];
    EXPECT_FALSE(a.getOwnProperties().isSet(scene::Property::KIND_CULL));
    EXPECT_TRUE(b.getOwnProperties().isSet(scene::Property::KIND_CULL));
    EXPECT_FALSE(c.getOwnProperties().isSet(scene::Property::KIND_CULL));
    EXPECT_NE(&a.getOwnProperties(), &b.getOwnProperties());
}

TEST(FrameStreamTest, AFrameThatListsAnEffectDoesNotBecomeItsTarget) {
    // The frame lists a light whose own record targets nothing: the frame
    // holds it in its own list, the light's targets stay empty, and the
    // frame writes back the very bytes it was read from.
    for (bool swap : {false, true}) {
        SCOPED_TRACE(swap ? "swapped" : "native");
        const FormatVersion format = core::kFormatVersion1002;
        FrameFields fields;
        const Fields input = frameRecord(swap, format, 3, fields, {fxRecord(swap, format, 2, {}, 1)}, 0);
        ::core::SmartPtr<core::Object> object = readTop(input, format);
        auto* frame = dynamic_cast<Frame*>(object.get());
        ASSERT_NE(frame, nullptr);
        ASSERT_EQ(frame->getOwnEffects().size(), 1u);
        EXPECT_EQ(frame->getOwnEffects().getKindCount(2), 1);
        auto* light = dynamic_cast<FX*>(frame->getOwnEffects().getEntries().begin()->second.mEffect);
        ASSERT_NE(light, nullptr);
        EXPECT_TRUE(light->getTargets().empty());
        EXPECT_EQ(writtenShared(*frame, swap), input.bytes().vec());
    }
}

TEST(FrameStreamTest, AFrameWithoutItsOwnSetAndPickDataWritesThemInFull) {
    // A frame that never made its set or pick data shows shared defaults
    // through its const accessors; a caller that wrote those shared into the
    // stream must not turn the frame's embedded records into references.
    ::core::SmartPtr<Frame> frame(new Frame("plain"));
    const Frame& view = *frame;
    const std::vector<std::uint8_t> alone = writtenShared(*frame, false);

    stream::MemoryStream out;
    core::Serializer writer;
    core::writeObject(writer, &view.getOwnProperties(), out, true);
    core::writeObject(writer, &view.getPickData(), out, true);
    const std::size_t before = static_cast<std::size_t>(out.size());
    core::writeObject(writer, frame.get(), out, true);
    std::vector<std::uint8_t> after(out.data() + before, out.data() + out.size());
    // The same record but for the frame's own id (2 instead of 0).
    ASSERT_EQ(after.size(), alone.size());
    ASSERT_GE(after.size(), 8u);
    after[4] = alone[4];
    EXPECT_EQ(after, alone);
}

TEST(FrameStreamTest, AnEffectInAnEffectsOwnListIsDropped) {
    // An FX record whose own effect list names the FX itself would hold
    // itself alive: effects keep no effects.
    const FormatVersion format = core::kFormatVersion1002;
    FrameFields fields;
    fields.type = "FX";
    Fields body(false);
    // Built by hand because fxRecord offers no way to give the effect part a list of effects. The
    // reference to id 0 is the FX itself.
    body.suid(2).add(frameBody(false, format, 3, fields, {oref(false, 0)}, true));
    // Kind 2, no targets and a closing zero, the same tail that fxRecord writes for an empty
    // target list.
    body.raw32(2).i32(0).i32(0);
    ::core::SmartPtr<core::Object> object = readTop(record(false, format, "FX", 2, body, 0), format);
    auto* light = dynamic_cast<FX*>(object.get());
    ASSERT_NE(light, nullptr);
    EXPECT_TRUE(light->getOwnEffects().empty());
    // The one count belongs to the smart pointer above; the raw pointer from the cast adds none. A
    // higher count would mean that something still holds the FX.
    EXPECT_EQ(light->getRefCount(), 1);
}

} // namespace
} // namespace norvo::test
