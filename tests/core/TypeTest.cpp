/*
 * Tests the runtime type records, the registry that finds them by name, the less_str ordering and
 * the CKHashMap containers that iterate in that order. The ownership tests store Named objects,
 * whose destructor appends their name to a vector, so the moment and order of each deletion can be
 * compared. The registry is one shared instance, so the test that adds to it uses its own type
 * name and scoped registrars that take the entry out again.
 */
#include "core/CKHashMap.h"
#include "core/Exception.h"
#include "core/Type.h"
#include "object/IOException.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using core::Type;
using core::TypeRegistry;

// A type is its own kind, and swapping the first pair turns true into false. The
// ConnectTimeoutException rows climb to several different ancestors, and the last two rows pair
// types where neither result may come from a loosely similar role.
TEST(TypeTest, IsAFollowsParentsTransitivelyButNeverDownwards) {
    struct Case {
        const Type& type;
        const Type& other;
        bool isA;
    };
    const Case cases[] = {
        {core::IllegalStateException::sType, core::Exception::sType, true},
        {core::Exception::sType, core::IllegalStateException::sType, false},
        {core::Exception::sType, core::Exception::sType, true},
        {norvo::stream::ConnectTimeoutException::sType, norvo::stream::IOException::sType, true},
        {norvo::stream::ConnectTimeoutException::sType, norvo::stream::TimeoutException::sType, true},
        {norvo::stream::ConnectTimeoutException::sType, core::Exception::sType, true},
        {norvo::stream::ReadTimeoutException::sType, norvo::stream::ConnectTimeoutException::sType, false},
        {norvo::vfs::FileNotFoundException::sType, core::IllegalStateException::sType, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.type.isA(c.other), c.isA) << c.type.getName() << " isA " << c.other.getName();
    }
}

TEST(TypeTest, IsAChecksEveryParentOfAMultipleParentType) {
    static constinit const Type left{"Left"};
    static constinit const Type right{"Right"};
    // The constant initialiser stores the addresses of left and right, which is possible only
    // because both have static storage.
    static constinit const Type both{"Both", {&left, &right}};
    static constinit const Type leaf{"Leaf", {&both}};
    // Right is the second parent and sits two levels up, so a search that followed only the first
    // parent would find Left and miss this one.
    EXPECT_TRUE(leaf.isA(right));
    EXPECT_TRUE(leaf.isA(left));
    EXPECT_FALSE(left.isA(right));
}

TEST(TypeRegistryTest, EngineTypesAreRegisteredByName) {
    struct Case {
        const char* name;
        const Type* type;
    };
    // Lookup takes the name a type was defined with, which need not be its C++ name:
    // core::Exception is found as plain "Exception", IOException with its namespaces.
    const Case cases[] = {
        {"Exception", &core::Exception::sType},
        {"IllegalStateException", &core::IllegalStateException::sType},
        {"norvo::stream::IOException", &norvo::stream::IOException::sType},
        {"norvo::stream::ConnectTimeoutException", &norvo::stream::ConnectTimeoutException::sType},
        {"HTTPException", &norvo::HTTPException::sType},
        {"", nullptr},
        {"NoSuchType", nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TypeRegistry::instance().lookup(c.name), c.type) << c.name;
    }
    // For these names only the presence of an entry is checked. The last one shows that a name is
    // plain text to the registry, spaces and angle brackets included.
    for (const char* name : {"Runnable", "Thread", "GenericProcess", "HTTPData",
                             "FunctorCallbackInterface <TRet coma F coma VARIABLE_ARGS_DECL>"}) {
        EXPECT_NE(TypeRegistry::instance().lookup(name), nullptr) << name;
    }
    EXPECT_TRUE(TypeRegistry::instance().lookup("Thread")->isA(*TypeRegistry::instance().lookup("Runnable")));
}

// Two distinct records share one name. The second registrar finds the name taken, so leaving the
// inner scope must not touch the entry; leaving the outer scope, where the first registrar ends,
// removes it.
TEST(TypeRegistryTest, FirstRegistrationWinsAndOnlyItsRegistrarRemovesIt) {
    static constinit const Type first{"TypeTest::Duplicate"};
    static constinit const Type second{"TypeTest::Duplicate"};
    TypeRegistry& registry = TypeRegistry::instance();
    {
        core::TypeRegistrar firstRegistrar(first);
        {
            core::TypeRegistrar secondRegistrar(second);
            EXPECT_EQ(registry.lookup("TypeTest::Duplicate"), &first);
        }
        EXPECT_EQ(registry.lookup("TypeTest::Duplicate"), &first) << "the loser's exit removed the winner";
    }
    EXPECT_EQ(registry.lookup("TypeTest::Duplicate"), nullptr);
    // A null name or a null type must be tolerated, and the latter must leave no entry behind.
    registry.registerType(nullptr, &first);
    registry.registerType("TypeTest::NoType", nullptr);
    EXPECT_EQ(registry.lookup("TypeTest::NoType"), nullptr);
}

// 'A' is 0x41 and 'a' is 0x61, so "Ab" comes before "a" although it is longer. Equal strings are
// not less than each other, which an ordered container needs to recognise a key it already has.
TEST(LessStrTest, OrdersBytesAsUnsignedWithPrefixesFirst) {
    const core::less_str less;
    EXPECT_TRUE(less("Ab", "a"));
    EXPECT_TRUE(less("a", "ab"));
    EXPECT_FALSE(less("ab", "a"));
    EXPECT_FALSE(less("a", "a"));
    // As a signed char 0xC3 would be -61 and sort before 'z' (0x7A); the comparison has to be
    // unsigned.
    EXPECT_TRUE(less("z", "\xC3\xA9")) << "bytes above 0x7F sort after ASCII";
}

class Named : public core::IRefCount {
public:
    explicit Named(std::string name, std::vector<std::string>* deaths = nullptr)
        : mName(std::move(name)), mDeaths(deaths) {}
    // Runs when the last reference goes or on an explicit delete, so the vector shows exactly when
    // a map let go of an object.
    ~Named() override {
        if (mDeaths != nullptr) {
            mDeaths->push_back(mName);
        }
    }
    std::string mName;

private:
    // Not owned, and it must outlive the object; null means the death is not recorded.
    std::vector<std::string>* mDeaths;
};

// The constructor argument is the value handed out for missing keys. put returns true only when it
// replaced an entry, and getOrInsert, unlike get, stores the default: the size goes from 2 to 3.
TEST(CKHashMapTest, PutGetAndGetOrInsert) {
    core::CKHashMapValue<int> map(-1);
    EXPECT_FALSE(map.put("b", 2));
    EXPECT_FALSE(map.put("a", 1));
    EXPECT_TRUE(map.put("b", 3));
    EXPECT_EQ(map.size(), 2u);
    EXPECT_EQ(map.get("b"), 3);
    EXPECT_EQ(map.get("missing"), -1);
    EXPECT_EQ(map.size(), 2u) << "get inserted the missing key";
    EXPECT_EQ(map.getOrInsert("c"), -1);
    EXPECT_EQ(map.size(), 3u);
    EXPECT_TRUE(map.contains("c"));
}

TEST(CKHashMapTest, KeysAreOwnedCopiesIteratedInLessStrOrder) {
    core::CKHashMapValue<int> map;
    std::string key = "ab";
    map.put(key.c_str(), 1);
    // Overwrites the buffer the key was put from. Had the map kept the pointer, the entry would
    // now read "zz" in the list below.
    key = "zz";
    map.put("a", 2);
    map.put("Ab", 3);
    std::vector<std::string> order;
    for (const auto& [name, value] : map) {
        order.emplace_back(name);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"Ab", "a", "ab"}));
}

// The count of kept is followed through the map's life: 2 while the map holds it, 1 after remove,
// and 1 again once the map is destroyed.
TEST(CKHashMapTest, CountedValuesHoldOneReferencePerEntry) {
    std::vector<std::string> deaths;
    core::SmartPtr<Named> kept(new Named("kept", &deaths));
    {
        core::CKHashMap<core::SmartPtr<Named>> map;
        map.put("x", kept);
        map.put("y", core::SmartPtr<Named>(new Named("replaced", &deaths)));
        EXPECT_EQ(kept->getRefCount(), 2);
        // The entry held the only reference to "replaced", so overwriting it deletes that object
        // at once.
        map.put("y", core::SmartPtr<Named>(new Named("second", &deaths)));
        EXPECT_EQ(deaths, std::vector<std::string>{"replaced"});
        EXPECT_EQ(map.get("none"), nullptr);
        EXPECT_TRUE(map.remove("x"));
        EXPECT_EQ(kept->getRefCount(), 1);
        // Put back so that the map's destructor has a shared object to release as well as
        // "second", which it alone owns.
        map.put("x", kept);
    }
    EXPECT_EQ(deaths, (std::vector<std::string>{"replaced", "second"}));
    EXPECT_EQ(kept->getRefCount(), 1);
}

TEST(CKHashMapTest, RawPointersAreDeletedOnlyWhenTheDisposeFlagIsSet) {
    std::vector<std::string> deaths;
    Named keptAlive("keptAlive");
    {
        core::CKHashMap<Named*> map;
        map.put("a", &keptAlive);
        // The flag is not set yet, so clear only forgets the pointer. keptAlive is a local object
        // and must never reach delete, which is why the map is emptied before setDispose(true).
        map.clear();
        EXPECT_EQ(map.size(), 0u);
        map.setDispose(true);
        map.put("b", new Named("b1", &deaths));
        // With the flag set, replacing a value deletes the old one immediately, and the later
        // clear deletes b2.
        map.put("b", new Named("b2", &deaths));
        EXPECT_EQ(deaths, std::vector<std::string>{"b1"});
        map.clear();
        EXPECT_EQ(deaths, (std::vector<std::string>{"b1", "b2"}));
    }
}

class ResolvingMap : public core::CKHashMap<core::SmartPtr<Named>> {
public:
    core::SmartPtr<Named> getDefault(const char* key) override { return new Named(std::string("resolved:") + key); }
};

// The second getOrInsert must return the very same object, which shows that the default was stored
// and not made anew. The lookup of "other" shows that get does not call getDefault.
TEST(CKHashMapTest, GetOrInsertAsksTheOverridableDefaultForTheMissingKey) {
    ResolvingMap map;
    core::SmartPtr<Named> value = map.getOrInsert("brick");
    EXPECT_EQ(value->mName, "resolved:brick");
    EXPECT_EQ(map.getOrInsert("brick"), value);
    EXPECT_EQ(map.get("other"), nullptr) << "get never resolves";
}

// A default that registers the key with another value before it returns:
// the registered entry is the one the map keeps and hands out.
class RegisteringMap : public core::CKHashMap<core::SmartPtr<Named>> {
public:
    // Changes the map while getOrInsert is still running on it, so getOrInsert cannot rely on the
    // key still being absent when this returns.
    core::SmartPtr<Named> getDefault(const char* key) override {
        registered = new Named(std::string("registered:") + key);
        put(key, registered);
        return new Named(std::string("returned:") + key);
    }
    core::SmartPtr<Named> registered;
};

TEST(CKHashMapTest, GetOrInsertKeepsTheEntryTheDefaultRegistered) {
    RegisteringMap map;
    // getDefault puts "registered:brick" under the key and returns "returned:brick". The entry
    // already there wins, the returned object is dropped, and the map ends with one entry.
    core::SmartPtr<Named> value = map.getOrInsert("brick");
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->mName, "registered:brick");
    EXPECT_EQ(map.get("brick"), map.registered);
    EXPECT_EQ(map.size(), 1u);
    // Entry, member and local: no reference is left over from the returned one.
    EXPECT_EQ(map.registered->getRefCount(), 3);
}

} // namespace
