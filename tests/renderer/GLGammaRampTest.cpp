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

TEST(GLGammaRampTest, EntriesAreCappedAt255) {
    const norvo::os::GammaRamp ramp = computeGammaRamp(0.01f, 1e-30f, 1.0f);
    for (int i = 0; i < 256; ++i) {
        EXPECT_LE(ramp.red[i], 255 * 256);
        EXPECT_LE(ramp.green[i], 255 * 256);
    }
    EXPECT_EQ(ramp.red[255], 255 * 256);
}

} // namespace
