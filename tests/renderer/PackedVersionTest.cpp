/*
 * Checks how version texts turn into one packed 32-bit number and how such numbers are ordered. A
 * null, empty or non-numeric start gives 0, as does a text of zeros; otherwise up to four dotted
 * pieces count and later text is dropped.
 */
#include "renderer/PackedVersion.h"

#include <gtest/gtest.h>

namespace {

using norvo::renderer::packVersion;
using norvo::renderer::parseVersion;

TEST(PackedVersionTest, ParsesVersionTexts) {
    struct Case {
        const char* text;
        std::uint32_t packed;
    };
    const Case cases[] = {
        {nullptr, 0},
        {"", 0},
        {"1.5.0", packVersion(1, 5, 0)},
        {"4.2", packVersion(4, 2)},
        {"3.3.0", packVersion(3, 3, 0)},
        // The third piece runs into the vendor's "301.42" and is too long.
        {"2.1.2 NVIDIA 301.42", packVersion(2, 1)},
        {"1.20", packVersion(1, 20)},
        {"1.2.1", packVersion(1, 2, 1)},
        {"1.2.3.4.5", packVersion(1, 2, 3, 4)},
        {"4.6.0 NVIDIA 535.54", packVersion(4, 6, 0)},
        {"2.1 Mesa 7.0.4", packVersion(2, 1)},
        {"4.5 (Compatibility Profile) Mesa 22.3.6", packVersion(4, 5)},
        {"1.4 (2.1 Mesa 7.0.4)", packVersion(1, 4)},
        {"4.50", packVersion(4, 50)},
        {"OpenGL ES 3.2", 0},
        {"0.0.0.0", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseVersion(c.text), c.packed) << (c.text != nullptr ? c.text : "(null)");
    }
}

TEST(PackedVersionTest, PackedVersionsCompareAsUnsignedNumbers) {
    EXPECT_EQ(packVersion(2, 1), 0x02010000u);
    // Each piece takes one byte, the major highest: 1.2 is 0x01020000, 1.2.1 is 0x01020100 and 1.3
    // is 0x01030000. 1.20 is 0x01140000, since 20 is one number and not two digits.
    EXPECT_LT(packVersion(1, 2), packVersion(1, 2, 1));
    EXPECT_LT(packVersion(1, 2, 1), packVersion(1, 3));
    EXPECT_LT(packVersion(1, 20), packVersion(2, 0));
}

} // namespace
