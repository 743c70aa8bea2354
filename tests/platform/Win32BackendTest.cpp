// The Win32 backend answering for real (on Windows, or under Wine).
#if defined(_WIN32)

#include "ProbeFixture.h"
#include "os/Shell.h"

#include <gmock/gmock.h>

namespace {

using norvo::platform::kProcessorKeyPath;
using ::testing::EndsWith;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;
using ::testing::StartsWith;

using Win32Backend = norvo::testing::ProbeFixture;

// Takes the logger from the fixture but passes the real system and adapters, so the values depend
// on the host. The checks are therefore bounds and patterns, and the empty log shows that no probe
// complained.
TEST_F(Win32Backend, ProbeFillsTheRecordWithoutMessages) {
    norvo::os::System& system = norvo::os::System::instance();
    const norvo::platform::PlatformInfo info(system, norvo::os::Adapters::instance(), mLog);
    EXPECT_GT(info.mTotalMemory, 0u);
    EXPECT_GE(info.mTotalMemory, info.mFreeMemory);
    EXPECT_GT(info.mProcessorCount, 0);
    EXPECT_GT(info.mProcessorSpeed, 0u);
    EXPECT_FALSE(info.mProcessorName.empty());
    EXPECT_NE("<unknown>", info.mMachineId);
    EXPECT_EQ(1u, info.mPlatform);
    // MatchesRegex has to match the whole string, so the final .* makes room for a suffix such as
    // ", 64-bit".
    EXPECT_THAT(info.mOsVersion, MatchesRegex("Microsoft .*\\(build \\d+\\).*"));
    EXPECT_FALSE(info.mLanguage.empty());
    EXPECT_THAT(logLines(), IsEmpty());
}

TEST_F(Win32Backend, RegistryFailuresCarryTheSystemsText) {
    norvo::os::System& system = norvo::os::System::instance();
    std::string error;
    EXPECT_EQ(nullptr, system.openMachineKey("SOFTWARE\\norvo\\no such key", error));
    EXPECT_FALSE(error.empty());

    const norvo::os::MachineKey key = system.openMachineKey(kProcessorKeyPath, error);
    // Fatal, because the queries below need an open key.
    ASSERT_NE(nullptr, key) << error;
    std::string text;
    // Without this, text left by the failed open could satisfy the check after the query.
    error.clear();
    EXPECT_FALSE(system.queryMachineText(key, "no such value", text, error));
    EXPECT_FALSE(error.empty());
    std::uint32_t number = 0;
    EXPECT_TRUE(system.queryMachineNumber(key, "~MHz", number, error)) << error;
    // The caller closes the key it opened. The checks since the open are non-fatal, so a failed
    // one still reaches this line.
    system.closeMachineKey(key);
}

TEST(Win32BackendPaths, ExecutablePathIsThisProgram) {
    // The folder varies with the build, so just the file name is compared.
    EXPECT_THAT(norvo::os::System::instance().executablePath(), EndsWith("norvo_platform_tests.exe"));
}

} // namespace

#endif
