// Object and back-reference records against hand-written bytes.

#include "ObjectTestSupport.h"

#include "core/Exception.h"
#include "core/Format.h"
#include "object/ExtraData.h"
#include "object/IOException.h"
#include "object/MemoryStream.h"
#include "object/NamedObject.h"
#include "object/Serializer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

namespace norvo::test {
namespace {

using core::FormatVersion;
using core::NamedObject;
using core::Serializer;
using stream::MemoryStream;

// NamedObject "a", shared with id 0, in the current format.
const std::vector<std::uint8_t> kSharedNamedObject = {
    'O', 'C', 'N', 'T',                                   // tag
    0x00, 0x00, 0x00, 0x00,                               // ObjectID 0
    0x02, 0x00, 0x00, 0x00,                               // SerialUID 2
    0x2B, 0x00, 0x00, 0x00,                               // data length 43
    0x0B, 0x00, 0x00, 0x00,                               // type name length 11
    'N', 'a', 'm', 'e', 'd', 'O', 'b', 'j', 'e', 'c', 't', //
    0x02, 0x00, 0x00, 0x00,                               // NamedObject SUID
    0x02, 0x00, 0x00, 0x00,                               // Object SUID
    0x0B, 0x00, 0x00, 0x00,                               // Object part: type name
    'N', 'a', 'm', 'e', 'd', 'O', 'b', 'j', 'e', 'c', 't', //
    0x01, 0x00, 0x00, 0x00, 'a',                          // name
};
// A reference is twelve bytes: tag, id, and a data length of zero, because nothing follows it. It
// has no SerialUID field, unlike a record in the current format.
const std::vector<std::uint8_t> kReferenceToId0 = {'O', 'R', 'E', 'F', 0, 0, 0, 0, 0, 0, 0, 0};

// Takes the first vector by value, so the shared constants passed in stay unchanged and can be
// reused by other tests.
std::vector<std::uint8_t> concat(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

::core::SmartPtr<Serializer> readerFor(FormatVersion version = core::kCurrentFormatVersion) {
    // Reading creates objects by type name, which needs factories. A plain Serializer has none and
    // can only write or fill an instance the caller supplies.
    return Serializer::withRegisteredFactories(version);
}

// The second write of the same pointer finds the id given by the first one and emits only a
// reference to it.
TEST(ObjectRecordTest, SharedObjectWrittenTwiceBecomesOneRecordAndAReference) {
    ::core::SmartPtr<NamedObject> object(new NamedObject("a"));
    Serializer serializer;
    MemoryStream stream;
    core::writeObject(serializer, object.get(), stream, true);
    core::writeObject(serializer, object.get(), stream, true);

    EXPECT_EQ(bytesOf(stream), concat(kSharedNamedObject, kReferenceToId0));
    // References count as records but use up no id: two records were written, while id 0 is the
    // only one taken.
    EXPECT_EQ(serializer.getRecordCount(), 2);
    EXPECT_EQ(serializer.getNextId(), 1);
}

TEST(ObjectRecordTest, SharedObjectAndItsReferenceReadAsOneInstance) {
    const auto bytes = concat(kSharedNamedObject, kReferenceToId0);
    MemoryStream stream(bytes.data(), bytes.size());
    auto serializer = readerFor();

    auto* first = core::readObjectAs<NamedObject>(*serializer, stream);
    // The reference is read with no expected type and no target, so the instance can only come
    // from the id lookup.
    auto* second = core::readObject(*serializer, core::kAnyType, nullptr, stream);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getName(), "a");
    EXPECT_EQ(second, first);
    EXPECT_EQ(stream.available(), 0);
    EXPECT_EQ(serializer->getRecordCount(), 2);
    // What was read counts as written: writing it again refers back.
    MemoryStream out;
    // Reading entered the instance under id 0, so even the first write through this serializer is
    // a reference and not a full record.
    core::writeObject(*serializer, first, out, true);
    EXPECT_EQ(bytesOf(out), kReferenceToId0);
}

TEST(ObjectRecordTest, UnsharedObjectWrittenTwiceIsTwoFullRecords) {
    ::core::SmartPtr<NamedObject> object(new NamedObject("a"));
    Serializer serializer;
    MemoryStream stream;
    core::writeObject(serializer, object.get(), stream, false);
    core::writeObject(serializer, object.get(), stream, false);

    auto unshared = kSharedNamedObject;
    // The id occupies bytes 4 to 7, right after the tag. Filling them with 0xFF gives -1, the mark
    // of an unshared object; the rest of the record is the same as for a shared one.
    std::memset(unshared.data() + 4, 0xFF, 4); // ObjectID -1
    EXPECT_EQ(bytesOf(stream), concat(unshared, unshared));
    // Unshared writes leave the id counter where it was, so the next shared object would still get
    // id 0.
    EXPECT_EQ(serializer.getNextId(), 0);

    MemoryStream in(bytesOf(stream));
    auto reader = readerFor();
    auto* first = core::readObject(*reader, core::kAnyType, nullptr, in);
    auto* second = core::readObject(*reader, core::kAnyType, nullptr, in);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Both records carry id -1, which must not act as a key: if it did, the second object could be
    // mistaken for the first.
    EXPECT_NE(first, second);
}

TEST(ObjectRecordTest, NullObjectInEveryFormatVersion) {
    struct Case {
        FormatVersion version;
        std::vector<std::uint8_t> bytes;
    };
    // A null object is a record with id -1 and data length 0, and it ends there with no type name.
    // Format 1000 has no SerialUID in its header, so its null takes 12 bytes where the later two
    // take 16.
    const Case cases[] = {
        {core::kFormatVersion1000, {'O', 'C', 'N', 'T', 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}},
        {core::kFormatVersion1001, {'O', 'C', 'N', 'T', 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}},
        {core::kFormatVersion1002, {'O', 'C', 'N', 'T', 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    // Only the current format is written (the older ones are read only).
    Serializer writer;
    MemoryStream out;
    core::writeObject(writer, nullptr, out, true);
    // Index 2 is the entry for the current format, so the order of the table matters here.
    EXPECT_EQ(bytesOf(out), cases[2].bytes);
    EXPECT_EQ(writer.getRecordCount(), 1);
    // Null is written with sharing requested and still takes no id; it only raises the record
    // count.
    EXPECT_EQ(writer.getNextId(), 0);

    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.version.mBytes[3]));
        // Followed by one more byte that must stay unread.
        auto bytes = c.bytes;
        // The extra byte makes a wrong header size visible. Reading a SerialUID from the 12-byte
        // form would run past this byte, and leaving it out of the 16-byte forms would leave five
        // bytes unread instead of one.
        bytes.push_back(0x7E);
        MemoryStream in(bytes.data(), bytes.size());
        auto reader = readerFor(c.version);
        EXPECT_EQ(core::readObject(*reader, core::kAnyType, nullptr, in), nullptr);
        EXPECT_EQ(in.available(), 1);
        EXPECT_EQ(reader->getRecordCount(), 1);
    }
}

TEST(ObjectRecordTest, ReadOnlyFormatVersionsRefuseToWrite) {
    struct Case {
        FormatVersion version;
        const char* message;
    };
    const Case cases[] = {
        {core::kFormatVersion1000, "Object stream format version 1.0.0.0 can only be read. Object stream write aborted"},
        {core::kFormatVersion1001, "Object stream format version 1.0.0.1 can only be read. Object stream write aborted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        ::core::SmartPtr<NamedObject> object(new NamedObject("a"));
        Serializer writer(c.version);
        MemoryStream out;
        // Null is tried as well as a real object, since the version must be refused before null
        // gets its own short record. The casts give both list elements one type, which deducing
        // the initializer list requires.
        for (const core::Serializable* written : {static_cast<const core::Serializable*>(object.get()),
                                                  static_cast<const core::Serializable*>(nullptr)}) {
            try {
                core::writeObject(writer, written, out, true);
                FAIL() << "no exception";
            } catch (const stream::IOException& e) {
                EXPECT_EQ(e.getMessage(), c.message);
            }
        }
        // The refusal has to come before the first byte and before any counter moves, so a failed
        // write leaves no trace in the stream or the serializer.
        EXPECT_EQ(out.size(), 0u);
        EXPECT_EQ(writer.getRecordCount(), 0);
        EXPECT_EQ(writer.getNextId(), 0);
    }
}

// A NamedObject record (format 1.0.0.2) with the given id and name.
Bytes namedRecord(std::uint32_t id, std::string_view name) {
    // The constant 42 is the data length without the characters of the name: 15 for the type name
    // with its length, 8 for two SUIDs, 15 for the type name of the Object part, and 4 for the
    // length of the name. With "a" that makes 43, as in kSharedNamedObject.
    return Bytes()
        .tag("OCNT")
        .le32(id)
        .add({2, 0, 0, 0})
        .le32(static_cast<std::uint32_t>(42 + name.size()))
        .str("NamedObject")
        .add({2, 0, 0, 0, 2, 0, 0, 0})
        .str("NamedObject")
        .str(name);
}

// A serializer that has read a stream may append to it, so its counter must move past every id it
// read. Otherwise a new object would share an id with an old one and later references would be
// ambiguous.
TEST(ObjectRecordTest, IdsAfterAReadAreNeverReused) {
    struct Case {
        std::uint32_t readId;
        std::uint32_t newId;
    };
    // Ids are compared unsigned, so the next one after 0x7FFFFFFF is 0x80000000.
    const Case cases[] = {{0, 1}, {0x7FFFFFF0, 0x7FFFFFF1}, {0x7FFFFFFF, 0x80000000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.readId);
        MemoryStream stream(namedRecord(c.readId, "a").vec());
        auto serializer = readerFor();
        auto* a = core::readObjectAs<NamedObject>(*serializer, stream);
        ASSERT_NE(a, nullptr);
        // getNextId returns a signed value, so 0x80000000 shows up as a negative number. The cast
        // compares the same bit pattern.
        EXPECT_EQ(serializer->getNextId(), static_cast<std::int32_t>(c.newId));

        // Appended: a new shared object, a reference to it, one to what was read.
        ::core::SmartPtr<NamedObject> b(new NamedObject("b"));
        core::writeObject(*serializer, b.get(), stream, true);
        core::writeObject(*serializer, b.get(), stream, true);
        core::writeObject(*serializer, a, stream, true);
        // For readId 0 this is record 0, record 1, a reference to 1 and a reference to 0. The
        // object that was read keeps its old id when it is written again.
        const Bytes expected = Bytes()
                                   .add(namedRecord(c.readId, "a"))
                                   .add(namedRecord(c.newId, "b"))
                                   .tag("OREF").le32(c.newId).le32(0)
                                   .tag("OREF").le32(c.readId).le32(0);
        EXPECT_EQ(bytesOf(stream), expected.vec());

        // A fresh reader checks the combined stream, so the result does not depend on what the
        // appending serializer remembers.
        MemoryStream in(expected.vec());
        auto reader = readerFor();
        auto* readA = core::readObjectAs<NamedObject>(*reader, in);
        auto* readB = core::readObjectAs<NamedObject>(*reader, in);
        ASSERT_NE(readA, nullptr);
        ASSERT_NE(readB, nullptr);
        EXPECT_EQ(readA->getName(), "a");
        EXPECT_EQ(readB->getName(), "b");
        // The references come in the order they were written, first b and then a.
        EXPECT_EQ(core::readObject(*reader, core::kAnyType, nullptr, in), readB);
        EXPECT_EQ(core::readObject(*reader, core::kAnyType, nullptr, in), readA);
        EXPECT_EQ(in.available(), 0);
    }
}

TEST(ObjectRecordTest, IdsRunOutRatherThanWrapToUnshared) {
    // 0xFFFFFFFE read: the only id above it is -1, which means unshared.
    MemoryStream stream(namedRecord(0xFFFFFFFE, "a").vec());
    auto serializer = readerFor();
    auto* a = core::readObjectAs<NamedObject>(*serializer, stream);
    ASSERT_NE(a, nullptr);
    // Adding one to 0xFFFFFFFE gives 0xFFFFFFFF, which is -1 when read as signed. The counter
    // stops being usable at this value.
    EXPECT_EQ(serializer->getNextId(), -1);

    ::core::SmartPtr<NamedObject> b(new NamedObject("b"));
    try {
        // Writing b with this id would mark it as unshared, and later references to it could not
        // be resolved. The write therefore fails, with the same label as a failure to write the id
        // field.
        core::writeObject(*serializer, b.get(), stream, true);
        FAIL() << "no exception";
    } catch (const stream::IOException& e) {
        EXPECT_EQ(e.getMessage(), ::core::format("Error serializing object [Serializer@%8X]: ObjectID",
                                                 core::streamAddress(serializer.get())));
    }
    // Nothing was written; unshared writes and references still work.
    core::writeObject(*serializer, b.get(), stream, false);
    // A reference needs no new id, so an object that already has one can still be written as
    // shared after the ids have run out.
    core::writeObject(*serializer, a, stream, true);
    // The record for b follows directly after the one for a, which shows that the refused write
    // left no partial header between them.
    const Bytes expected = Bytes()
                               .add(namedRecord(0xFFFFFFFE, "a"))
                               .add(namedRecord(0xFFFFFFFF, "b"))
                               .tag("OREF").le32(0xFFFFFFFE).le32(0);
    EXPECT_EQ(bytesOf(stream), expected.vec());
}

// Whatever ids a stream uses (from 0 as a writer hands them out, from an
// offset, descending, one far ahead of the others, far apart, repeated),
// every back-reference finds the object first read under its id, and an id
// never read stays unresolved.
TEST(ObjectRecordTest, BackReferencesFindTheFirstObjectReadUnderTheirId) {
    // The unread id lies outside the ids of its case, mostly right next to them, such as 3000
    // after 0 to 2999 or 999 before 1000. A lookup that is off by one at the edge would find an
    // object there.
    struct Case {
        const char* what;
        std::vector<std::uint32_t> ids;
        std::uint32_t unread;
    };
    std::vector<std::uint32_t> dense(3000);
    std::vector<std::uint32_t> offset(2000);
    std::vector<std::uint32_t> descending(1000);
    for (std::uint32_t i = 0; i < dense.size(); ++i) {
        dense[i] = i;
    }
    for (std::uint32_t i = 0; i < offset.size(); ++i) {
        offset[i] = 1000 + i;
    }
    for (std::uint32_t i = 0; i < descending.size(); ++i) {
        descending[i] = 999 - i;
    }
    // 600 first, beyond the ids the array takes at that point; then 0..699
    // without it, so the array grows over it.
    std::vector<std::uint32_t> ahead{600};
    for (std::uint32_t i = 0; i < 700; ++i) {
        // Id 600 already stands at the front. Leaving it out here keeps the ids in this case
        // unique, so 701 never arises and the list has 700 entries.
        if (i != 600) {
            ahead.push_back(i);
        }
    }
    // The far apart ids lie on both sides of 0x7FFFFFFF, so large ids must neither be dropped as
    // negative nor used as plain array indexes. In the repeated case, ids 5 and 400 must keep
    // meaning "n0" and "n1", although "n2" and "n3" come later under the same ids.
    const Case cases[] = {
        {"from 0", dense, 3000},
        {"from 1000", offset, 999},
        {"descending", descending, 1000},
        {"one ahead", ahead, 700},
        {"far apart", {0x7FFFFFFF, 0xFFFFFFFE, 3, 0x80000000, 300, 0}, 4},
        {"repeated", {5, 400, 5, 400, 6}, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The stream holds all records first, then one reference for each of them, and last the
        // reference to the unread id.
        Bytes bytes;
        for (std::size_t k = 0; k < c.ids.size(); ++k) {
            bytes.add(namedRecord(c.ids[k], "n" + std::to_string(k)));
        }
        // References go through the ids backwards, so a lookup that only works in the order of
        // reading would fail.
        for (auto id = c.ids.rbegin(); id != c.ids.rend(); ++id) {
            bytes.tag("OREF").le32(*id).le32(0);
        }
        bytes.tag("OREF").le32(c.unread).le32(0);

        MemoryStream in(bytes.vec());
        auto reader = readerFor();
        std::map<std::uint32_t, core::Serializable*> first;
        for (std::size_t k = 0; k < c.ids.size(); ++k) {
            auto* object = core::readObjectAs<NamedObject>(*reader, in);
            ASSERT_NE(object, nullptr);
            // Each record yields an object with its own name, even when its id was used before. A
            // repeated id affects what references find, not what the record itself returns.
            ASSERT_EQ(object->getName(), "n" + std::to_string(k));
            // emplace keeps the entry already there when the key exists, so the map follows the
            // rule under test: the first object under an id wins.
            first.emplace(c.ids[k], object);
        }
        for (auto id = c.ids.rbegin(); id != c.ids.rend(); ++id) {
            ASSERT_EQ(core::readObject(*reader, core::kAnyType, nullptr, in), first.at(*id)) << *id;
            // The direct lookup must agree with the one made through the stream. Ids are unsigned
            // in the table and signed in this call, hence the cast.
            ASSERT_EQ(reader->getReadObject(static_cast<std::int32_t>(*id)), first.at(*id)) << *id;
        }
        // The capture starts only after the resolvable references, so the single message counted
        // below belongs to the unread id.
        LogCapture log;
        EXPECT_EQ(core::readObject(*reader, core::kAnyType, nullptr, in), nullptr);
        EXPECT_EQ(log.messages().size(), 1u);
        EXPECT_TRUE(log.contains(::core::format("Unresolved object reference (#%8X)", c.unread)));
        EXPECT_EQ(reader->getReadObject(static_cast<std::int32_t>(c.unread)), nullptr);
        EXPECT_EQ(in.available(), 0);
    }
}

TEST(ObjectRecordTest, AReferenceBeforeItsRecordIsUnresolvedAndAfterItFindsIt) {
    // The same reference stands before and after its record. The first lookup fails, and that
    // failure must not be remembered for id 7.
    const Bytes bytes = Bytes().tag("OREF").le32(7).le32(0).add(namedRecord(7, "seven")).tag("OREF").le32(7).le32(0);
    MemoryStream in(bytes.vec());
    auto reader = readerFor();
    LogCapture log;
    EXPECT_EQ(core::readObject(*reader, core::kAnyType, nullptr, in), nullptr);
    // The id is printed in hexadecimal, padded with blanks to eight places, which is why seven
    // blanks stand before the 7.
    EXPECT_TRUE(log.contains("Unresolved object reference (#       7)"));
    auto* seven = core::readObjectAs<NamedObject>(*reader, in);
    ASSERT_NE(seven, nullptr);
    EXPECT_EQ(core::readObject(*reader, core::kAnyType, nullptr, in), seven);
    // Still one message: the second reference resolved without a warning.
    EXPECT_EQ(log.messages().size(), 1u);
}

TEST(ObjectRecordTest, AnInstanceReadUnderTwoIdsIsWrittenBackUnderTheLower) {
    struct Case {
        std::uint32_t firstId;
        std::uint32_t secondId;
        std::uint32_t kept;
    };
    // Lower means lower as an unsigned number. In the third case 0x90000000 would be negative if
    // signed and would win over 5, yet 5 must be kept. The first two cases show that the order of
    // reading does not matter.
    const Case cases[] = {{9, 4, 4}, {4, 9, 4}, {0x90000000, 5, 5}, {0x90000001, 0x90000000, 0x90000000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firstId);
        const Bytes bytes = Bytes().add(namedRecord(c.firstId, "a")).add(namedRecord(c.secondId, "b"));
        MemoryStream in(bytes.vec());
        // No factories are needed, because both reads fill the supplied target. That is also how
        // one instance ends up under two ids.
        Serializer reader;
        ::core::SmartPtr<NamedObject> target(new NamedObject("old"));
        ASSERT_EQ(core::readObject(reader, NamedObject::sType, target.get(), in), target.get());
        ASSERT_EQ(core::readObject(reader, NamedObject::sType, target.get(), in), target.get());
        // The lookup from object to id holds one id per instance, and this is the one a later
        // write refers to.
        EXPECT_EQ(reader.getObjectId(target.get()), static_cast<std::int32_t>(c.kept));
        MemoryStream out;
        core::writeObject(reader, target.get(), out, true);
        EXPECT_EQ(bytesOf(out), Bytes().tag("OREF").le32(c.kept).le32(0).vec());
    }
}

// The reader's version decides how header and body are laid out, as the stream here carries no
// version of its own. The three cases hold the same object in different bytes.
TEST(ObjectRecordTest, EachFormatVersionReadsItsOwnLayout) {
    struct Case {
        FormatVersion version;
        Bytes bytes;
        int readVersion;
    };
    // TestNode "n" with value 7 (0x07) and no child, in each layout.
    const Bytes legacyBody = Bytes().str("TestNode").str("n").le32(7);
    // The body has the SUIDs of NamedObject and Object, the type name, the name, the value and a
    // null child record: 4 + 4 + 12 + 5 + 4 + 16 = 45 bytes. The legacy body has no SUIDs and no
    // child: 12 + 5 + 4 = 21. The 12 added in the data lengths below is the type name in front of
    // the body.
    const Bytes v2Body = Bytes().le32(2).le32(2).str("TestNode").str("n").le32(7).tag("OCNT").le32(0xFFFFFFFF).le32(0).le32(0);
    const Case cases[] = {
        // No SerialUID in the header; the legacy layout.
        {core::kFormatVersion1000,
         Bytes().tag("OCNT").le32(0xFFFFFFFF).le32(12 + 21).str("TestNode").add(legacyBody), 1},
        // The header's SerialUID 2 selects version 2, whose own SUID is not
        // repeated in the body.
        {core::kFormatVersion1001,
         Bytes().tag("OCNT").le32(0xFFFFFFFF).add({2, 0, 0, 0}).le32(12 + 45).str("TestNode").add(v2Body), 2},
        // Every body opens with its SUID; the header's is not used.
        {core::kFormatVersion1002,
         Bytes().tag("OCNT").le32(0xFFFFFFFF).add({3, 0, 0, 0}).le32(12 + 49).str("TestNode").add({2, 0, 0, 0}).add(v2Body),
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.readVersion);
        MemoryStream in(c.bytes.vec());
        auto reader = readerFor(c.version);
        LogCapture log;
        auto* node = core::readObjectAs<TestNode>(*reader, in);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->getName(), "n");
        EXPECT_EQ(node->mValue, 7);
        // In the last case the header says 3 and the body says 2, so a result of 2 shows that the
        // body's SUID was the one used.
        EXPECT_EQ(node->mReadVersion, c.readVersion);
        EXPECT_EQ(in.available(), 0);
        // An empty log means the body ended exactly at its data length, without a position
        // adjustment. The streamed text is evaluated only when the check fails, so front() is not
        // called on an empty list.
        EXPECT_TRUE(log.messages().empty()) << log.messages().front();
    }
}

// TestNode "r" (id 0) with a shared NamedObject child "c" (id 1): which
// fields a swapped stream reverses.
Bytes swapFixture(bool swapped) {
    // Writes an integer in the byte order of the stream and returns the buffer, so that raw text
    // can be chained after its length.
    auto i32 = [swapped](Bytes& b, std::uint32_t v) -> Bytes& { return swapped ? b.be32(v) : b.le32(v); };
    Bytes child;
    child.tag("OCNT");
    i32(child, 1);                   // ObjectID: reversed
    child.add({2, 0, 0, 0});         // SerialUID: never
    i32(child, 43);                  // data length: reversed
    i32(child, 11).raw("NamedObject"); // type name length: reversed
    child.add({2, 0, 0, 0}).add({2, 0, 0, 0});
    i32(child, 11).raw("NamedObject");
    i32(child, 1).raw("c");

    Bytes root;
    root.tag("OCNT");
    i32(root, 0);
    root.add({3, 0, 0, 0});
    // The length spans everything after this field, the nested child included: 12 type name, 12
    // for three SUIDs, 12 type name, 5 name, 4 + 2 + 4 + 4 for the fields, and 59 for the child
    // record, 114 in all.
    i32(root, 114);
    i32(root, 8).raw("TestNode");
    root.add({3, 0, 0, 0}).add({2, 0, 0, 0}).add({2, 0, 0, 0});
    i32(root, 8).raw("TestNode");
    i32(root, 1).raw("r");
    // All four bytes differ, so either order can be told from the other: 04 03 02 01 unswapped and
    // 01 02 03 04 swapped.
    i32(root, 0x01020304);                          // int32 field: reversed
    if (swapped) {                                  // int16 field: reversed
        root.be16(0x0506);
    } else {
        root.le16(0x0506);
    }
    root.add({0x00, 0x00, 0x80, 0x3F});             // float 1.0: never
    root.raw("ABCD");                               // raw bytes: never
    // A child is a complete record inside the data of its parent. The parent takes its id before
    // its fields are written, so the root has 0 and the child 1.
    root.add(child);
    return root;
}

TEST(ObjectRecordTest, SwappedStreamsReverseIntegersOnly) {
    // Writing and reading are both checked against the same hand-built bytes. A plain round trip
    // would miss an error made the same way in both directions.
    for (bool swapped : {false, true}) {
        SCOPED_TRACE(swapped);
        const Bytes expected = swapFixture(swapped);

        ::core::SmartPtr<TestNode> root(new TestNode("r"));
        root->mValue = 0x01020304;
        root->mShort = 0x0506;
        root->mFloat = 1.0f;
        std::memcpy(root->mRaw, "ABCD", 4);
        root->mChild = new NamedObject("c");
        Serializer writer;
        MemoryStream out;
        // Swapping is a setting of the stream, not of the serializer, and it is set before the
        // first byte because the header fields follow it too.
        out.mSwapBytes = swapped;
        core::writeObject(writer, root.get(), out, true);
        EXPECT_EQ(bytesOf(out), expected.vec());

        MemoryStream in(expected.vec());
        in.mSwapBytes = swapped;
        auto reader = readerFor();
        auto* node = core::readObjectAs<TestNode>(*reader, in);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->mValue, 0x01020304);
        EXPECT_EQ(node->mShort, 0x0506);
        EXPECT_EQ(node->mFloat, 1.0f);
        // The length is given because the raw bytes have no terminating NUL that could be relied
        // on.
        EXPECT_EQ(std::string(node->mRaw, 4), "ABCD");
        auto* child = dynamic_cast<NamedObject*>(node->mChild.get());
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->getName(), "c");
        // Nested records enter the same id table as top-level ones, so the child can be found
        // directly under id 1.
        EXPECT_EQ(reader->getReadObject(1), child);
        EXPECT_EQ(in.available(), 0);
    }
}

// An Object whose type is given at construction, for names of any length.
class NamedTypeObject : public core::Object {
public:
    // Only a reference to the type is kept, so the type must outlive the object. The test below
    // uses static types for that reason.
    explicit NamedTypeObject(const ::core::Type& type) : mType(type) {}
    const ::core::Type& getType() const override { return mType; }

private:
    const ::core::Type& mType;
};

TEST(ObjectRecordTest, TypeNamesUpTo255CharactersAreAccepted) {
    // The strings are declared before the types built from their c_str() pointers. They are
    // therefore constructed first and destroyed last, and the pointers stay valid for as long as
    // the types exist.
    static const std::string name255(255, 'x');
    static const std::string name256(256, 'y');
    static const ::core::Type type255(name255.c_str());
    static const ::core::Type type256(name256.c_str());

    // 255: written and read back.
    {
        ::core::SmartPtr<NamedTypeObject> object(new NamedTypeObject(type255));
        Serializer writer;
        MemoryStream out;
        core::writeObject(writer, object.get(), out, false);
        // The data length is 522: 4 + 255 for the type name, 4 for the SUID of the Object part,
        // and 4 + 255 for the type name in that part. The class adds no fields, so nothing
        // follows.
        const Bytes expected = Bytes()
                                   .tag("OCNT")
                                   .le32(0xFFFFFFFF)
                                   .add({2, 0, 0, 0})
                                   .le32(259 + 4 + 259)
                                   .str(name255)
                                   .add({2, 0, 0, 0})
                                   .str(name255);
        EXPECT_EQ(bytesOf(out), expected.vec());

        Serializer reader;
        // The type is a static local, so the lambda can use it without a capture.
        reader.addFactory(type255, [] { return new NamedTypeObject(type255); });
        MemoryStream in(expected.vec());
        auto* read = core::readObject(reader, core::kAnyType, nullptr, in);
        ASSERT_NE(read, nullptr);
        // Compares addresses: the object must report the registered type itself, not merely one
        // with the same name.
        EXPECT_EQ(&read->getType(), &type255);
    }
    // 256: refused on writing and on reading.
    {
        ::core::SmartPtr<NamedTypeObject> object(new NamedTypeObject(type256));
        Serializer writer;
        MemoryStream out;
        try {
            core::writeObject(writer, object.get(), out, false);
            FAIL() << "no exception";
        } catch (const ::core::IllegalArgumentException& e) {
            EXPECT_EQ(e.getMessage(),
                      "Type name too long ('" + name256 + "', 256>255 characters). Object stream read aborted");
        }

        // The record ends right after its type name, with a data length of 4 + 256 = 260, so the
        // refusal cannot depend on any body. No factory is registered for this name either, yet
        // the length is what gets reported.
        const Bytes bytes = Bytes().tag("OCNT").le32(0xFFFFFFFF).add({2, 0, 0, 0}).le32(260).str(name256);
        MemoryStream in(bytes.vec());
        auto reader = readerFor();
        try {
            core::readObject(*reader, core::kAnyType, nullptr, in);
            FAIL() << "no exception";
        } catch (const ::core::IllegalArgumentException& e) {
            EXPECT_EQ(e.getMessage(), "Type name too long (256>255 characters). Object stream read aborted");
        }
    }
}

// The data length lets a reader step over a record whose type it cannot create, so the records
// behind it stay readable.
TEST(ObjectRecordTest, UnknownTypeIsSkippedByItsDataLength) {
    struct Case {
        const char* what;
        Bytes record;
        std::int32_t id;
        // The warning's text; none where it depends on how a NUL is logged.
        const char* warning;
    };
    // Each data length is the type name with its length plus the body: 15 + 6 and 17 + 4. The
    // first body begins with a valid tag, so a reader that resumed right after the type name would
    // take it for a reference. The explicit 13 keeps the characters from the NUL on, which a plain
    // C string would cut off.
    const Case cases[] = {
        {"unknown name",
         Bytes().tag("OCNT").le32(3).add({1, 0, 0, 0}).le32(15 + 6).str("Nonexistent").raw("OREF!!"), 3,
         "Unable to create object instance for type name 'Nonexistent'. Skipping object stream read."},
        // The bytes before the NUL name a registered type; the name read does not.
        {"name with a NUL",
         Bytes().tag("OCNT").le32(2).add({2, 0, 0, 0}).le32(17 + 4).str(std::string_view("NamedObject\0x", 13))
             .raw("BODY"),
         2, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The skipped record, a null record, then a record read normally.
        const Bytes bytes = Bytes().add(c.record).tag("OCNT").le32(0xFFFFFFFF).le32(0).le32(0);
        auto withNext = concat(bytes.vec(), kSharedNamedObject);
        MemoryStream in(withNext.data(), withNext.size());
        auto reader = readerFor();
        LogCapture log;
        EXPECT_EQ(core::readObject(*reader, core::kAnyType, nullptr, in), nullptr);
        // Both records are 16 header bytes plus 21 of data, so the position must be 37, the start
        // of the null record.
        EXPECT_EQ(in.tell(), static_cast<std::int64_t>(c.record.size()));
        // Skipping leaves nothing under the id, so a later reference to it stays unresolved.
        EXPECT_EQ(reader->getReadObject(c.id), nullptr);
        EXPECT_EQ(core::readObject(*reader, core::kAnyType, nullptr, in), nullptr); // the null record
        auto* next = core::readObjectAs<NamedObject>(*reader, in);
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(next->getName(), "a");
        // The skipped record counts too, along with the null one and the one read normally.
        EXPECT_EQ(reader->getRecordCount(), 3);
        // An assertion rather than an expectation, because front() below needs at least one
        // message.
        ASSERT_EQ(log.messages().size(), 1u);
        if (c.warning != nullptr) {
            EXPECT_EQ(log.messages().front(), c.warning);
        }
    }
}

TEST(ObjectRecordTest, UnresolvedReferenceReadsAsNullWithAWarning) {
    const Bytes bytes = Bytes().tag("OREF").le32(0x5A).le32(0);
    MemoryStream in(bytes.vec());
    auto reader = readerFor();
    LogCapture log;
    EXPECT_EQ(core::readObject(*reader, core::kAnyType, nullptr, in), nullptr);
    EXPECT_TRUE(log.contains("Unresolved object reference (#      5A)"));
    // A reference that finds nothing is still a record that was read. The stream goes on behind it
    // and no exception is thrown.
    EXPECT_EQ(reader->getRecordCount(), 1);
    EXPECT_EQ(in.available(), 0);
}

TEST(ObjectRecordTest, ShortBodyIsRealignedToTheRecordEnd) {
    // Data length 47 for a body of 43: four bytes the reader does not know.
    auto bytes = kSharedNamedObject;
    // Byte 12 is the lowest byte of the data length; 0x2B becomes 0x2F, which is 43 plus the four
    // padding bytes.
    bytes[12] = 0x2F;
    bytes.insert(bytes.end(), {'P', 'A', 'D', '!'});
    bytes = concat(bytes, {'O', 'C', 'N', 'T', 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0});
    MemoryStream in(bytes.data(), bytes.size());
    auto reader = readerFor();
    LogCapture log;
    auto* object = core::readObjectAs<NamedObject>(*reader, in);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->getName(), "a");
    // The data starts at 16, so the record should end at 16 + 47 = 63 (0x3F), while the body ended
    // at 59 (0x3B). The difference is logged and the position moved on.
    EXPECT_TRUE(log.contains("Stream offset mismatch for object type 'NamedObject' (expected       3F, found       3B). "
                             "Forcing stream position adjustment."));
    EXPECT_EQ(in.tell(), 0x3F);
    // The null record behind the padding can only be read if the position was really corrected.
    EXPECT_EQ(core::readObject(*reader, core::kAnyType, nullptr, in), nullptr);
    EXPECT_EQ(in.available(), 0);
}

TEST(ObjectRecordTest, WrongKindIsDestroyedAndRefused) {
    // The body has 28 bytes: three SUIDs, the type name and an empty name. It ends before the
    // value and the other fields of a version 3 TestNode, so the wrong kind must be noticed before
    // those are read.
    const Bytes bytes = Bytes()
                            .tag("OCNT")
                            .le32(4)
                            .add({3, 0, 0, 0})
                            .le32(12 + 28)
                            .str("TestNode")
                            .add({3, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0})
                            .str("TestNode")
                            .str("");
    MemoryStream in(bytes.vec());
    auto reader = readerFor();
    // Taken before the read and compared afterwards, so instances left by other tests do not
    // affect the result.
    const int live = TestNode::sLive;
    try {
        core::readObject(*reader, core::ExtraData::sType, nullptr, in);
        FAIL() << "no exception";
    } catch (const ::core::IllegalArgumentException& e) {
        EXPECT_EQ(e.getMessage(), "Invalid object type read (expected 'ExtraData', found 'TestNode')");
    }
    // The instance created for the refused record must be gone once the exception has left the
    // reader, and its id must lead to no object.
    EXPECT_EQ(TestNode::sLive, live);
    EXPECT_EQ(reader->getReadObject(4), nullptr);
}

TEST(ObjectRecordTest, ReferenceToAnotherKindIsRefusedLikeARecord) {
    const auto bytes = concat(kSharedNamedObject, kReferenceToId0);
    MemoryStream in(bytes.data(), bytes.size());
    auto reader = readerFor();
    ASSERT_NE(core::readObjectAs<NamedObject>(*reader, in), nullptr);
    try {
        // The id resolves, but to a NamedObject where a TestNode is asked for. Without this check
        // the caller would get a pointer of the wrong type.
        core::readObject(*reader, TestNode::sType, nullptr, in);
        FAIL() << "no exception";
    } catch (const ::core::IllegalArgumentException& e) {
        EXPECT_EQ(e.getMessage(), "Invalid object type read (expected 'TestNode', found 'NamedObject')");
    }
}

TEST(ObjectRecordTest, UnknownTagIsUnsupported) {
    // The unknown tag begins with 'O' like the known ones, so all four characters have to be
    // compared.
    const Bytes bytes = Bytes().tag("OBJX").le32(0).le32(0);
    MemoryStream in(bytes.vec());
    auto reader = readerFor();
    try {
        core::readObject(*reader, core::kAnyType, nullptr, in);
        FAIL() << "no exception";
    } catch (const ::core::UnsupportedOperationException& e) {
        EXPECT_EQ(e.getMessage(), "Unknown stream signature 'OBJX'");
    }
}

TEST(ObjectRecordTest, ExistingInstanceIsFilledInsteadOfCreated) {
    MemoryStream in(kSharedNamedObject.data(), kSharedNamedObject.size());
    Serializer reader; // no factories at all
    ::core::SmartPtr<NamedObject> target(new NamedObject("old"));
    // With a target given, the record is read into it and the same pointer is returned. No factory
    // lookup is needed, which is why a serializer without factories is enough.
    EXPECT_EQ(core::readObject(reader, NamedObject::sType, target.get(), in), target.get());
    EXPECT_EQ(target->getName(), "a");
    // A supplied instance is registered under the record's id just like a created one, so
    // references to it resolve.
    EXPECT_EQ(reader.getReadObject(0), target.get());
}

TEST(ObjectRecordTest, ZeroSerialUIDsAreReportedBothWays) {
    LogCapture log;
    // A zero SerialUID read.
    auto bytes = kSharedNamedObject;
    // Byte 8 is the only non-zero byte of the header's SerialUID, so clearing it makes the whole
    // field zero. The SUIDs in the body stay as they were.
    bytes[8] = 0;
    MemoryStream in(bytes.data(), bytes.size());
    auto reader = readerFor();
    // A zero SerialUID only causes a warning; the object is still read and returned.
    EXPECT_NE(core::readObject(*reader, core::kAnyType, nullptr, in), nullptr);
    EXPECT_TRUE(log.contains("Zero SerialVersionUID read for instance 'NamedObject'"));

    // A class that reports SUID 0.
    class ZeroObject : public core::Object {
    public:
        // The class does not override getType, so the warning names the inherited type 'Object'.
        std::int32_t serialVersionUID() const override { return 0; }
    };
    ::core::SmartPtr<ZeroObject> zero(new ZeroObject());
    Serializer writer;
    MemoryStream out;
    core::writeObject(writer, zero.get(), out, false);
    EXPECT_TRUE(log.contains("Zero SerialVersionUID written for instance 'Object'"));
}

// Type names read are outside text: never a format, and shown with control
// characters escaped, so a name cannot end the log line and forge the next.
TEST(ObjectRecordTest, TypeNamesReadAreNeverFormatsNorLineEnds) {
    // Percent signs must come out unchanged, and a line break must appear as the two characters
    // \n. The third name gives its length of 5 because it contains a NUL at which a plain C string
    // would end.
    const struct {
        std::string mName;
        std::string mShown;
    } cases[] = {
        {"%s%n%x", "%s%n%x"},
        {"X\n2026-12-18 12:00:00 E|forged", "X\\n2026-12-18 12:00:00 E|forged"},
        {std::string("A\r\0B\x1B", 5), "A\\r\\x00B\\x1B"},
    };
    for (const auto& entry : cases) {
        // The data consists of the type name alone, so its length is 4 plus the size of the name
        // and no body is left to skip.
        const Bytes bytes = Bytes()
                                .tag("OCNT")
                                .le32(0xFFFFFFFF)
                                .add({1, 0, 0, 0})
                                .le32(static_cast<std::uint32_t>(4 + entry.mName.size()))
                                .str(entry.mName);
        MemoryStream in(bytes.vec());
        auto reader = readerFor();
        LogCapture log;
        EXPECT_EQ(core::readObject(*reader, core::kAnyType, nullptr, in), nullptr) << entry.mShown;
        EXPECT_TRUE(log.contains("Unable to create object instance for type name '" + entry.mShown +
                                 "'. Skipping object stream read."))
            << entry.mShown;
    }
}

// Each step of writing a record fails with its own label once the stream
// stops accepting bytes.
TEST(ObjectRecordTest, WriteFailuresNameTheirStep) {
    struct Case {
        std::size_t limit;
        bool twice;
        const char* form; // 's' serializer, 'n' named, 'o' object
        const char* label;
    };
    // Each limit is the offset at which a field starts: tag 0, id 4, SerialUID 8, length 12, type
    // name 16, the two SUIDs 31 and 35, the second type name 39 and the name 54. At 59 the whole
    // record has been accepted, but its data length is written once more when the size is known.
    // That needs 4 more bytes, so the following reference starts at 63.
    const Case cases[] = {
        {0, false, "s", "OCNT"},
        {4, false, "s", "ObjectID"},
        {8, false, "s", "SerialUID"},
        {12, false, "s", "OCNT data length"},
        {16, false, "s", "typename"},
        {31, false, "n", "writeSUID"},
        {35, false, "o", "writeSUID"},
        {39, false, "o", "[no extended info available]"},
        {54, false, "n", nullptr},
        {59, false, "s", "OCNT data length"}, // the final length
        {63, true, "s", "OREF"},
        {67, true, "s", "ObjectID"},
        {71, true, "s", "OREF data length"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        ::core::SmartPtr<NamedObject> object(new NamedObject("a"));
        Serializer writer;
        LimitedStream out(c.limit);
        std::string expected;
        // The message names whoever was writing at the time: the serializer for header fields and
        // references, the object for its body. Addresses are part of the text, so it can be built
        // only after the writer and the object exist.
        if (c.form[0] == 's') {
            expected = ::core::format("Error serializing object [Serializer@%8X]: %s", core::streamAddress(&writer),
                                      c.label);
        } else if (c.form[0] == 'o') {
            expected = ::core::format("Error serializing object [NamedObject@%8X]: %s",
                                      core::streamAddress(object.get()), c.label);
        } else if (c.label != nullptr) {
            expected = ::core::format("Error serializing object [a:NamedObject@%8X]: %s",
                                      core::streamAddress(object.get()), c.label);
        } else {
            // Failing on the name itself gives a message without a label.
            expected = ::core::format("Error serializing object [a:NamedObject@%8X]", core::streamAddress(object.get()));
        }
        try {
            core::writeObject(writer, object.get(), out, true);
            // The limits from 63 upwards let the first record through in full, so the failure
            // falls in the reference that the second write produces.
            if (c.twice) {
                core::writeObject(writer, object.get(), out, true);
            }
            FAIL() << "no exception";
        } catch (const stream::IOException& e) {
            EXPECT_EQ(e.getMessage(), expected);
        }
    }
}

// Each field of a record that the stream ends in fails with its own label.
TEST(ObjectRecordTest, TruncatedRecordsNameTheirField) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        const char* label;
    };
    const auto prefix = [](std::size_t n) {
        // Cuts the known record after n bytes. The cast gives the iterator a signed offset.
        return std::vector<std::uint8_t>(kSharedNamedObject.begin(), kSharedNamedObject.begin() + static_cast<long>(n));
    };
    // The data length is checked against the stream before the type name is read, so even 58 of
    // the 59 bytes fail at the length and not at the last character. In the final case the length
    // of 6 fits the stream, but the type name claims 11 characters where only two are left.
    const Case cases[] = {
        {prefix(0), "OCNT/OREF"},
        {prefix(3), "OCNT/OREF"},
        {prefix(4), "ObjectID"},
        {prefix(8), "SerialUID"},
        {prefix(12), "OCNT data length"},
        {prefix(16), "OCNT data length"}, // the record's length points past the end
        {prefix(58), "OCNT data length"},
        {{'O', 'R', 'E', 'F'}, "ObjectID"},
        {{'O', 'R', 'E', 'F', 0, 0, 0, 0}, "OREF data length"},
        // Data length 0 with an id: the type name lies beyond the stream.
        {Bytes().tag("OCNT").le32(5).add({2, 0, 0, 0}).le32(0).vec(), "typename length"},
        {Bytes().tag("OCNT").le32(5).add({2, 0, 0, 0}).le32(6).le32(11).raw("Na").vec(), "typename length"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.size());
        MemoryStream in(c.bytes.data(), c.bytes.size());
        auto reader = readerFor();
        try {
            core::readObject(*reader, core::kAnyType, nullptr, in);
            FAIL() << "no exception";
        } catch (const stream::IOException& e) {
            // Reading errors name the serializer in these cases, because the stream ends before
            // any object exists that could be named.
            EXPECT_EQ(e.getMessage(), ::core::format("Error deserializing object [Serializer@%8X]: %s",
                                                     core::streamAddress(reader.get()), c.label));
        }
    }
}

} // namespace
} // namespace norvo::test
