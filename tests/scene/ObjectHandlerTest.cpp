// Object handlers: the run loop with its listener phases, and a target that
// is destroyed before its handler, in code and through a stream.

#include "SceneTestSupport.h"

#include "object/MemoryStream.h"
#include "object/Serializer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace norvo::test {
namespace {

using scene::HandledObject;
using scene::ObjectHandler;

// Bit 0x1 of the flags asks for phase 1 before the run, and bit 0x2 for phase 2 after it. The
// answer counts in phase 1 only: the "after only" case returns false and the handler has run all
// the same.
TEST(ObjectHandlerTest, ListenerPhasesDecideAndHearOfEachRun) {
    struct Case {
        const char* what;
        bool enabled;
        std::uint8_t flags; // 0xFF: no listener
        bool allow;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"no listener", true, 0xFF, true, {"run"}},
        {"disabled: neither run nor shown", false, 0x3, true, {}},
        {"both phases", true, 0x3, true, {"phase 1", "run", "phase 2"}},
        {"vetoed: no run, no phase 2", true, 0x3, false, {"phase 1"}},
        {"after only", true, 0x2, false, {"run", "phase 2"}},
        {"before only", true, 0x1, true, {"phase 1", "run"}},
        {"no phase wanted", true, 0x0, false, {"run"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Handler and listener write to the same log, so its sequence shows the order of the
        // calls. It is declared before the owner and so outlives the handler that points to it.
        std::vector<std::string> log;
        ::core::SmartPtr<HandledObject> owner(new HandledObject("owner"));
        // The plain pointer stays valid because the owner's list holds a reference until the end
        // of the pass.
        auto* handler = new TestHandler(&log);
        owner->addHandler(handler);
        handler->setEnabled(c.enabled);
        if (c.flags != 0xFF) {
            auto listener = std::make_shared<ObjectHandler::Listener>();
            listener->mFlags = c.flags;
            listener->mCallback = [&log, &c, handler](ObjectHandler& h, int phase) {
                EXPECT_EQ(&h, handler);
                log.push_back("phase " + std::to_string(phase));
                return c.allow;
            };
            handler->setListener(listener);
        }
        owner->runHandlers(2.5f);
        EXPECT_EQ(log, c.expected);
        // The two expectations without a "run" entry must leave the initial -1 untouched. All the
        // others must have received the time passed to runHandlers.
        EXPECT_EQ(handler->lastTime(), c.expected.empty() || c.expected == std::vector<std::string>{"phase 1"}
                                           ? -1.0f
                                           : 2.5f);
    }
}

TEST(ObjectHandlerTest, HandlersRunInListOrderEvenWhenOneDropsTheOwnersList) {
    std::vector<std::string> log;
    ::core::SmartPtr<HandledObject> owner(new HandledObject("owner"));
    owner->addHandler(new TestHandler(&log, "first"));
    auto* second = new TestHandler(&log, "second");
    owner->addHandler(second);
    owner->addHandler(new TestHandler(&log, "third"));
    // The second one's listener drops every other reference to the owner's
    // handlers; the loop's own references keep them alive to the end.
    auto listener = std::make_shared<ObjectHandler::Listener>();
    // Listening after the run places the clearing between the second and the third handler, so
    // "third" in the log proves that the loop does not depend on the owner's list.
    listener->mFlags = ObjectHandler::LISTEN_AFTER_RUN;
    // A plain pointer, because a counted one would close a circle from owner to handler to
    // listener and back, and none of them would be freed.
    HandledObject* raw = owner.get();
    listener->mCallback = [raw](ObjectHandler&, int) {
        // This also drops the list's reference to the handler whose listener is running at this
        // moment.
        const_cast<std::vector<::core::SmartPtr<ObjectHandler>>&>(raw->getHandlers()).clear();
        return true;
    };
    second->setListener(listener);
    owner->runHandlers(1.0f);
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second", "third"}));
    EXPECT_TRUE(owner->getHandlers().empty());
}

// A handler does not keep its target alive. The target tells its observers when it is destroyed,
// and the handler then clears its pointer.
TEST(ObjectHandlerTest, ATargetThatDiesFirstLeavesNoDanglingPointer) {
    ::core::SmartPtr<ObjectHandler> handler(new ObjectHandler());
    {
        ::core::SmartPtr<HandledObject> target(new HandledObject("target"));
        handler->setTarget(target.get());
        EXPECT_EQ(handler->getTarget(), target.get());
    }
    EXPECT_EQ(handler->getTarget(), nullptr);
    // Writing it reads no freed memory: the target is a null record.
    const std::vector<std::uint8_t> bytes = writtenShared(*handler, false);
    // The handler is the top object here, so it has id 0. A new handler starts out enabled.
    const Fields expected = handlerRecord(false, core::kFormatVersion1002, 3, true, nullRecord(false, core::kFormatVersion1002), 0);
    EXPECT_EQ(bytes, expected.bytes().vec());

    // A handler that goes first stops watching its target.
    ::core::SmartPtr<HandledObject> target(new HandledObject("target"));
    {
        ::core::SmartPtr<ObjectHandler> shortLived(new ObjectHandler());
        shortLived->setTarget(target.get());
        EXPECT_EQ(target->getDestructionObserverCount(), 1u);
    }
    EXPECT_EQ(target->getDestructionObserverCount(), 0u);
    handler->setTarget(target.get());
    handler->setTarget(target.get());
    // Setting the same target twice must register only once; otherwise the single reset below
    // would leave one observer behind.
    EXPECT_EQ(target->getDestructionObserverCount(), 1u);
    handler->setTarget(nullptr);
    EXPECT_EQ(target->getDestructionObserverCount(), 0u);
}

TEST(ObjectHandlerTest, ATargetHeldOnlyByTheSerializerIsForgottenWhenItGoes) {
    // The owner (written unshared, so no id) holds a handler whose target is
    // another handled object that nothing but the serializer keeps.
    const core::FormatVersion format = core::kFormatVersion1002;
    // The whole record of "other" sits inside the handler record, where other tests put a
    // reference. The handler has id 1 and its target id 2.
    const Fields other = handledRecord(false, format, 3, "other", {}, extraDataPart(false, format, false, 0), 2);
    const Fields input = handledRecord(false, format, 3, "owner", {handlerRecord(false, format, 3, true, other, 1)},
                                       extraDataPart(false, format, false, 0), 0xFFFFFFFF);
    ::core::SmartPtr<HandledObject> owner;
    {
        stream::MemoryStream in(stream::MemoryStream::kView, input.bytes().vec().data(), input.bytes().size());
        auto serializer = core::Serializer::withRegisteredFactories(format);
        // Assigned to a pointer outside the block, so the owner survives the serializer while
        // "other" does not.
        owner = core::readObjectAs<HandledObject>(*serializer, in);
        ASSERT_NE(owner, nullptr);
        ASSERT_EQ(owner->getHandlers().size(), 1u);
        // Checked while the serializer is still alive; leaving the block releases the last
        // reference to the target.
        ASSERT_NE(owner->getHandlers()[0]->getTarget(), nullptr);
        EXPECT_EQ(owner->getHandlers()[0]->getTarget()->getName(), "other");
    }
    EXPECT_EQ(owner->getHandlers()[0]->getTarget(), nullptr);
    // The owner is now written shared and gets id 0, the handler keeps id 1, and the lost target
    // becomes a null record.
    const Fields expected = handledRecord(
        false, format, 3, "owner", {handlerRecord(false, format, 3, true, nullRecord(false, format), 1)},
        extraDataPart(false, format, false, 0), 0);
    EXPECT_EQ(writtenShared(*owner, false), expected.bytes().vec());
}

} // namespace
} // namespace norvo::test
