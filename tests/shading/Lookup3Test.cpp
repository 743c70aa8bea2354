// hashlittle2 against the published self-test values and at the block
// boundaries of its 12-byte loop.

#include "shading/Lookup3.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace norvo::test {
namespace {

using renderer::hashlittle2;

constexpr std::string_view kFourScore = "Four score and seven years ago";

struct HashCase {
    std::string_view text;
    std::uint32_t seedC;
    std::uint32_t seedB;
    std::uint32_t expectedC;
    std::uint32_t expectedB;
};

// Hashes a heap copy of exactly the text's length, so that a read past the
// key is a sanitizer finding.
void hashExact(std::string_view text, std::uint32_t& c, std::uint32_t& b) {
    auto copy = std::make_unique<char[]>(text.size() == 0 ? 1 : text.size());
    std::memcpy(copy.get(), text.data(), text.size());
    hashlittle2(text.size() == 0 ? nullptr : copy.get(), text.size(), &c, &b);
}

TEST(Lookup3Test, MatchesThePublishedSelfTestValues) {
    const HashCase cases[] = {
        {"", 0, 0, 0xdeadbeefU, 0xdeadbeefU},
        {"", 0, 0xdeadbeefU, 0xbd5b7ddeU, 0xdeadbeefU},
        {"", 0xdeadbeefU, 0xdeadbeefU, 0x9c093ccdU, 0xbd5b7ddeU},
        {kFourScore, 0, 0, 0x17770551U, 0xce7226e6U},
        {kFourScore, 0, 1, 0xe3607caeU, 0xbd371de4U},
        {kFourScore, 1, 0, 0xcd628161U, 0x6cbea4b3U},
    };
    for (const HashCase& test : cases) {
        SCOPED_TRACE(testing::Message() << '"' << test.text << "\" seeds " << std::hex << test.seedC << ' '
                                        << test.seedB);
        std::uint32_t c = test.seedC;
        std::uint32_t b = test.seedB;
        hashExact(test.text, c, b);
        EXPECT_EQ(c, test.expectedC);
        EXPECT_EQ(b, test.expectedB);
    }
}

// Values from a separate implementation of the published word-at-a-time
// path (masked tail words); 12 is a whole last block without a mix in the
// loop, 13 and 24 take one loop mix with a 1- and a 12-byte tail.
TEST(Lookup3Test, HandlesEveryTailLengthAroundTheBlockBoundaries) {
    const HashCase cases[] = {
        {kFourScore.substr(0, 11), 0, 0, 0x17f84dafU, 0xe7d4c1a5U},
        {kFourScore.substr(0, 12), 0, 0, 0xccda323bU, 0x1989c1e7U},
        {kFourScore.substr(0, 13), 0, 0, 0x114345a2U, 0xfdd181f5U},
        {kFourScore.substr(0, 24), 0, 0, 0x4eaa9b13U, 0x36091d4dU},
        {kFourScore.substr(0, 25), 0, 0, 0x2b885021U, 0x4410ddb2U},
    };
    for (const HashCase& test : cases) {
        SCOPED_TRACE(testing::Message() << "length " << test.text.size());
        std::uint32_t c = 0;
        std::uint32_t b = 0;
        hashExact(test.text, c, b);
        EXPECT_EQ(c, test.expectedC);
        EXPECT_EQ(b, test.expectedB);
    }
}

TEST(Lookup3Test, GivesTheSameHashAtEveryAlignment) {
    std::vector<char> buffer(kFourScore.size() + 4);
    for (std::size_t offset = 0; offset < 4; ++offset) {
        SCOPED_TRACE(testing::Message() << "offset " << offset);
        std::memcpy(buffer.data() + offset, kFourScore.data(), kFourScore.size());
        std::uint32_t c = 0;
        std::uint32_t b = 0;
        hashlittle2(buffer.data() + offset, kFourScore.size(), &c, &b);
        EXPECT_EQ(c, 0x17770551U);
        EXPECT_EQ(b, 0xce7226e6U);
    }
}

} // namespace
} // namespace norvo::test
