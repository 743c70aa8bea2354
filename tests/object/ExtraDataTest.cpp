// Extra data: its layouts, its reading of unknown keys and its cloning.

#include "ObjectTestSupport.h"

#include "core/Exception.h"
#include "core/Format.h"
#include "core/Layout.h"
#include "object/ExtraData.h"
#include "object/ExtraDatable.h"
#include "object/IOException.h"
#include "object/MemoryStream.h"
#include "object/Serializer.h"

#include <gtest/gtest.h>

namespace norvo::test {
namespace {

using core::ExtraData;
using core::ExtraDatable;
using core::ExtraDataEntry;
using core::NamedObject;
using core::Serializer;
using stream::MemoryStream;

// ExtraDatable::Data holding an ExtraData (id 0) with one entry "e1"
// (id 1) under the key named keyName.
Bytes dataWithOneEntry(std::string_view keyName) {
    // The length 54 counts the type name as well as the body: 18 bytes for the prefixed
    // "ExtraDataEntry", 12 for the three version numbers, 18 for the type name again and 6 for
    // "e1". Each string is four length bytes and its characters, so another entry name or class
    // needs this number worked out again.
    const Bytes entry = Bytes()
                            .tag("OCNT")
                            .le32(1)
                            .add({1, 0, 0, 0})
                            .le32(54)
                            .str("ExtraDataEntry")
                            .add({1, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0})
                            .str("ExtraDataEntry")
                            .str("e1");
    // Only the key name varies between tests. It sits outside the entry's record, so the 54 above
    // holds for any key.
    const Bytes body = Bytes().add({1, 0, 0, 0, 2, 0, 0, 0}).str("ExtraData").le32(1).str(keyName).add(entry);
    // The 13 is the prefixed "ExtraData", 4 + 9 bytes, which the record length includes. For the
    // key "NamedObject" the body is 8 + 13 + 4 + 15 + 70 = 110 bytes, so the length written is
    // 123.
    return Bytes()
        .add({1, 0, 0, 0}) // ExtraDatable::Data SUID
        .tag("OCNT")
        .le32(0)
        .add({1, 0, 0, 0})
        .le32(static_cast<std::uint32_t>(13 + body.size()))
        .str("ExtraData")
        .add(body);
}

// Without a container the owner writes its version and a null record: id 0xFFFFFFFF, then eight
// zero bytes. Serializing must not create the container as getExtraData does, which the peek
// afterwards checks.
TEST(ExtraDataTest, NeverRequestedExtraDataIsANullRecord) {
    ExtraDatable owner;
    Serializer writer;
    MemoryStream out;
    owner.getExtraDatableData().serialize(out, writer);
    const std::vector<std::uint8_t> expected = {1, 0, 0, 0, 'O', 'C', 'N', 'T', 0xFF, 0xFF, 0xFF, 0xFF,
                                                0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(bytesOf(out), expected);
    EXPECT_EQ(owner.peekExtraData(), nullptr);

    ExtraDatable reader;
    reader.getExtraData(); // something to be replaced
    MemoryStream in(expected.data(), expected.size());
    auto serializer = Serializer::withRegisteredFactories();
    // A null record clears the container the reader already had; keeping it would mix old entries
    // into the state just read.
    reader.getExtraDatableData().deserialize(in, *serializer);
    EXPECT_EQ(reader.peekExtraData(), nullptr);
}

// Writer and reader are both held against the same hand-built bytes, so a mistake made alike in
// the two cannot cancel out.
TEST(ExtraDataTest, EntriesAreWrittenAndReadUnderTheirKeyName) {
    const Bytes expected = dataWithOneEntry("NamedObject");
    ExtraDatable owner;
    owner.getExtraData().addEntry(&NamedObject::sType, new ExtraDataEntry("e1"));
    Serializer writer;
    MemoryStream out;
    owner.getExtraDatableData().serialize(out, writer);
    EXPECT_EQ(bytesOf(out), expected.vec());

    ExtraDatable reader;
    MemoryStream in(expected.vec());
    // Reading creates objects from the type names in the stream and so needs the registered
    // factories; the plain Serializer above is enough for writing.
    auto serializer = Serializer::withRegisteredFactories();
    reader.getExtraDatableData().deserialize(in, *serializer);
    ASSERT_NE(reader.peekExtraData(), nullptr);
    EXPECT_EQ(reader.peekExtraData()->size(), 1u);
    ExtraDataEntry* entry = reader.peekExtraData()->findEntry(&NamedObject::sType, "e1");
    ASSERT_NE(entry, nullptr);
    // The container has id 0 and its entry id 1, so a later reference to 1 in the same stream
    // resolves to this very object.
    EXPECT_EQ(serializer->getReadObject(1), entry);
    EXPECT_EQ(in.available(), 0);
}

// A key that names no type must not cost the entry: it is filed under the null key, and the record
// is still consumed to its end.
TEST(ExtraDataTest, UnknownKeyNameKeepsTheEntryUnderNoKey) {
    // A name with a NUL is unknown too, even when the bytes before it name a type.
    for (std::string_view keyName : {std::string_view("NoSuchType"), std::string_view("NamedObject\0x", 13)}) {
        // The sizes, 10 and 13, tell the cases apart. The second view needs its explicit 13,
        // eleven letters plus a NUL and an x, because a view made from the literal alone would
        // stop at the NUL and name a real type.
        SCOPED_TRACE(keyName.size());
        const Bytes bytes = dataWithOneEntry(keyName);
        ExtraDatable reader;
        MemoryStream in(bytes.vec());
        auto serializer = Serializer::withRegisteredFactories();
        reader.getExtraDatableData().deserialize(in, *serializer);
        ASSERT_NE(reader.peekExtraData(), nullptr);
        EXPECT_EQ(reader.peekExtraData()->size(), 1u);
        EXPECT_NE(reader.peekExtraData()->findEntry(nullptr, "e1"), nullptr);
        EXPECT_EQ(in.available(), 0);
    }
}

TEST(ExtraDataTest, LegacyLayoutLeavesTheContainerEmpty) {
    // Format 1.0.0.0: an ExtraData record read by its legacy reader.
    const Bytes bytes = Bytes().tag("OCNT").le32(0xFFFFFFFF).le32(13 + 4).str("ExtraData").le32(0);
    // This format's record header has no version number between id and length. The length 17 is 13
    // for the type name plus 4 for the zero word after it.
    MemoryStream in(bytes.vec());
    auto serializer = Serializer::withRegisteredFactories(core::kFormatVersion1000);
    LogCapture log;
    ExtraData* data = nullptr;
    ASSERT_NO_THROW(data = core::readObjectAs<ExtraData>(*serializer, in));
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->empty());
    ASSERT_FALSE(log.messages().empty());
    EXPECT_EQ(log.messages().front(), "Deserializing ExtraData with legacy version, but ExtraData has no legacy version!");
    EXPECT_EQ(log.levels().front(), logging::LEVEL_FATAL);
    EXPECT_EQ(in.available(), 0);
}

TEST(ExtraDataTest, DataHasNoLegacyLayout) {
    ExtraDatable::Data data;
    MemoryStream in;
    Serializer serializer;
    try {
        // Nothing was put in the stream, and the exact message shows that the refusal comes from
        // the method itself and not from a failed read.
        data.deserializeLegacy(in, serializer);
        FAIL() << "no exception";
    } catch (const ::core::Exception& e) {
        EXPECT_EQ(e.getMessage(), "Deserialize legacy from a non legacy object (Extra datable)");
    }
}

TEST(ExtraDataTest, ImpossibleEntryCountsFailBeforeReadingEntries) {
    // Read as signed, the first count is -1 and the second the largest positive value. The tight
    // case is 2: after the count come 16 bytes, a 4-byte empty key and a 12-byte reference, so a
    // second entry cannot fit.
    for (std::uint32_t count : {0xFFFFFFFFu, 0x7FFFFFFFu, 2u}) {
        SCOPED_TRACE(count);
        // Room for one entry at most.
        const Bytes body = Bytes().add({1, 0, 0, 0, 2, 0, 0, 0}).str("ExtraData").le32(count).str("").tag("OREF").le32(0).le32(0);
        MemoryStream in(body.vec());
        ::core::SmartPtr<ExtraData> data(new ExtraData());
        auto serializer = Serializer::withRegisteredFactories();
        try {
            // The container's body is read directly, without a record header, so the bytes start
            // at the version numbers.
            data->deserialize(in, *serializer);
            FAIL() << "no exception";
        } catch (const stream::IOException& e) {
            // The label names the entry count. Had the first entry been tried, its reference to an
            // id never read would have been the failure instead.
            EXPECT_EQ(e.getMessage(), ::core::format("Error deserializing object [ExtraData@%8X]: "
                                                     "ExtraData::mEntries::size",
                                                     core::streamAddress(data.get())));
        }
        EXPECT_TRUE(data->empty());
    }
}

// Five entries go in and four come out: "a" and "b" share a key but not a name, the two under
// TestNode collapse into one, and the null key counts as a key of its own.
TEST(ExtraDataTest, CloningKeepsOneEntryPerKeyAndName) {
    ::core::SmartPtr<ExtraData> source(new ExtraData());
    source->addEntry(&NamedObject::sType, new TestEntry("a"));
    source->addEntry(&NamedObject::sType, new TestEntry("b"));
    source->addEntry(&TestNode::sType, new TestEntry("same"));
    source->addEntry(&TestNode::sType, new TestEntry("same"));
    source->addEntry(nullptr, new TestEntry("same"));

    core::CloningOptions options;
    ::core::SmartPtr<core::Object> copy(source->clone(options));
    auto* cloned = dynamic_cast<ExtraData*>(copy.get());
    ASSERT_NE(cloned, nullptr);
    EXPECT_EQ(cloned->countEntries(&NamedObject::sType), 2u);
    EXPECT_EQ(cloned->countEntries(&TestNode::sType), 1u);
    EXPECT_EQ(cloned->countEntries(nullptr), 1u);
    EXPECT_NE(cloned->findEntry(&NamedObject::sType, "a"), source->findEntry(&NamedObject::sType, "a"));
    EXPECT_EQ(options.getClone(*source), cloned);
    // Entries are clones, each recorded in the clone map.
    EXPECT_EQ(options.getClone(*source->findEntry(&NamedObject::sType, "b")),
              cloned->findEntry(&NamedObject::sType, "b"));
}

TEST(ExtraDataTest, CopiesOfAnOwnerGetAClonedContainerOnlyWhenThereIsOne) {
    ExtraDatable source;
    ExtraDatable copy;
    core::CloningOptions options;
    // With no container in the source, the copy must not gain an empty one.
    source.copyExtraDataTo(copy, options);
    EXPECT_EQ(copy.peekExtraData(), nullptr);

    source.getExtraData().addEntry(&NamedObject::sType, new TestEntry("a"));
    source.copyExtraDataTo(copy, options);
    ASSERT_NE(copy.peekExtraData(), nullptr);
    EXPECT_NE(copy.peekExtraData(), source.peekExtraData());
    EXPECT_NE(copy.peekExtraData()->findEntry(&NamedObject::sType, "a"), nullptr);
}

TEST(ExtraDataTest, EntriesThatCannotBeClonedStopTheClone) {
    ::core::SmartPtr<ExtraData> source(new ExtraData());
    source->addEntry(&NamedObject::sType, new ExtraDataEntry("plain"));
    core::CloningOptions options;
    try {
        source->clone(options);
        FAIL() << "no exception";
    } catch (const ::core::Exception& e) {
        // The message names the entry's class and not the container's: the exception starts in the
        // entry and passes through the container's clone unchanged.
        EXPECT_EQ(e.getMessage(), "Unsupported cloning operation for ExtraDataEntry instance ");
    }
}

} // namespace
} // namespace norvo::test
