// Streams from outside: impossible lengths, deep nesting and overlapping
// records fail with an exception, allocate nothing for what is not there,
// and leave nothing behind.

#include "LargestAllocation.h"
#include "ObjectTestSupport.h"

#include "core/Exception.h"
#include "core/Format.h"
#include "object/IOException.h"
#include "object/MemoryStream.h"
#include "object/Serializer.h"

#include <gtest/gtest.h>

namespace norvo::test {
namespace {

using core::Serializer;
using stream::MemoryStream;

constexpr std::size_t kSmall = 64 * 1024;

// A TestNode body (format 1.0.0.2) whose reference field is the child record.
Bytes nodeBody(const Bytes& child) {
    return Bytes()
        .add({3, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0})
        .str("TestNode")
        .str("")
        .le32(1)
        .le16(2)
        .add({0, 0, 0, 0})
        .raw("RAW4")
        .add(child);
}

// A TestNode record (unshared) around a child record.
Bytes nodeRecord(const Bytes& child, std::uint32_t dataLengthAdjust = 0) {
    const Bytes body = nodeBody(child);
    return Bytes()
        .tag("OCNT")
        .le32(0xFFFFFFFF)
        .add({3, 0, 0, 0})
        .le32(static_cast<std::uint32_t>(12 + body.size()) - dataLengthAdjust)
        .str("TestNode")
        .add(body);
}

const Bytes kNullRecord = Bytes().tag("OCNT").le32(0xFFFFFFFF).le32(0).le32(0);

Bytes chain(int depth) {
    Bytes record = kNullRecord;
    for (int i = 0; i < depth; ++i) {
        record = nodeRecord(record);
    }
    return record;
}

// Reads the bytes; returns the IOException's message, or "" without one.
std::string readFailure(const Bytes& bytes, std::int32_t maxDepth = Serializer::kDefaultMaxDepth) {
    MemoryStream in(MemoryStream::kView, bytes.vec().data(), bytes.size());
    auto serializer = Serializer::withRegisteredFactories();
    serializer->setMaxDepth(maxDepth);
    try {
        core::readObject(*serializer, core::kAnyType, nullptr, in);
    } catch (const stream::IOException& e) {
        return e.getMessage();
    }
    return {};
}

TEST(HostileInputTest, ImpossibleLengthsFailBeforeAnyAllocation) {
    struct Case {
        const char* what;
        Bytes bytes;
        std::string messageStart;
    };
    const std::string serializerForm = "Error deserializing object [Serializer@";
    const Case cases[] = {
        {"data length past the end", Bytes().tag("OCNT").le32(1).add({2, 0, 0, 0}).le32(1000).str("NamedObject"),
         serializerForm},
        {"negative data length", Bytes().tag("OCNT").le32(1).add({2, 0, 0, 0}).le32(0xFFFFFFFC).str("NamedObject"),
         serializerForm},
        {"negative type name length", Bytes().tag("OCNT").le32(1).add({2, 0, 0, 0}).le32(8).le32(0xFFFFFFFF).le32(0),
         serializerForm},
        {"huge name length",
         Bytes().tag("OCNT").le32(1).add({2, 0, 0, 0}).le32(15 + 27).str("NamedObject")
             .add({2, 0, 0, 0, 2, 0, 0, 0}).str("NamedObject").le32(0x7FFFFFF0),
         "Error deserializing object [:NamedObject@"},
        {"negative name length",
         Bytes().tag("OCNT").le32(1).add({2, 0, 0, 0}).le32(15 + 27).str("NamedObject")
             .add({2, 0, 0, 0, 2, 0, 0, 0}).str("NamedObject").le32(0x80000000),
         "Error deserializing object [:NamedObject@"},
    };
    const int live = TestNode::sLive;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        resetLargestAllocation();
        const std::string message = readFailure(c.bytes);
        EXPECT_EQ(message.rfind(c.messageStart, 0), 0u) << message;
        EXPECT_LT(largestAllocation(), kSmall);
    }
    EXPECT_EQ(TestNode::sLive, live);
}

TEST(HostileInputTest, ImpossibleLengthLabelsNameTheField) {
    const Bytes negative = Bytes().tag("OCNT").le32(1).add({2, 0, 0, 0}).le32(8).le32(0xFFFFFFFF).le32(0);
    EXPECT_NE(readFailure(negative).find("]: typename length"), std::string::npos);
    const Bytes pastEnd = Bytes().tag("OCNT").le32(1).add({2, 0, 0, 0}).le32(0x7FFFFFFF);
    EXPECT_NE(readFailure(pastEnd).find("]: OCNT data length"), std::string::npos);
}

TEST(HostileInputTest, NestingDeeperThanTheLimitIsRefused) {
    const int live = TestNode::sLive;
    EXPECT_EQ(readFailure(chain(4), 4), "");
    EXPECT_EQ(readFailure(chain(5), 4), "Object records nested deeper than 4 levels. Object stream read aborted");
    EXPECT_EQ(readFailure(chain(Serializer::kDefaultMaxDepth)), "");
    EXPECT_EQ(readFailure(chain(Serializer::kDefaultMaxDepth + 1)),
              "Object records nested deeper than 1024 levels. Object stream read aborted");
    EXPECT_EQ(TestNode::sLive, live);
}

TEST(HostileInputTest, FailedReadsLeakNothing) {
    const int live = TestNode::sLive;
    // A chain cut short inside its innermost record, read at every length.
    const Bytes whole = chain(6);
    for (std::size_t n = 0; n < whole.size(); n += 7) {
        std::vector<std::uint8_t> bytes(whole.vec().begin(), whole.vec().begin() + static_cast<long>(n));
        MemoryStream in(bytes.data(), bytes.size());
        auto serializer = Serializer::withRegisteredFactories();
        EXPECT_ANY_THROW(core::readObject(*serializer, core::kAnyType, nullptr, in));
    }
    EXPECT_EQ(TestNode::sLive, live);
}

TEST(HostileInputTest, OverlappingRecordsCannotMultiplyTheWork) {
    // Each record's data length ends where its child starts, so every child
    // is read again by the list after its parent: quadratic work from a few
    // hundred bytes (exponential with more list levels).
    constexpr int kLevels = 12;
    Bytes nested = nodeRecord(kNullRecord);
    for (int i = 0; i < kLevels; ++i) {
        nested = nodeRecord(nested, static_cast<std::uint32_t>(nested.size()));
    }
    const Bytes body = Bytes().add({1, 0, 0, 0, 2, 0, 0, 0}).str("TestList").le32(kLevels + 1).add(nested);
    const Bytes list = Bytes()
                           .tag("OCNT")
                           .le32(0xFFFFFFFF)
                           .add({1, 0, 0, 0})
                           .le32(static_cast<std::uint32_t>(12 + body.size()))
                           .str("TestList")
                           .add(body);
    const int live = TestNode::sLive;
    LogCapture log;
    EXPECT_EQ(readFailure(list).rfind("Stream offset mismatches moved back further than the stream is long", 0), 0u);
    EXPECT_EQ(TestNode::sLive, live);
}

TEST(HostileInputTest, LongReferenceChainsAreReleasedWithoutDeepRecursion) {
    // Each node's child is a reference to the node before it: a list as long
    // as the stream allows, which must not be torn down recursively.
    constexpr int kNodes = 50000;
    Bytes bytes;
    for (int i = 0; i < kNodes; ++i) {
        const Bytes child = i == 0 ? kNullRecord : Bytes().tag("OREF").le32(static_cast<std::uint32_t>(i - 1)).le32(0);
        const Bytes body = nodeBody(child);
        bytes.tag("OCNT").le32(static_cast<std::uint32_t>(i)).add({3, 0, 0, 0});
        bytes.le32(static_cast<std::uint32_t>(12 + body.size())).str("TestNode").add(body);
    }
    const int live = TestNode::sLive;
    {
        MemoryStream in(MemoryStream::kView, bytes.vec().data(), bytes.size());
        auto serializer = Serializer::withRegisteredFactories();
        while (in.available() > 0) {
            ASSERT_NE(core::readObject(*serializer, TestNode::sType, nullptr, in), nullptr);
        }
        EXPECT_EQ(TestNode::sLive, live + kNodes);
    }
    EXPECT_EQ(TestNode::sLive, live);
}

TEST(HostileInputTest, ObjectsReadStayValidWhileTheSerializerLives) {
    // A record is read, dropped by its caller, then referenced again: once
    // as an object the read created, once read into the caller's own one.
    const Bytes body = nodeBody(kNullRecord);
    const Bytes bytes = Bytes()
                            .tag("OCNT").le32(9).add({3, 0, 0, 0}).le32(static_cast<std::uint32_t>(12 + body.size()))
                            .str("TestNode").add(body)
                            .tag("OREF").le32(9).le32(0);
    for (bool existing : {false, true}) {
        SCOPED_TRACE(existing);
        const int live = TestNode::sLive;
        {
            MemoryStream in(bytes.vec());
            auto serializer = Serializer::withRegisteredFactories();
            const TestNode* first = nullptr;
            {
                ::core::SmartPtr<TestNode> target(existing ? new TestNode("old") : nullptr);
                ::core::SmartPtr<TestNode> dropped(core::readObjectAs<TestNode>(*serializer, in, target.get()));
                ASSERT_NE(dropped.get(), nullptr);
                EXPECT_EQ(dropped.get() == target.get(), existing);
                first = dropped.get();
            }
            // Only the serializer holds it now.
            ASSERT_EQ(TestNode::sLive, live + 1);
            auto* again = core::readObjectAs<TestNode>(*serializer, in);
            ASSERT_EQ(again, first);
            EXPECT_EQ(again->getName(), "");
            EXPECT_EQ(again->mValue, 1);
            EXPECT_EQ(in.available(), 0);
        }
        EXPECT_EQ(TestNode::sLive, live);
    }
}

} // namespace
} // namespace norvo::test
