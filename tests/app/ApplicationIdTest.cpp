#include "app/ApplicationId.h"

#include <gtest/gtest.h>

namespace {

TEST(ApplicationId, FromTheExecutablesFileName) {
    const struct {
        const char* mPath;
        const char* mId;
    } cases[] = {
        {"C:\\Apps\\setup_4711_x.exe", "4711"},
        {"C:\\Apps\\setup.exe", "0"},
        {"C:\\Apps\\a_1_b", "0"},           // "_1_b" is only 4 characters
        {"C:\\Apps\\a_1_bc", "0"},          // 5 characters are still too short
        {"C:\\Apps\\a_1_bcd", "1"},         // 6 are enough
        {"C:\\Apps\\setup_12345.exe", "0"}, // no second underscore
        {"C:\\my_dir\\setup.exe", "0"},     // folders do not count
        {"C:\\my_dir_x\\setup_7_.exe", "7"},
        {"D:/games/run_77_.exe", "77"},
        {"C:\\x\\a__b.exe", ""},
        {"/usr/local/bin/norvo_beta_2", "beta"}, // not required to be numeric
        {"setup_42_x.exe", "42"},                 // no folder at all
        {"", "0"},
        {"C:\\Apps\\", "0"},
    };
    for (const auto& path : cases) {
        EXPECT_EQ(path.mId, norvo::app::applicationIdFromPath(path.mPath)) << path.mPath;
    }
}

} // namespace
