/*
 * Reads text values through MachineRegistry from the fixture's fake system and checks which
 * lengths are accepted. A refused or missing value puts the default into the destination, and the
 * key is closed again either way.
 */
#include "ProbeFixture.h"

#include <gmock/gmock.h>

namespace {

using norvo::platform::kProcessorKeyPath;
using norvo::platform::MachineRegistry;
using ::testing::IsEmpty;

using MachineRegistryRead = norvo::testing::ProbeFixture;

TEST_F(MachineRegistryRead, TextMustBeNonEmptyAndFitTheDestination) {
    const struct {
        // The longest accepted text is 255 characters; 256 is refused whole, not cut to fit.
        const char* mLabel;
        std::string mValue;
        bool mOk;
    } cases[] = {
        {"ordinary", "AuthenticAMD", true},
        {"255 characters", std::string(255, 'a'), true},
        {"256 characters", std::string(256, 'a'), false},
        {"259 characters", std::string(259, 'a'), false},
        {"longer than the query buffer", std::string(300, 'a'), false},
        {"empty", "", false},
    };
    MachineRegistry registry(mSystem, mLog);
    for (const auto& value : cases) {
        mSystem.setMachineText(kProcessorKeyPath, "Text", value.mValue);
        // The old content must be gone after success and failure alike.
        std::string destination = "old";
        EXPECT_EQ(value.mOk, registry.readText(kProcessorKeyPath, "Text", destination, "fallback")) << value.mLabel;
        EXPECT_EQ(value.mOk ? value.mValue : "fallback", destination) << value.mLabel;
    }
    std::string destination = "old";
    EXPECT_FALSE(registry.readText(kProcessorKeyPath, "Missing", destination));
    EXPECT_EQ("", destination) << "no default gives an empty text";
    EXPECT_THAT(logLines(), IsEmpty()) << "only a key that cannot be opened is logged here";
    // Covers the failed reads too: each open had its close.
    EXPECT_EQ(0, mSystem.mOpenKeys);
}

} // namespace
