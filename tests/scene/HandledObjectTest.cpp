// Handled objects: records of every version and format with their handlers
// and extra data, read, written and read back; null and hostile handler
// entries; cloning with the handler option.

#include "SceneTestSupport.h"

#include "core/Exception.h"
#include "object/IOException.h"
#include "object/LargestAllocation.h"
#include "object/MemoryStream.h"
#include "object/Serializer.h"

#include <gtest/gtest.h>

#include <string>

namespace norvo::test {
namespace {

using core::FormatVersion;
using scene::HandledObject;
using scene::ObjectHandler;

// Compared whole with each captured message, so it has to match the logged text letter for letter.
const char* const kNullHandlerMessage =
    "HandledObject::Deserializer_2::deserialze: ignoring NULL ObjectHandler (deserialization failed?)";

// The current form: what this engine writes for a handled object named
// "root" (id 0) with one handler whose target is the object itself.
Fields currentRecord(bool swap, bool withExtraData, bool enabled) {
    const FormatVersion format = core::kFormatVersion1002;
    // Ids follow the order in which objects are written. Version 3 puts the extra data ahead of
    // the handlers, so with extra data the numbering is root 0, extra data 1, handler 2; without
    // it the handler moves up to 1.
    const std::uint32_t handlerId = withExtraData ? 2 : 1;
    return handledRecord(swap, format, 3, "root", {handlerRecord(swap, format, 3, enabled, oref(swap, 0), handlerId)},
                         extraDataPart(swap, format, withExtraData, 1), 0);
}

// Reads one record that is expected to fail and turns the exception into text, so that the type
// and the message can be checked in one string. The object read is dropped. A read that succeeds
// gives "no exception", which matches none of the expected beginnings and so fails the test too.
std::string readFailure(const Fields& bytes, FormatVersion format = core::kFormatVersion1002) {
    stream::MemoryStream in(stream::MemoryStream::kView, bytes.bytes().vec().data(), bytes.bytes().size());
    // The byte order is taken from the fields themselves, so the reader cannot disagree with the
    // way the bytes were built.
    in.mSwapBytes = bytes.swapped();
    auto serializer = core::Serializer::withRegisteredFactories(format);
    try {
        core::readObject(*serializer, core::kAnyType, nullptr, in);
    } catch (const ::core::Exception& e) {
        return std::string(e.getType().getName()) + ": " + e.getMessage();
    }
    return "no exception";
}

bool endsWith(const std::string& text, const std::string& end) {
    // The size check comes first because the subtraction is unsigned and would wrap for a text
    // shorter than the ending. An empty ending matches any text, which the cases without a fixed
    // ending rely on.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Whatever version comes in, the object must be written in the current form. Each input is read
// and checked, written and compared byte for byte with currentRecord, and that record is then read
// and written once more to show that the form no longer changes.
TEST(HandledObjectTest, RecordsOfEveryVersionReadAndWriteBackStably) {
    struct Case {
        const char* what;
        FormatVersion format;
        int version;
        // The handler record has a version of its own, independent of the record around it, so old
        // handlers inside new owners are covered as well.
        int handlerVersion;
        bool extraData;
        bool enabled;
    };
    const Case cases[] = {
        {"version 3, handler 3, extra data", core::kFormatVersion1002, 3, 3, true, true},
        {"version 3, handler 2, disabled", core::kFormatVersion1002, 3, 2, false, false},
        {"version 3, legacy handler body", core::kFormatVersion1002, 3, 1, false, true},
        {"version 2 reads extra data after the handlers", core::kFormatVersion1002, 2, 3, true, true},
        {"version 2 with a null extra-data record", core::kFormatVersion1002, 2, 2, false, false},
        {"legacy body under SUID 1", core::kFormatVersion1002, 1, 2, false, true},
        {"version 3 through the header's SUID", core::kFormatVersion1001, 3, 3, true, true},
        {"version 2 through the header's SUID", core::kFormatVersion1001, 2, 2, true, false},
        {"legacy format", core::kFormatVersion1000, 1, 1, false, true},
    };
    for (bool swap : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (swap ? ", swapped" : ""));
            // A version 1 record has no place for extra data, so none may be expected from one
            // even if a case asked for it.
            const bool hasExtra = c.extraData && c.version >= 2;
            // Version 2 reads the handler first, so the ids follow that order.
            const std::uint32_t handlerId = c.version == 2 || !hasExtra ? 1 : 2;
            // With extra data, version 3 gives the extra data 1 and the handler 2, while version 2
            // gives the handler 1 and the extra data 2. Without extra data this id goes unused.
            const std::uint32_t extraId = c.version == 2 ? 2 : 1;
            // Version 2 takes the bare record, or a null record in its place; version 3 takes the
            // part with its own SUID in front. For version 1 the value is passed along, but
            // handledRecord leaves it out.
            Fields extra = c.version == 2 ? (hasExtra ? extraDataRecord(swap, c.format, extraId)
                                                      : nullRecord(swap, c.format))
                                          : extraDataPart(swap, c.format, hasExtra, extraId);
            const Fields input = handledRecord(
                swap, c.format, c.version, "root",
                {handlerRecord(swap, c.format, c.handlerVersion, c.enabled, oref(swap, 0), handlerId)}, extra, 0);

            // Must exist before the read, so that a message logged on the way is caught.
            LogCapture log;
            ::core::SmartPtr<core::Object> object = readTop(input, c.format);
            auto* handled = dynamic_cast<HandledObject*>(object.get());
            ASSERT_NE(handled, nullptr);
            EXPECT_TRUE(log.messages().empty());
            EXPECT_EQ(handled->getName(), "root");
            ASSERT_EQ(handled->getHandlers().size(), 1u);
            const ObjectHandler& handler = *handled->getHandlers()[0];
            EXPECT_EQ(handler.isEnabled(), c.enabled);
            // The target is a reference to id 0, the object whose handlers are still being read.
            // This holds only if the owner is known under its id before its handler list is read.
            EXPECT_EQ(handler.getTarget(), handled);
            EXPECT_EQ(handler.peekExtraData(), nullptr);
            if (hasExtra) {
                ASSERT_NE(handled->peekExtraData(), nullptr);
                EXPECT_TRUE(handled->peekExtraData()->empty());
            } else {
                EXPECT_EQ(handled->peekExtraData(), nullptr);
            }

            // The expectation depends on the content alone, not on the input's version or format.
            // A version 2 input with handler 1 and extra data 2 has to come out as extra data 1
            // and handler 2.
            const Fields current = currentRecord(swap, hasExtra, c.enabled);
            const std::vector<std::uint8_t> first = writtenShared(*handled, swap);
            EXPECT_EQ(first, current.bytes().vec());
            ::core::SmartPtr<core::Object> back = readTop(current, core::kFormatVersion1002);
            ASSERT_NE(dynamic_cast<HandledObject*>(back.get()), nullptr);
            // Equal bytes after a second round show that reading the current form loses nothing
            // that writing needs.
            EXPECT_EQ(writtenShared(*back, swap), first);
        }
    }
}

TEST(HandledObjectTest, NullAndUnknownHandlersAreSkippedWithOneErrorEach) {
    for (int version : {1, 2, 3}) {
        SCOPED_TRACE(version);
        const FormatVersion format = core::kFormatVersion1002;
        // No factory knows this type name, so the reader has to step over the whole body. In
        // version 2 the extra data follows directly after this record, and a skip of the wrong
        // length would spoil that read.
        Fields unknown = record(false, format, "NoSuchHandler", 1, Fields(false).suid(1).i32(7));
        const Fields input = handledRecord(
            false, format, version, "root",
            {handlerRecord(false, format, 3, true, oref(false, 0), 1), nullRecord(false, format), unknown},
            version == 2 ? nullRecord(false, format) : extraDataPart(false, format, false, 0), 0);
        LogCapture log;
        ::core::SmartPtr<core::Object> object = readTop(input, format);
        auto* handled = dynamic_cast<HandledObject*>(object.get());
        ASSERT_NE(handled, nullptr);
        // Only the first entry becomes a handler; the other two leave no empty slot in the list.
        EXPECT_EQ(handled->getHandlers().size(), 1u);
        int nullMessages = 0;
        for (const std::string& message : log.messages()) {
            nullMessages += message == kNullHandlerMessage ? 1 : 0;
        }
        // One message is for the null record and one for the unknown type, which also arrives as
        // null after its own message about the missing factory.
        EXPECT_EQ(nullMessages, 2);
        EXPECT_TRUE(log.contains("Unable to create object instance for type name 'NoSuchHandler'. Skipping object "
                                 "stream read."));
    }
}

TEST(HandledObjectTest, HostileHandlerEntriesThrowWithTheirLabels) {
    const FormatVersion format = core::kFormatVersion1002;
    const Fields noExtra = extraDataPart(false, format, false, 0);
    struct Case {
        const char* what;
        Fields bytes;
        // The message is checked at its two ends because the text after the "@" is not fixed.
        std::string start;
        std::string end;
    };
    Fields hugeCount(false);
    {
        // A handler count of 0x7FFFFFFF with nothing behind it.
        Fields body(false);
        // Built by hand because handledRecord always writes the true number of handlers. The order
        // is that of version 3: both SUIDs, the object part, the name, the extra data and then the
        // count, here the largest signed 32-bit value.
        body.suid(3).suid(2).objectPart("HandledObject", false).str("root").add(noExtra).i32(0x7FFFFFFF);
        hugeCount = record(false, format, "HandledObject", 3, body, 0);
    }
    Fields negativeCount(false);
    {
        Fields body(false);
        // Read as a signed 32-bit number, this count is -1.
        body.suid(3).suid(2).objectPart("HandledObject", false).str("root").add(noExtra).i32(0xFFFFFFFF);
        negativeCount = record(false, format, "HandledObject", 3, body, 0);
    }
    // A well-formed record of the wrong type. It is used both as a handler and as a handler's
    // target, and the two messages differ in the type they expected.
    Fields named = record(false, format, "NamedObject", 2, Fields(false).suid(2).objectPart("NamedObject", false).str("n"));
    Fields truncatedHandler(false);
    {
        // The handler record ends before its enabled byte.
        Fields handler(false);
        // Version 3 puts the extra data before the enabled byte, so the body stops exactly where
        // that byte would be read.
        handler.suid(3).objectPart("ObjectHandler", false).add(noExtra);
        Fields body(false);
        // The count of 1 is honest here; only the nested record is short. The failure is therefore
        // labelled with the handler, not with "root".
        body.suid(3).suid(2).objectPart("HandledObject", false).str("root").add(noExtra).i32(1).add(
            record(false, format, "ObjectHandler", 3, handler, 1));
        truncatedHandler = record(false, format, "HandledObject", 3, body, 0);
    }
    const Case cases[] = {
        {"huge handler count", hugeCount, "norvo::stream::IOException: Error deserializing object [root:HandledObject@", "]"},
        {"negative handler count", negativeCount, "norvo::stream::IOException: Error deserializing object [root:HandledObject@", "]"},
        {"a named object as a handler",
         handledRecord(false, format, 3, "root", {named}, noExtra, 0),
         "IllegalArgumentException: Invalid object type read (expected 'ObjectHandler', found 'NamedObject')", ""},
        {"a named object as a handler's target",
         handledRecord(false, format, 3, "root", {handlerRecord(false, format, 3, true, named, 1)}, noExtra, 0),
         "IllegalArgumentException: Invalid object type read (expected 'HandledObject', found 'NamedObject')", ""},
        {"a handler without its enabled byte", truncatedHandler,
         "norvo::stream::IOException: Error deserializing object [ObjectHandler@", "]: [no extented info available]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Reset for each case, so that the limit below measures this read and not the building of
        // the records.
        resetLargestAllocation();
        const int live = TestFrame::sLive;
        const std::string failure = readFailure(c.bytes);
        EXPECT_EQ(failure.compare(0, c.start.size(), c.start), 0) << failure;
        EXPECT_TRUE(endsWith(failure, c.end)) << failure;
        // Catches a reader that reserves room for the announced count before it has seen any
        // entries. For 0x7FFFFFFF entries of 8 bytes each that would be about 16 GiB.
        EXPECT_LT(largestAllocation(), 4096u);
        EXPECT_EQ(TestFrame::sLive, live);
    }
}

TEST(HandledObjectTest, CloningAttachesHandlerClonesToTheCopy) {
    ::core::SmartPtr<HandledObject> source(new HandledObject("root"));
    // The first handler is enabled and the second is not, so the check by index further down
    // proves both the order and the flag of the clones.
    for (bool enabled : {true, false}) {
        ::core::SmartPtr<ObjectHandler> handler(new ObjectHandler());
        handler->setEnabled(enabled);
        handler->setTarget(source.get());
        source->addHandler(handler.get());
    }
    // Called for its effect only: it gives the source extra data, so that there is something for
    // the clone to copy.
    source->getExtraData();

    // Kept in a variable because the owner record that cloning leaves in it is checked at the end.
    core::CloningOptions options;
    ::core::SmartPtr<core::Object> copyObject(source->clone(options));
    auto* copy = dynamic_cast<HandledObject*>(copyObject.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getName(), "root");
    ASSERT_EQ(copy->getHandlers().size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const ObjectHandler& clone = *copy->getHandlers()[i];
        EXPECT_NE(&clone, source->getHandlers()[i].get());
        EXPECT_EQ(clone.isEnabled(), i == 0);
        // The source's handlers point at the source, so the clones must be redirected to the copy
        // instead of keeping the old target.
        EXPECT_EQ(clone.getTarget(), copy);
        // The copy's list is the only holder; a higher count would mean that cloning left a
        // reference behind.
        EXPECT_EQ(clone.getRefCount(), 1);
    }
    ASSERT_NE(copy->peekExtraData(), nullptr);
    EXPECT_NE(copy->peekExtraData(), source->peekExtraData());
    auto* option = dynamic_cast<ObjectHandler::ObjectHandlerCO*>(options.getOption(ObjectHandler::sType));
    ASSERT_NE(option, nullptr);
    EXPECT_EQ(option->getOwner(), copy);
    EXPECT_TRUE(option->isOwned());
}

// An option of another class stored under the handler type. Its marker
// lies where an owner record keeps its owner, so an unchecked downcast
// would take it for one.
class ForeignOption : public core::CloningOptions::Option {
public:
    // Marked as not owned, because the tests keep it on the stack and the options must not delete
    // it.
    ForeignOption() : Option(false) {}
    std::intptr_t mMarker = 0x5EED;
};

// Covers both ways a handler gets cloned, alone and through its owner. Either way the stored
// option has to be checked for its real class before an owner is taken from it.
TEST(HandledObjectTest, AForeignOptionUnderTheHandlerTypeIsNeverTakenForAnOwner) {
    ::core::SmartPtr<HandledObject> source(new HandledObject("root"));
    ::core::SmartPtr<ObjectHandler> handler(new ObjectHandler());
    handler->setTarget(source.get());
    source->addHandler(handler.get());

    // Cloning the handler alone: no owner record, so the clone stays
    // unattached and keeps the target.
    {
        // Declared before the options, so it is destroyed after them and the stored pointer stays
        // valid as long as they exist.
        ForeignOption foreign;
        core::CloningOptions options;
        options.setOption(ObjectHandler::sType, &foreign);
        ::core::SmartPtr<core::Object> clone(handler->clone(options));
        auto* clonedHandler = dynamic_cast<ObjectHandler*>(clone.get());
        ASSERT_NE(clonedHandler, nullptr);
        EXPECT_EQ(clonedHandler->getTarget(), source.get());
        EXPECT_EQ(clonedHandler->getRefCount(), 1);
        EXPECT_EQ(foreign.mMarker, 0x5EED);
        // Cloning a handler alone leaves the slot as it was, unlike cloning an owner.
        EXPECT_EQ(options.getOption(ObjectHandler::sType), &foreign);
        options.setOption(ObjectHandler::sType, nullptr);
    }
    // Cloning the owner replaces the foreign option with an owner record
    // and leaves the foreign one to its setter.
    {
        ForeignOption foreign;
        core::CloningOptions options;
        options.setOption(ObjectHandler::sType, &foreign);
        ::core::SmartPtr<core::Object> copyObject(source->clone(options));
        auto* copy = dynamic_cast<HandledObject*>(copyObject.get());
        ASSERT_NE(copy, nullptr);
        ASSERT_EQ(copy->getHandlers().size(), 1u);
        // The foreign option was in place when cloning began, yet the handler still ends up with
        // the copy as its target.
        EXPECT_EQ(copy->getHandlers()[0]->getTarget(), copy);
        auto* option = dynamic_cast<ObjectHandler::ObjectHandlerCO*>(options.getOption(ObjectHandler::sType));
        ASSERT_NE(option, nullptr);
        EXPECT_EQ(option->getOwner(), copy);
        EXPECT_EQ(foreign.mMarker, 0x5EED);
    }
}

} // namespace
} // namespace norvo::test
