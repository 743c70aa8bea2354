// norvo-view's command line: what each form gives, and what is refused.

#include "viewer/ViewerOptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using norvo::viewer::parseImageSize;
using norvo::viewer::parseViewerOptions;
using norvo::viewer::ViewerOptions;
using Args = std::vector<std::string>;

// The scene name stands between options here, so its place on the command line does not matter.
TEST(ViewerOptionsTest, EveryOptionLandsInItsField) {
    ViewerOptions options;
    ASSERT_EQ(parseViewerOptions({"--size", "320x200", "scene.norvo", "--camera", "side", "--out", "shot.png",
                                  "--textures", "a", "--textures", "b/c", "--verbose"},
                                 options),
              "");
    EXPECT_EQ(options.mScene, "scene.norvo");
    EXPECT_EQ(options.mOutput, "shot.png");
    EXPECT_EQ(options.mWidth, 320u);
    EXPECT_EQ(options.mHeight, 200u);
    EXPECT_EQ(options.mCamera, "side");
    // A repeated --textures adds a folder instead of replacing the last one, and the order given
    // is kept.
    EXPECT_EQ(options.mTextureFolders, (std::vector<std::filesystem::path>{"a", "b/c"}));
    EXPECT_TRUE(options.mVerbose);
    EXPECT_FALSE(options.mHelp);

    // The same object is parsed into again, so the parser must first put every field back to its
    // default; otherwise the size, camera, folders and verbose flag of the first call would
    // remain.
    ASSERT_EQ(parseViewerOptions({"s.norvo", "-o", "o.png"}, options), "");
    EXPECT_EQ(options.mWidth, 640u);
    EXPECT_EQ(options.mHeight, 480u);
    EXPECT_TRUE(options.mCamera.empty());
    EXPECT_TRUE(options.mTextureFolders.empty());
    EXPECT_FALSE(options.mVerbose);

    // Help is accepted alone: the checks for a scene and an output file must not apply to it.
    ASSERT_EQ(parseViewerOptions({"--help"}, options), "");
    EXPECT_TRUE(options.mHelp);
}

TEST(ViewerOptionsTest, DoubleDashEndsTheOptions) {
    ViewerOptions options;
    // Without the double dash, a name that begins with a dash would be taken for an option.
    ASSERT_EQ(parseViewerOptions({"--out", "o.png", "--", "-odd.norvo"}, options), "");
    EXPECT_EQ(options.mScene, "-odd.norvo");
    EXPECT_EQ(options.mOutput, "o.png");
    // After it even --help and "--" are file names.
    ASSERT_EQ(parseViewerOptions({"-o", "o.png", "--", "--help"}, options), "");
    EXPECT_FALSE(options.mHelp);
    EXPECT_EQ(options.mScene, "--help");
    ASSERT_EQ(parseViewerOptions({"-o", "o.png", "--", "--"}, options), "");
    EXPECT_EQ(options.mScene, "--");
    // Here --out is a second file name, so the complaint is about two scenes and not about a lack
    // of output.
    EXPECT_EQ(parseViewerOptions({"--", "a.norvo", "--out", "o.png"}, options),
              "only one scene file, got 'a.norvo' and '--out'");
    EXPECT_EQ(parseViewerOptions({"s.norvo", "--", "t.norvo", "--out", "o.png"}, options),
              "only one scene file, got 's.norvo' and 't.norvo'");
    // The first double dash is only a separator and does not count as the scene.
    EXPECT_EQ(parseViewerOptions({"--out", "o.png", "--"}, options), "no scene file given");
}

// The expected texts also fix the order of the checks: an empty command line lacks both files, yet
// only the scene is reported. An empty value for --textures is refused just like none at all, and
// a refused size is quoted only if one was given.
TEST(ViewerOptionsTest, WrongCommandLinesSayWhatIsWrong) {
    const struct {
        Args args;
        const char* problem;
    } cases[] = {
        {{}, "no scene file given"},
        {{"s.norvo"}, "no --out IMAGE.png given"},
        {{"s.norvo", "--out"}, "--out needs the PNG file to write"},
        {{"s.norvo", "t.norvo", "--out", "o.png"}, "only one scene file, got 's.norvo' and 't.norvo'"},
        {{"s.norvo", "--out", "o.png", "--fast"}, "unknown option '--fast'"},
        {{"s.norvo", "--out", "o.png", "--camera"}, "--camera needs a camera name"},
        {{"s.norvo", "--out", "o.png", "--textures", ""}, "--textures needs a folder"},
        {{"s.norvo", "--out", "o.png", "--size"}, "--size needs WIDTHxHEIGHT, each from 1 to 8192"},
        {{"s.norvo", "--out", "o.png", "--size", "0x10"}, "--size needs WIDTHxHEIGHT, each from 1 to 8192 (got '0x10')"},
    };
    for (const auto& c : cases) {
        ViewerOptions options;
        EXPECT_EQ(parseViewerOptions(c.args, options), c.problem);
    }
}

TEST(ViewerOptionsTest, SizesAreTwoSidesFromOneTo8192) {
    // The width and height of the refused rows are not compared with anything. '0x10' style input
    // is no hexadecimal number but a width of 0, so it fails just as 10x0 does, while a capital X
    // is as good as a small one.
    const struct {
        const char* text;
        bool valid;
        std::uint32_t width, height;
    } cases[] = {
        {"64x48", true, 64, 48},     {"1X1", true, 1, 1},        {"8192x8192", true, 8192, 8192},
        {"8193x10", false, 0, 0},    {"10x0", false, 0, 0},      {"x10", false, 0, 0},
        {"10x", false, 0, 0},        {"-5x5", false, 0, 0},      {"+5x5", false, 0, 0},
        {"10x10x10", false, 0, 0},   {"ax4", false, 0, 0},       {"4 x4", false, 0, 0},
        {"99999999999x1", false, 0, 0}, {"", false, 0, 0},
    };
    for (const auto& c : cases) {
        // Marker values that no valid row contains: a refused text must leave both outputs as they
        // were, even when its first side is fine, as in 10x0.
        std::uint32_t width = 7;
        std::uint32_t height = 9;
        EXPECT_EQ(parseImageSize(c.text, width, height), c.valid) << c.text;
        EXPECT_EQ(width, c.valid ? c.width : 7u) << c.text;
        EXPECT_EQ(height, c.valid ? c.height : 9u) << c.text;
    }
}

} // namespace
