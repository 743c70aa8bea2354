// Checks the pictures norvo-view drew of the example scenes (run by ctest
// after example_scenes_view, with NORVO_EXAMPLE_VIEWS naming the folder it
// drew into): each has the committed picture's size, the chosen pixels'
// exact values, and differs from the committed picture by at most 2 per
// channel anywhere.

#include "ExamplePictures.h"

#include "os/Images.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// Compares pictures already on disk and draws nothing itself. For each entry of the shared picture
// table it loads the drawn and the committed PNG, insists on equal sizes, tests the chosen pixels
// exactly, and then scans the whole image for the largest channel difference. The size checks have
// to come first because the scan uses one pair of coordinates for both images.
const fs::path kCommitted = NORVO_EXAMPLES_DIR;
constexpr int kTolerance = 2;

std::array<int, 4> rgbaAt(const norvo::os::Image& image, int x, int y) {
    // Alpha starts at 255, so a three-channel picture reads as opaque and can be compared with a
    // four-channel one.
    std::array<int, 4> rgba{0, 0, 0, 255};
    const std::size_t at =
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.mWidth) + static_cast<std::size_t>(x)) *
        static_cast<std::size_t>(image.mChannels);
    for (int c = 0; c < image.mChannels; ++c) {
        rgba[static_cast<std::size_t>(c)] = image.mPixels[at + static_cast<std::size_t>(c)];
    }
    return rgba;
}

TEST(ExampleViewCheck, NorvoViewDrawsEachSceneAsCommitted) {
    const char* folder = std::getenv("NORVO_EXAMPLE_VIEWS");
    ASSERT_NE(folder, nullptr) << "NORVO_EXAMPLE_VIEWS names the folder norvo-view drew into";
    // example_scenes_view leaves this instead of pictures when it had no display.
    if (fs::exists(fs::path(folder) / "skipped.txt")) {
        // A skip rather than a failure, so a machine without a display doesn't break the run.
        GTEST_SKIP() << "norvo-view drew nothing: no display";
    }
    for (const norvo::testing::ExamplePicture& picture : norvo::testing::examplePictures()) {
        const std::string name = fs::path(picture.scene).replace_extension(".png").string();
        norvo::os::Image drawn;
        norvo::os::Image committed;
        std::string error;
        ASSERT_TRUE(norvo::os::Images::instance().readPng((fs::path(folder) / name).string(), drawn, error)) << error;
        ASSERT_TRUE(norvo::os::Images::instance().readPng((kCommitted / name).string(), committed, error)) << error;
        ASSERT_EQ(drawn.mWidth, norvo::testing::kExamplePictureWidth) << name;
        ASSERT_EQ(drawn.mHeight, norvo::testing::kExamplePictureHeight) << name;
        ASSERT_EQ(committed.mWidth, drawn.mWidth) << name;
        ASSERT_EQ(committed.mHeight, drawn.mHeight) << name;

        for (const norvo::testing::PictureProbe& probe : picture.probes) {
            // No tolerance here: a chosen pixel that is off by 1 fails, though the scan below
            // would accept it.
            EXPECT_EQ(rgbaAt(drawn, probe.x, probe.y), probe.rgba)
                << name << ": " << probe.what << " at " << probe.x << "," << probe.y;
        }
        int worst = 0;
        int worstX = 0;
        int worstY = 0;
        for (int y = 0; y < drawn.mHeight; ++y) {
            for (int x = 0; x < drawn.mWidth; ++x) {
                const std::array<int, 4> a = rgbaAt(drawn, x, y);
                const std::array<int, 4> b = rgbaAt(committed, x, y);
                for (std::size_t c = 0; c < 4; ++c) {
                    const int difference = std::abs(a[c] - b[c]);
                    // Strictly greater, so among equal differences the first pixel in row order is
                    // the one reported.
                    if (difference > worst) {
                        worst = difference;
                        worstX = x;
                        worstY = y;
                    }
                }
            }
        }
        // One check per picture, made after the scan, names the worst pixel instead of reporting
        // every one that differs. A worst difference of 2 passes and 3 fails.
        EXPECT_LE(worst, kTolerance) << name << ": largest difference from examples/" << name << " at " << worstX
                                     << "," << worstY;
    }
}

} // namespace
