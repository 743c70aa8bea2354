#include "renderer/gl/GLGammaRamp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using norvo::renderer::gl::computeGammaRamp;

TEST(GLGammaRampTest, GammaOneIsTheIdentityRamp) {
    const norvo::os::GammaRamp ramp = computeGammaRamp(1.0f, 1.0f, 1.0f);
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(ramp.red[i], i * 256) << i;
        ASSERT_EQ(ramp.green[i], i * 256) << i;
        ASSERT_EQ(ramp.blue[i], i * 256) << i;
    }
}

TEST(GLGammaRampTest, ExactReciprocalWouldLoseTwentyFourEntries) {
    // Why the single-precision step matters: with the exact 1/255 these
    // entries come out one lower than with the float step.
    std::vector<int> lower;
    for (int i = 0; i < 256; ++i) {
        const int exact = static_cast<int>(std::pow(i * (1.0 / 255.0), 1.0) * 255.0);
        if (exact != i) {
            lower.push_back(i);
        }
    }
    ASSERT_EQ(lower.size(), 24u);
    EXPECT_EQ(lower[0], 33);
    EXPECT_EQ(lower[1], 37);
    EXPECT_EQ(lower[2], 41);
}

TEST(GLGammaRampTest, ChannelsTakeTheirOwnGamma) {
    const norvo::os::GammaRamp ramp = computeGammaRamp(2.0f, 0.0f, -1.0f);
    // 255 * (64/255)^0.5 = 127.75, truncated.
    EXPECT_EQ(ramp.red[64], 127 * 256);
    EXPECT_EQ(ramp.red[255], 255 * 256);
    EXPECT_EQ(ramp.red[0], 0);
    // Zero and negative gammas use the exponent 2: 255 * (128/255)^2 = 64.25.
    EXPECT_EQ(ramp.green[128], 64 * 256);
    EXPECT_EQ(ramp.blue[128], 64 * 256);
    EXPECT_EQ(ramp.green[255], 255 * 256);
}

// Gammas near zero: every entry below 255 underflows to 0, the last one
// overshoots. 1e-5 makes the last entry 256.51, which the cap must turn into
// 255 (uncapped, 256 << 8 wraps to 0 in 16 bits); 1e-30 makes pow infinite,
// which must not reach the integer cast; 0.01 stays finite below the cap.
TEST(GLGammaRampTest, ExtremeGammasAreCappedAt255) {
    const norvo::os::GammaRamp ramp = computeGammaRamp(1e-5f, 1e-30f, 0.01f);
    for (int i = 0; i < 255; ++i) {
        ASSERT_EQ(ramp.red[i], 0) << i;
        ASSERT_EQ(ramp.green[i], 0) << i;
    }
    EXPECT_EQ(ramp.red[255], 255 * 256);
    EXPECT_EQ(ramp.green[255], 255 * 256);

    struct Entry {
        int index;
        int level;
    };
    // 255 * (i/255)^100: 35.2 at 250, 172.1 at 254, 255.0015 at 255.
    for (const Entry entry : {Entry{0, 0}, Entry{128, 0}, Entry{200, 0}, Entry{250, 35}, Entry{254, 172},
                              Entry{255, 255}}) {
        EXPECT_EQ(ramp.blue[entry.index], entry.level * 256) << entry.index;
    }
}

} // namespace
