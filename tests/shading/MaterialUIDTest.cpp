// Material identities: the built-in identity texts, the manager's order and
// the two int32 stream fields in both byte orders and on failure.

#include "object/ObjectTestSupport.h"

#include "object/IOException.h"
#include "object/MemoryStream.h"
#include "object/Serializable.h"
#include "shading/MaterialUID.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

namespace norvo::test {
namespace {

using renderer::MaterialUID;
using renderer::MaterialUIDLess;

// The arguments are in stream order, low word first, while the ordering below looks at the high
// word first.
MaterialUID uidOf(std::uint32_t low, std::uint32_t high) {
    MaterialUID uid;
    uid.hash.valueLO = low;
    uid.hash.valueHI = high;
    return uid;
}

// Matches the address format of the exception messages: upper-case hex, padded on the left with
// spaces to eight places.
std::string hex8(const void* address) {
    char text[16];
    std::snprintf(text, sizeof text, "%8X", core::streamAddress(address));
    return text;
}

TEST(MaterialUIDTest, HashesTheBuiltInIdentityTextsLowWordPrimary) {
    struct Case {
        const char* text;
        std::uint32_t low;
        std::uint32_t high;
    };
    const Case cases[] = {
        {"StandardMaterial:StandardMaterial", 0x5accbbceU, 0xe1625a04U},
        {"SimpleMaterial:SimpleMaterial:<error.shader>", 0x43d18bb8U, 0x50ddc3eaU},
        {"SimpleMaterial:SimpleMaterial:<default.shader>", 0x96408fd6U, 0xd7403287U},
        // A simple material whose shader was never named.
        {"SimpleMaterial:SimpleMaterial:", 0x81f8c5a6U, 0x70387ca8U},
        {"", 0xdeadbeefU, 0xdeadbeefU},
        {"Four score and seven years ago", 0x17770551U, 0xce7226e6U},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.text);
        const MaterialUID uid = MaterialUID::ofText(test.text);
        // The low word is the first result of hashlittle2 and the high word the second, both
        // seeded with 0: the "Four score" text gives 0x17770551 and 0xce7226e6 in that order.
        EXPECT_EQ(uid.hash.valueLO, test.low);
        EXPECT_EQ(uid.hash.valueHI, test.high);
        EXPECT_EQ(MaterialUID::ofText(test.text), uid);
    }
}

TEST(MaterialUIDTest, OrdersByHighWordThenLowWord) {
    std::map<MaterialUID, int, MaterialUIDLess> map;
    // The values spell out the halves of their keys, so 12 stands for low 1 and high 2.
    map[uidOf(1, 2)] = 12;
    map[uidOf(2, 1)] = 21;
    map[uidOf(0xffffffffU, 0)] = 90;
    map[uidOf(0, 2)] = 2;
    map[uidOf(1, 2)] = 120;  // the same UID: one entry
    std::vector<int> order;
    for (const auto& [uid, value] : map) {
        order.push_back(value);
    }
    // By high word the keys run (0xffffffff, 0), (2, 1), (0, 2), (1, 2), with the low word
    // deciding between the last two. Comparing the low word first would give 2, 120, 21, 90
    // instead.
    EXPECT_EQ(order, (std::vector<int>{90, 21, 2, 120}));
    EXPECT_FALSE(uidOf(1, 2) == uidOf(2, 1));
}

TEST(MaterialUIDTest, WritesLowThenHighAndReadsBackInBothByteOrders) {
    const MaterialUID uid = uidOf(0x5accbbceU, 0xe1625a04U);
    for (bool swapped : {false, true}) {
        SCOPED_TRACE(swapped ? "swapped" : "native");
        stream::MemoryStream out;
        out.mSwapBytes = swapped;
        uid.serialize(out);
        // Swapping turns the bytes within each word, not the order of the words: 0x5accbbce is
        // written as ce bb cc 5a or as 5a cc bb ce, and the low word comes first both times.
        const Bytes expected = swapped ? Bytes().be32(0x5accbbceU).be32(0xe1625a04U)
                                       : Bytes().le32(0x5accbbceU).le32(0xe1625a04U);
        EXPECT_EQ(out.bytes(), expected.vec());

        stream::MemoryStream in(stream::MemoryStream::kView, out.bytes().data(), out.bytes().size());
        // The reader needs the same setting as the writer, as the stream holds no hint of its byte
        // order.
        in.mSwapBytes = swapped;
        MaterialUID read;
        read.deserialize(in);
        EXPECT_EQ(read, uid);
        EXPECT_EQ(in.available(), 0);
    }
}

TEST(MaterialUIDTest, AShortReadThrowsNamingTheHalfAndKeepsTheOldValue) {
    // Four bytes are enough for the low word, 7, so it is the read of the high word that fails.
    const Bytes oneHalf = Bytes().le32(7);
    stream::MemoryStream in(stream::MemoryStream::kView, oneHalf.vec().data(), oneHalf.size());
    MaterialUID uid = uidOf(1, 2);
    try {
        uid.deserialize(in);
        FAIL() << "no exception";
    } catch (const stream::IOException& e) {
        EXPECT_EQ(e.getMessage(),
                     ("Error deserializing object [" + hex8(&uid) + "]: MaterialUID::hash.valueHI"));
    }
    // The value is still (1, 2) and not (7, 2): nothing is stored until both halves have been
    // read.
    EXPECT_EQ(uid, uidOf(1, 2));
}

TEST(MaterialUIDTest, AFailedWriteThrowsNamingTheHalf) {
    struct Case {
        std::size_t limit;
        const char* label;
    };
    // A limit of 0 bytes stops the first word; a limit of 4 lets it through and stops the second.
    for (const Case& test : {Case{0, "MaterialUID::hash.valueLO"}, Case{4, "MaterialUID::hash.valueHI"}}) {
        SCOPED_TRACE(test.label);
        LimitedStream out(test.limit);
        const MaterialUID uid = uidOf(1, 2);
        try {
            uid.serialize(out);
            FAIL() << "no exception";
        } catch (const stream::IOException& e) {
            // Write errors put an @ before the address, which read errors do not.
            EXPECT_EQ(e.getMessage(),
                         ("Error serializing object [@" + hex8(&uid) + "]: " + test.label));
        }
    }
}

} // namespace
} // namespace norvo::test
