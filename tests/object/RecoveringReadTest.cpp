// A record that fails inside its body, read with readObjectRecovering: the
// stream continues at the record's end, so what follows it is read from its
// own bytes.

#include "ObjectTestSupport.h"

#include "core/Exception.h"
#include "object/MemoryStream.h"
#include "object/NamedObject.h"
#include "object/Serializer.h"

#include <gtest/gtest.h>

#include <string>

namespace norvo::test {
namespace {

using core::NamedObject;
using stream::MemoryStream;

// An unshared "OCNT" record in the current format around a body.
Bytes record(std::string_view typeName, std::uint32_t suid, const Bytes& body) {
    const auto length = static_cast<std::uint32_t>(4 + typeName.size() + body.size());
    return Bytes().tag("OCNT").le32(0xFFFFFFFF).le32(suid).le32(length).str(typeName).add(body);
}

// TestNode version 3 up to its child record: SUIDs, the Object part's type
// name, the name, value 7, short 1, float 0, four raw bytes.
Bytes testNodeFields(std::string_view objectPartName = "TestNode") {
    return Bytes()
        .le32(3)
        .le32(2)
        .le32(2)
        .str(objectPartName)
        .str("n")
        .le32(7)
        .le16(1)
        .le32(0)
        .raw("RAW!");
}

// NamedObject "a", the record read after the failed one.
Bytes namedObjectA() {
    return record("NamedObject", 2, Bytes().le32(2).le32(2).str("NamedObject").str("a"));
}

TEST(RecoveringReadTest, FailedBodyLeavesTheStreamAtTheRecordEnd) {
    struct Case {
        const char* what;
        Bytes failing;
        // Where a plain read leaves the stream, from the start.
        std::size_t plainStop;
        const char* message;
    };
    const Bytes fields = testNodeFields();
    const std::size_t childOffset = 16 + 12 + fields.size(); // header and type name, then the fields
    const Bytes unknownChild = Bytes().tag("XXXX").le32(0).le32(0).raw("JUNK");
    const Bytes outsideChild = Bytes().tag("OCNT").le32(0xFFFFFFFF).le32(1).le32(0x7FFFFFFF);

    // A data length that ends right after the value: the reader runs on into
    // the next record and fails there, past the end it must come back to.
    const Bytes shortFields = Bytes().le32(3).le32(2).le32(2).str("TestNode").str("n").le32(7);
    const Bytes shortRecord =
        Bytes().tag("OCNT").le32(0xFFFFFFFF).le32(3).le32(12 + static_cast<std::uint32_t>(shortFields.size()))
            .str("TestNode").add(shortFields);
    // int16, float and raw take 10 bytes of the next record; the child's
    // tag is the 4 bytes after them: the end of SerialUID 2 and half of
    // data length 43.
    const std::size_t shortStop = shortRecord.size() + 10 + 4;

    const Case cases[] = {
        {"child record with an unknown tag", record("TestNode", 3, Bytes().add(fields).add(unknownChild)),
         childOffset + 4, "Unknown stream signature 'XXXX'"},
        {"child record longer than the stream", record("TestNode", 3, Bytes().add(fields).add(outsideChild)),
         childOffset + 16,
         nullptr /* the serializer's address is in the text */},
        {"Object part of another type", record("TestNode", 3, testNodeFields("Frame").add(unknownChild)),
         16 + 12 + 12 + 9, "Invalid type read (expected 'TestNode', found 'Frame'"},
        {"record of another kind", namedObjectA(), 16 + 15,
         "Invalid object type read (expected 'TestNode', found 'NamedObject')"},
        {"body running past its end", shortRecord, shortStop, "Unknown stream signature '\\x00\\x00+\\x00'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes bytes = Bytes().add(c.failing).add(namedObjectA());
        for (const bool recovering : {false, true}) {
            SCOPED_TRACE(recovering ? "recovering" : "plain");
            MemoryStream in(bytes.vec());
            auto reader = core::Serializer::withRegisteredFactories();
            try {
                if (recovering) {
                    core::readObjectRecovering(*reader, TestNode::sType, nullptr, in);
                } else {
                    core::readObject(*reader, TestNode::sType, nullptr, in);
                }
                FAIL() << "no exception";
            } catch (const ::core::Exception& e) {
                if (c.message != nullptr) {
                    EXPECT_EQ(e.getMessage(), c.message);
                }
            }
            if (!recovering) {
                EXPECT_EQ(in.tell(), static_cast<std::int64_t>(c.plainStop));
                continue;
            }
            EXPECT_EQ(in.tell(), static_cast<std::int64_t>(c.failing.size()));
            auto* next = core::readObjectAs<NamedObject>(*reader, in);
            ASSERT_NE(next, nullptr);
            EXPECT_EQ(next->getName(), "a");
            EXPECT_EQ(in.available(), 0);
        }
    }
}

TEST(RecoveringReadTest, RecordsThatReadWellAreUntouched) {
    const Bytes bytes = Bytes()
                            .add(record("TestNode", 3, testNodeFields().add(namedObjectA())))
                            .tag("OCNT").le32(0xFFFFFFFF).le32(0).le32(0);
    MemoryStream in(bytes.vec());
    auto reader = core::Serializer::withRegisteredFactories();
    auto* node = dynamic_cast<TestNode*>(core::readObjectRecovering(*reader, TestNode::sType, nullptr, in));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getName(), "n");
    EXPECT_EQ(node->mValue, 7);
    EXPECT_EQ(node->mShort, 1);
    auto* child = dynamic_cast<NamedObject*>(node->mChild.get());
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->getName(), "a");
    EXPECT_EQ(core::readObjectRecovering(*reader, core::kAnyType, nullptr, in), nullptr);
    EXPECT_EQ(in.available(), 0);
}

TEST(RecoveringReadTest, UnreadableHeaderLeavesTheStreamWhereItFailed) {
    // The data length reaches past the stream: the record has no known end.
    const Bytes bytes = Bytes().tag("OCNT").le32(0xFFFFFFFF).le32(3).le32(400).str("TestNode");
    MemoryStream in(bytes.vec());
    auto reader = core::Serializer::withRegisteredFactories();
    EXPECT_THROW(core::readObjectRecovering(*reader, TestNode::sType, nullptr, in), ::core::Exception);
    EXPECT_EQ(in.tell(), 16);
}

} // namespace
} // namespace norvo::test
