/*
 * Routes engine-log events into the live capture, caps stream writes at a byte budget, and moves
 * the test objects to and from their serialized form. Log events arrive at one appender that
 * outlives the captures and passes them on through a shared pointer, which a capture sets when
 * built and clears when destroyed. A node is written in its newest layout only, while its readers
 * also take the older ones and note which of them ran. Writer and newest reader must keep the same
 * field order, as the stream holds no field names.
 */
#include "ObjectTestSupport.h"

#include "core/Logger.h"
#include "object/ObjectFactory.h"
#include "object/Stream.h"

#include <algorithm>

namespace norvo::test {

namespace {

// One slot for the whole process: a second capture takes it over from the first, and the end of
// either one empties it. Tests therefore keep one capture alive at a time.
LogCapture* sSink = nullptr;

class CaptureAppender : public logging::Appender {
public:
    CaptureAppender() : Appender(new logging::SimpleLayout(logging::SimpleLayout::MESSAGE, 0)) {}
    void write(const logging::LoggingEvent& event) override {
        // The appender stays installed between captures, so events logged while none is alive are
        // dropped here.
        if (sSink != nullptr) {
            sSink->add(event.mLevel, event.mMessage);
        }
    }
};

void installAppender() {
    // The log owns its appenders for good, so one is added for all tests.
    static const bool sInstalled = [] {
        logging::engineLog().addAppender(new CaptureAppender());
        return true;
    }();
    (void)sInstalled;
}

} // namespace

LogCapture::LogCapture() {
    installAppender();
    sSink = this;
}

LogCapture::~LogCapture() {
    sSink = nullptr;
}

bool LogCapture::contains(std::string_view message) const {
    // Compares whole messages; a part of a logged line does not match.
    return std::find(mMessages.begin(), mMessages.end(), message) != mMessages.end();
}

void LogCapture::add(std::int32_t level, const std::string& message) {
    // Both lists grow together, so the level at an index belongs to the message at that index.
    mLevels.push_back(level);
    mMessages.push_back(message);
}

std::size_t LimitedStream::write(const void* buffer, std::size_t elementSize, std::size_t count) {
    const std::size_t wanted = elementSize * count;
    // The inner min keeps the unsigned subtraction from wrapping once the budget is used up. With
    // a limit of 10 and 8 bytes written, a 4-byte write gets 2 through. Overwriting after a seek
    // uses up budget too, since mWritten only grows.
    const std::size_t allowed = std::min(wanted, mLimit - std::min(mLimit, mWritten));
    const std::size_t done = allowed == 0 ? 0 : MemoryStream::write(buffer, 1, allowed);
    mWritten += done;
    return done;
}

std::vector<std::uint8_t> bytesOf(const stream::MemoryStream& stream) {
    return std::vector<std::uint8_t>(stream.data(), stream.data() + stream.size());
}

int TestNode::sLive = 0;

NORVO_DEFINE_TYPE(TestNode, "TestNode", &core::NamedObject::sType)
NORVO_REGISTER_FACTORY(TestNode)
NORVO_DEFINE_SERIALIZABLE(TestNode, TestNode::Deserializer_1, TestNode::Deserializer_2, TestNode::Deserializer_3)

void TestNode::serialize(stream::Stream& stream, core::Serializer& serializer) const {
    checkSerialize(stream.writeSUID(kSerialVersionUID), "writeSUID");
    NamedObject::serialize(stream, serializer);
    checkSerialize(stream.writeInt32(mValue), "TestNode::mValue");
    checkSerialize(stream.writeInt16(mShort), "TestNode::mShort");
    checkSerialize(stream.writeFloat(mFloat), "TestNode::mFloat");
    checkSerialize(stream.writeRaw4(mRaw), "TestNode::mRaw");
    core::writeObject(serializer, mChild.get(), stream, mShareChild);
}

void TestNode::deserializeLegacy(stream::Stream& stream, core::Serializer& serializer) {
    NamedObject::deserializeLegacy(stream, serializer);
    checkDeserialize(stream.readInt32(mValue), "TestNode::mValue");
    // Short, float, raw bytes and child are not in this layout and keep the values they had.
    mReadVersion = 1;
}

void TestNode::Deserializer_2::read(TestNode& object, stream::Stream& stream, core::Serializer& serializer) const {
    object.NamedObject::deserialize(stream, serializer);
    object.checkDeserialize(stream.readInt32(object.mValue), "TestNode::mValue");
    object.mChild = core::readObjectAs<core::Object>(serializer, stream);
    object.mReadVersion = 2;
}

void TestNode::Deserializer_3::read(TestNode& object, stream::Stream& stream, core::Serializer& serializer) const {
    // The node's own SUID is already consumed when a reader starts, so reading begins with the
    // base part.
    object.NamedObject::deserialize(stream, serializer);
    object.checkDeserialize(stream.readInt32(object.mValue), "TestNode::mValue");
    object.checkDeserialize(stream.readInt16(object.mShort), "TestNode::mShort");
    object.checkDeserialize(stream.readFloat(object.mFloat), "TestNode::mFloat");
    object.checkDeserialize(stream.readRaw4(object.mRaw), "TestNode::mRaw");
    object.mChild = core::readObjectAs<core::Object>(serializer, stream);
    object.mReadVersion = 3;
}

core::Object* TestNode::clone(core::CloningOptions& options) const {
    auto* copy = new TestNode();
    copyTo(*copy, options);
    return copy;
}

void TestNode::copyTo(core::Object& copy, core::CloningOptions& options) const {
    NamedObject::copyTo(copy, options);
    // The caller must pass a TestNode; the cast does not check it.
    auto& node = static_cast<TestNode&>(copy);
    node.mValue = mValue;
    node.mChild = mChild;
}

NORVO_DEFINE_TYPE(TestList, "TestList", &core::Object::sType)
NORVO_REGISTER_FACTORY(TestList)
NORVO_DEFINE_SERIALIZABLE(TestList, TestList::Deserializer_1)

void TestList::serialize(stream::Stream& stream, core::Serializer& serializer) const {
    core::writeSUID(*this, stream, kSerialVersionUID);
    Object::serialize(stream, serializer);
    stream::CountedList count(stream);
    // The count goes in front of the children as a placeholder, and finish() fills it in once they
    // are written.
    core::checkWrite(*this, count.placeholderWritten());
    for (const auto& child : mChildren) {
        core::writeObject(serializer, child.get(), stream, false);
    }
    core::checkWrite(*this, count.finish(static_cast<std::int32_t>(mChildren.size())));
}

void TestList::deserializeLegacy(stream::Stream& /*stream*/, core::Serializer& /*serializer*/) {}

void TestList::Deserializer_1::read(TestList& object, stream::Stream& stream, core::Serializer& serializer) const {
    object.Object::deserialize(stream, serializer);
    std::int32_t count = 0;
    // Refuses a count whose children could not fit at 12 bytes each: with 24 bytes left, 2 passes
    // and 3 does not. This keeps a damaged count from driving the loop.
    core::checkRead(object, stream.readCount(count, 12), "TestList::mChildren::size");
    for (std::int32_t i = 0; i < count; ++i) {
        object.mChildren.emplace_back(core::readObjectAs<core::Object>(serializer, stream));
    }
}

core::Object* TestEntry::clone(core::CloningOptions& options) const {
    auto* copy = new TestEntry();
    // TestEntry has no copyTo of its own, so the inherited one does the copying.
    copyTo(*copy, options);
    return copy;
}

} // namespace norvo::test
