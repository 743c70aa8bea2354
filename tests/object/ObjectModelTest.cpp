// Object, NamedObject, version dispatch, creation by type name and cloning.

#include "ObjectTestSupport.h"

#include "core/Exception.h"
#include "core/Format.h"
#include "object/ExtraData.h"
#include "object/ExtraDataEntry.h"
#include "object/ExtraDatable.h"
#include "object/IOException.h"
#include "object/MemoryStream.h"
#include "object/Serializer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace norvo::test {
namespace {

using core::NamedObject;
using core::Object;
using core::Serializer;
using stream::MemoryStream;

// Gives the address in upper-case hex with no prefix or padding, the form toString() prints
// between its brackets. The cast to unsigned long long matches the %llX conversion on platforms
// where uintptr_t is a narrower type.
std::string hexAddress(const void* p) {
    return ::core::format("%llX", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(p)));
}

TEST(ObjectModelTest, ToStringNamesTypeAddressAndName) {
    ::core::SmartPtr<Object> object(new Object());
    ::core::SmartPtr<NamedObject> root(new TestNode("root"));
    EXPECT_EQ(object->toString(), "Object@[" + hexAddress(object.get()) + "]");
    // The pointer is a NamedObject, yet the text says TestNode: toString() takes the name from the
    // object's actual type. A named object also appends its name, which the plain Object above
    // does not.
    EXPECT_EQ(root->toString(), "TestNode@[" + hexAddress(root.get()) + "]<name='root'>");
}

TEST(ObjectModelTest, EveryTableEndsAtItsClassSUID) {
    struct Case {
        const char* name;
        core::DeserializerTable& table;
        std::int32_t suid;
    };
    const Case cases[] = {
        {"Object", Object::deserializers(), Object::kSerialVersionUID},
        {"NamedObject", NamedObject::deserializers(), NamedObject::kSerialVersionUID},
        {"ExtraData", core::ExtraData::deserializers(), core::ExtraData::kSerialVersionUID},
        {"ExtraDataEntry", core::ExtraDataEntry::deserializers(), core::ExtraDataEntry::kSerialVersionUID},
        {"ExtraDatable::Data", core::ExtraDatable::Data::deserializers(), core::ExtraDatable::Data::kSerialVersionUID},
    };
    // The versions are written out so that a changed kSerialVersionUID fails here until this list
    // is changed too. It runs parallel to cases by index, and the loop is bounded by cases alone,
    // so a new case needs a new number here.
    const std::int32_t expected[] = {2, 2, 1, 1, 1};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(cases[i].suid, expected[i]);
        EXPECT_EQ(cases[i].table.highestVersion(), cases[i].suid);
        // Together with the check above, this ties the table to the SUID: a class at version 2
        // needs two entries, the highest being 2. Raising a SUID without adding its reader fails
        // here.
        EXPECT_EQ(cases[i].table.entries().size(), static_cast<std::size_t>(cases[i].suid));
        EXPECT_NE(::core::TypeRegistry::instance().lookup(cases[i].name), nullptr);
    }
    // Serializer is a registered type like the others, but being in the registry does not make a
    // type creatable by name; the next test gets null for it.
    EXPECT_EQ(::core::TypeRegistry::instance().lookup("Serializer"), &Serializer::sType);
    EXPECT_TRUE(Serializer::sType.isA(Object::sType));
}

TEST(ObjectModelTest, RegisteredFactoriesCreateEmptyInstancesByName) {
    // The caller takes over what createInstance returns, so each instance goes into a SmartPtr.
    // The type name is compared as well, so a factory registered under the wrong type would show.
    auto serializer = Serializer::withRegisteredFactories();
    for (const char* name : {"Object", "NamedObject", "ExtraData", "ExtraDataEntry", "TestNode"}) {
        SCOPED_TRACE(name);
        ::core::SmartPtr<Object> object(serializer->createInstance(name));
        ASSERT_NE(object.get(), nullptr);
        EXPECT_STREQ(object->getType().getName(), name);
    }
    EXPECT_EQ(serializer->createInstance("Serializer"), nullptr);
    // A near miss in case and length finds nothing: names are matched whole, not by prefix.
    EXPECT_EQ(serializer->createInstance("objec"), nullptr);
    // A default-constructed Serializer has no factories, not even for Object; they come from
    // withRegisteredFactories() or addFactory().
    EXPECT_EQ(Serializer().createInstance("Object"), nullptr);
    EXPECT_EQ(serializer->getFormatVersion(), core::kFormatVersion1002);
}

TEST(ObjectModelTest, NewestFactoryOfATypeWins) {
    Serializer serializer;
    serializer.addFactory(NamedObject::sType, [] { return new NamedObject("first"); });
    // Adding a second factory for the same type is accepted and takes precedence, so a caller can
    // override a registered one by adding its own afterwards.
    serializer.addFactory(NamedObject::sType, [] { return new NamedObject("second"); });
    ::core::SmartPtr<Object> object(serializer.createInstance("NamedObject"));
    EXPECT_EQ(static_cast<NamedObject*>(object.get())->getName(), "second");
}

// A TestNode record in the current format whose body opens with the given
// SUID and carries the layout of the given version.
Bytes testNodeRecord(std::uint8_t suid, int layout) {
    // The body is built first because the record header must state its length. Layouts 2 and 3
    // share their beginning and end, and layout 3 only puts extra fields in between.
    Bytes body;
    // The SUID appears both here and in the record header below. The callers vary suid and layout
    // separately, so a body can claim a version that has no layout of its own.
    body.add({suid, 0, 0, 0});
    if (layout == 1) {
        // Layout 1 has no version numbers for the base classes: the type name, the object name and
        // the value follow the SUID directly.
        body.str("TestNode").str("n").le32(7);
    } else {
        // From layout 2 on, each base class writes its own version before its fields: first
        // NamedObject's, then Object's, then the type name that belongs to the Object part.
        body.add({2, 0, 0, 0, 2, 0, 0, 0}).str("TestNode").str("n").le32(7);
        if (layout == 3) {
            body.le16(8).add({0, 0, 0x80, 0x3F}).raw("RAW4");
        }
        // A null record fills the reference field, which comes last in both newer layouts.
        body.tag("OCNT").le32(0xFFFFFFFF).le32(0).le32(0);
    }
    // The data length covers the type name and the body: 12 is the 4-byte string length plus the 8
    // characters of TestNode. Layout 1 with the name "n" has a body of 4 + 12 + 5 + 4 = 25 bytes,
    // so the header says 37.
    return Bytes()
        .tag("OCNT")
        .le32(0xFFFFFFFF)
        .add({suid, 0, 0, 0})
        .le32(static_cast<std::uint32_t>(12 + body.size()))
        .str("TestNode")
        .add(body);
}

TEST(ObjectModelTest, BodySUIDSelectsTheDeserializer) {
    struct Case {
        std::uint8_t suid;
        int layout;
        int readVersion;
    };
    const Case cases[] = {
        {1, 1, 1}, {2, 2, 2}, {3, 3, 3},
        {7, 3, 3}, // beyond the table: the newest reader
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.suid));
        const Bytes bytes = testNodeRecord(c.suid, c.layout);
        MemoryStream in(bytes.vec());
        auto serializer = Serializer::withRegisteredFactories();
        LogCapture log;
        // The raw pointer is enough because the serializer keeps the objects it has read alive;
        // node must not be used after the serializer is gone.
        auto* node = core::readObjectAs<TestNode>(*serializer, in);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->mReadVersion, c.readVersion);
        EXPECT_EQ(node->mValue, 7);
        EXPECT_EQ(node->getName(), "n");
        // Nothing left over means the chosen reader consumed exactly this layout. A reader of
        // another version would stop early or run past the end.
        EXPECT_EQ(in.available(), 0);
        // Falling back to the newest reader for SUID 7 is silent: it logs nothing.
        EXPECT_TRUE(log.messages().empty());
    }
}

TEST(ObjectModelTest, VersionOneOfABaseRunsTheMostDerivedLegacyReader) {
    // A TestNode body of version 2 whose NamedObject part is version 1: the
    // legacy reader that runs is TestNode's, which reads the name and the value.
    const Bytes body = Bytes()
                           .add({2, 0, 0, 0}) // TestNode version 2
                           .add({1, 0, 0, 0}) // NamedObject version 1 -> deserializeLegacy
                           .str("TestNode")
                           .str("legacy")
                           .le32(5)          // TestNode's legacy value
                           .le32(9)          // version 2's value
                           .tag("OCNT").le32(0xFFFFFFFF).le32(0).le32(0);
    const Bytes bytes = Bytes()
                            .tag("OCNT")
                            .le32(0xFFFFFFFF)
                            .add({2, 0, 0, 0})
                            .le32(static_cast<std::uint32_t>(12 + body.size()))
                            .str("TestNode")
                            .add(body);
    MemoryStream in(bytes.vec());
    auto serializer = Serializer::withRegisteredFactories();
    auto* node = core::readObjectAs<TestNode>(*serializer, in);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getName(), "legacy");
    // The legacy reader runs inside the version 2 reader and takes the 5, then version 2 reads 9
    // over it. Had NamedObject's own legacy reader run, the 5 would have been taken as version 2's
    // value and the 9 as the start of the child record.
    EXPECT_EQ(node->mValue, 9);
    EXPECT_EQ(node->mReadVersion, 2);
    EXPECT_EQ(in.available(), 0);
}

TEST(ObjectModelTest, ObjectPartChecksItsTypeName) {
    struct Case {
        Bytes objectPart;
        std::string message;
    };
    // The case with length 300 supplies no characters at all, so its message can appear only if
    // the length is checked before the name is read. 255 is still read and compared, 256 is
    // refused.
    const Case cases[] = {
        {Bytes().add({2, 0, 0, 0}).str("NamedObjecX"), "Invalid type read (expected 'NamedObject', found 'NamedObjecX'"},
        {Bytes().add({2, 0, 0, 0}).str("Object"), "Invalid type read (expected 'NamedObject', found 'Object'"},
        {Bytes().add({2, 0, 0, 0}).le32(300), "Type name too long (300 characters). Object stream read aborted"},
        // The longest name the length check lets through, and the shortest it stops.
        {Bytes().add({2, 0, 0, 0}).str(std::string(255, 'N')),
         "Invalid type read (expected 'NamedObject', found '" + std::string(255, 'N') + "'"},
        {Bytes().add({2, 0, 0, 0}).str(std::string(256, 'N')),
         "Type name too long (256 characters). Object stream read aborted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // The leading version is NamedObject's own; objectPart then starts with Object's version,
        // followed by the type name under test.
        Bytes body = Bytes().add({2, 0, 0, 0}).add(c.objectPart);
        MemoryStream in(body.vec());
        ::core::SmartPtr<NamedObject> object(new NamedObject());
        Serializer serializer;
        try {
            object->deserialize(in, serializer);
            // FAIL() returns from the whole test function, so the remaining cases are not run
            // after a missing exception.
            FAIL() << "no exception";
        } catch (const ::core::IllegalArgumentException& e) {
            EXPECT_EQ(e.getMessage(), c.message);
        }
    }
    // A short read names the object in the unnamed form.
    const Bytes shortPart = Bytes().add({2, 0, 0, 0}).le32(11).raw("Named");
    MemoryStream in(shortPart.vec());
    ::core::SmartPtr<Object> object(new NamedObject("x"));
    Serializer serializer;
    try {
        // The qualified call bypasses virtual dispatch and runs Object's part alone. The object is
        // named "x", but the expected message has no "x:" before the type, unlike the checks made
        // through NamedObject.
        object->Object::deserialize(in, serializer);
        FAIL() << "no exception";
    } catch (const stream::IOException& e) {
        EXPECT_EQ(e.getMessage(), ::core::format("Error deserializing object [NamedObject@%8X]: [no extented info "
                                                 "available]",
                                                 core::streamAddress(object.get())));
    }
}

TEST(ObjectModelTest, ObjectPartNameMustMatchInFull) {
    // Names that agree with the type's over the shorter of the two lengths.
    for (const std::string name : {"NamedObjectX", "NamedObjec", ""}) {
        SCOPED_TRACE(name);
        const Bytes body = Bytes().add({2, 0, 0, 0}).add({2, 0, 0, 0}).str(name);
        MemoryStream in(body.vec());
        ::core::SmartPtr<NamedObject> object(new NamedObject());
        Serializer serializer;
        try {
            object->deserialize(in, serializer);
            FAIL() << "no exception";
        } catch (const ::core::IllegalArgumentException& e) {
            EXPECT_EQ(e.getMessage(), "Invalid type read (expected 'NamedObject', found '" + name + "'");
        }
    }
    EXPECT_EQ(NamedObject::sType.getNameLength(), 11u);
    // The any type has an empty name, so a comparison limited to the shorter length would let it
    // match every name.
    EXPECT_EQ(core::kAnyType.getNameLength(), 0u);
}

// A table of hand-made entries: the one of the version asked for, the first
// of equal versions, the newest for a version it lacks, none when empty.
TEST(ObjectModelTest, TablesFindTheirVersionsDeserializer) {
    // The entries differ only by address; the lookup under test never needs to run them.
    class Marked : public core::Deserializer {
    public:
        void deserialze(core::Serializable&, stream::Stream&, Serializer&) const override {}
    };
    struct Case {
        const char* what;
        std::vector<std::int32_t> versions;
        // For versions -1..5: the index, in the versions above, of the entry found.
        std::vector<int> found;
    };
    // Reading "2, 4": version 2 finds index 0, and 3, lying between the two, finds index 1, the
    // newest, not the nearest older one. With "2, 2" an exact match gives the first of the equals,
    // while a missing version gives the last.
    const Case cases[] = {
        {"1, 2, 3", {1, 2, 3}, {2, 2, 0, 1, 2, 2, 2}},
        {"2, 4", {2, 4}, {1, 1, 1, 0, 1, 1, 1}},
        {"1, 1, 2", {1, 1, 2}, {2, 2, 0, 2, 2, 2, 2}},
        {"2, 2", {2, 2}, {1, 1, 1, 0, 1, 1, 1}},
        {"0, 1", {0, 1}, {1, 0, 1, 1, 1, 1, 1}},
        {"3, 1, 2 unsorted", {3, 1, 2}, {0, 0, 1, 2, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<core::DeserializerTable::Entry> entries;
        // Addresses are kept in the order given, so a result can be checked against its input
        // position even when the versions are unsorted.
        std::vector<const core::Deserializer*> made;
        for (std::int32_t version : c.versions) {
            ::core::SmartPtr<core::Deserializer> deserializer(new Marked());
            made.push_back(deserializer.get());
            entries.emplace_back(version, deserializer);
        }
        const core::DeserializerTable table(std::move(entries));
        for (std::int32_t version = -1; version <= 5; ++version) {
            // Adding 1 maps versions -1 to 5 onto indexes 0 to 6, so each found list needs seven
            // elements.
            EXPECT_EQ(table.find(version), made[static_cast<std::size_t>(c.found[static_cast<std::size_t>(version + 1)])])
                << "version " << version;
        }
    }
    const core::DeserializerTable empty;
    EXPECT_EQ(empty.find(1), nullptr);
    ::core::SmartPtr<NamedObject> object(new NamedObject());
    MemoryStream in;
    Serializer serializer;
    try {
        // Where find() returns null, dispatch() throws and names the type of the object. The
        // version is passed as an argument, so the stream can stay empty.
        empty.dispatch(*object, 1, in, serializer);
        FAIL() << "no exception";
    } catch (const ::core::IllegalStateException& e) {
        EXPECT_EQ(e.getMessage(), "No deserializer defined for type 'NamedObject'");
    }
}

TEST(ObjectModelTest, FormatVersionsCompareByteByByteMostSignificantFirst) {
    using core::FormatVersion;
    struct Case {
        FormatVersion a;
        FormatVersion b;
        int order; // of a against b
    };
    const Case cases[] = {
        {core::kFormatVersion1000, core::kFormatVersion1001, -1},
        {core::kFormatVersion1002, core::kFormatVersion1001, 1},
        {core::kFormatVersion1002, core::kFormatVersion1002, 0},
        {FormatVersion{{1, 0, 1, 0}}, core::kFormatVersion1002, 1},
        {FormatVersion{{2, 0, 0, 0}}, FormatVersion{{1, 255, 255, 255}}, 1},
        {FormatVersion{{0, 0, 0, 255}}, FormatVersion{{0, 0, 1, 0}}, -1},
        {FormatVersion{{128, 0, 0, 0}}, FormatVersion{{127, 255, 255, 255}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::core::format("%u.%u.%u.%u", static_cast<unsigned>(c.a.mBytes[0]),
                                    static_cast<unsigned>(c.a.mBytes[1]), static_cast<unsigned>(c.a.mBytes[2]),
                                    static_cast<unsigned>(c.a.mBytes[3])));
        EXPECT_EQ(c.a == c.b, c.order == 0);
        EXPECT_EQ(c.a < c.b, c.order < 0);
        EXPECT_EQ(c.a > c.b, c.order > 0);
        // The operands are swapped so that a < b and b < a cannot both hold; for equal versions
        // neither may.
        EXPECT_EQ(c.b < c.a, c.order > 0);
    }
}

TEST(ObjectModelTest, NamedChecksNameTheObject) {
    ::core::SmartPtr<NamedObject> object(new NamedObject("box"));
    const unsigned address = core::streamAddress(object.get());
    struct Case {
        bool serialize;
        const char* label;
        std::string message;
    };
    // A null label drops the colon as well as the text, so the message ends at the bracket.
    const Case cases[] = {
        {true, "writeSUID", ::core::format("Error serializing object [box:NamedObject@%8X]: writeSUID", address)},
        {true, nullptr, ::core::format("Error serializing object [box:NamedObject@%8X]", address)},
        {false, "Field", ::core::format("Error deserializing object [box:NamedObject@%8X]: Field", address)},
        {false, nullptr, ::core::format("Error deserializing object [box:NamedObject@%8X]", address)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // A condition that holds must not throw, and that includes the cases with a null label.
        EXPECT_NO_THROW(c.serialize ? object->checkSerialize(true, c.label) : object->checkDeserialize(true, c.label));
        try {
            c.serialize ? object->checkSerialize(false, c.label) : object->checkDeserialize(false, c.label);
            FAIL() << "no exception";
        } catch (const stream::IOException& e) {
            EXPECT_EQ(e.getMessage(), c.message);
        }
    }
}

TEST(ObjectModelTest, CloningNeedsTheClassesSupport) {
    ::core::SmartPtr<Object> object(new NamedObject("n"));
    core::CloningOptions options;
    try {
        // NamedObject does not support cloning, so the call throws instead of returning a plain
        // Object copy. The message names the actual type, though the pointer is an Object.
        object->clone(options);
        FAIL() << "no exception";
    } catch (const ::core::Exception& e) {
        EXPECT_EQ(e.getMessage(), "Unsupported cloning operation for NamedObject instance ");
    }

    ::core::SmartPtr<TestNode> node(new TestNode("orig"));
    node->mValue = 4;
    ::core::SmartPtr<Object> copy(node->clone(options));
    // The cast shows that the copy is a full TestNode and not just one of its base classes.
    auto* copied = dynamic_cast<TestNode*>(copy.get());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->getName(), "orig");
    EXPECT_EQ(copied->mValue, 4);
    // The options remember which copy belongs to which original, so the clone can be looked up by
    // its source afterwards.
    EXPECT_EQ(options.getClone(*node), copy.get());
}

class CountedOption : public core::CloningOptions::Option {
public:
    // The counter is held by reference and changed again in the destructor, so it must outlive
    // every option that uses it.
    CountedOption(bool owned, int& live) : Option(owned), mLive(live) { ++mLive; }
    ~CountedOption() override { --mLive; }

private:
    int& mLive;
};

TEST(ObjectModelTest, SettingAnOptionReplacesThePreviousOne) {
    int live = 0;
    auto* unowned = new CountedOption(false, live);
    {
        core::CloningOptions options;
        EXPECT_EQ(options.setOption(Object::sType, new CountedOption(true, live)), nullptr);
        // Owned previous: destroyed, nothing handed back.
        EXPECT_EQ(options.setOption(Object::sType, unowned), nullptr);
        // Two options were alive for a moment; replacing the owned one destroyed it, leaving only
        // unowned.
        EXPECT_EQ(live, 1);
        EXPECT_EQ(options.getOption(Object::sType), unowned);
        // Options are looked up by exact type: one set for Object is not found through the derived
        // NamedObject.
        EXPECT_EQ(options.getOption(NamedObject::sType), nullptr);
        // Unowned previous: handed back to the caller.
        EXPECT_EQ(options.setOption(Object::sType, new CountedOption(true, live)), unowned);
        // Both are alive now: the new owned option and the unowned one, which the replacement left
        // undestroyed.
        EXPECT_EQ(live, 2);
    }
    EXPECT_EQ(live, 1); // the owned option went with the options
    // The options never owned this one, so the test has to free it itself.
    delete unowned;
}

class RecordingAction : public core::CloningOptions::DeferredAction {
public:
    RecordingAction(std::vector<int>& log, int id) : mLog(log), mId(id) {}
    // The destructor logs the negated id, so a single list shows both running and destruction, and
    // in which order.
    ~RecordingAction() override { mLog.push_back(-mId); }
    void run(core::CloningOptions& /*options*/) override { mLog.push_back(mId); }

private:
    std::vector<int>& mLog;
    int mId;
};

TEST(ObjectModelTest, DeferredActionsRunOnceWhenTheOptionsEnd) {
    std::vector<int> log;
    {
        core::CloningOptions options;
        auto* action = new RecordingAction(log, 1);
        options.addDeferredAction(action);
        // Adding the same pointer again is ignored. If it were kept twice, the action would run
        // twice and be deleted twice.
        options.addDeferredAction(action);
        EXPECT_EQ(options.getDeferredActionCount(), 1u);
        EXPECT_TRUE(log.empty());
    }
    // The action runs before it is deleted, each exactly once, and both happen when the options
    // are destroyed. The log is declared outside the block because the destructor still writes to
    // it.
    EXPECT_EQ(log, (std::vector<int>{1, -1}));
}

} // namespace
} // namespace norvo::test
