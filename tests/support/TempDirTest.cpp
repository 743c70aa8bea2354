// The tests' temporary directories: each one fresh, empty and its own, and
// gone with everything in it once the object goes.

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace norvo::test {
namespace {

namespace fs = std::filesystem;

TEST(TempDirTest, EachIsAFreshDirectoryOfItsOwnAndGoesWithItsContents) {
    fs::path first;
    fs::path second;
    {
        const TempDir a("support");
        const TempDir b("support");
        first = a.path();
        second = b.path();
        EXPECT_NE(first, second);
        for (const fs::path& dir : {first, second}) {
            ASSERT_TRUE(fs::is_directory(dir)) << dir.string();
            EXPECT_TRUE(fs::is_empty(dir)) << dir.string();
            // Compared as names: Wine's file identities make equivalent() unreliable.
            EXPECT_EQ((dir.parent_path() / "").lexically_normal(), (fs::temp_directory_path() / "").lexically_normal())
                << dir.string();
            const std::string name = dir.filename().string();
            EXPECT_EQ(name.substr(0, 14), "norvo-support-") << name;
            EXPECT_EQ(name.size(), 14u + 16u) << name;
        }
        fs::create_directories(a / "nested" / "deeper");
        std::ofstream(a / "nested" / "deeper" / "file.bin") << "x";
        EXPECT_EQ(a / "file", first / "file");
    }
    EXPECT_FALSE(fs::exists(first)) << first.string();
    EXPECT_FALSE(fs::exists(second)) << second.string();
}

} // namespace
} // namespace norvo::test
