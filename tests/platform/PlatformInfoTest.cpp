/*
 * Runs the whole platform probe against a fake system and fake adapters, then checks the resulting
 * fields, the log lines and the text on standard output. Tests change the fixture's healthy
 * machine first and then call probe(), which returns a fresh PlatformInfo. The fakes keep their
 * state between calls, so loops over cases set what they need and clear the log sink where they
 * compare its lines. A failing step clears its own fields and leaves the others to run. A few
 * tests call the free functions for the clock offset and the platform name directly.
 */
#include "ProbeFixture.h"

#include <gmock/gmock.h>

namespace {

using norvo::fakes::FakeAdapter;
using norvo::fakes::FakeSystem;
using norvo::platform::DisplayMode;
using norvo::platform::kCryptographyKeyPath;
using norvo::platform::kProcessorKeyPath;
using norvo::platform::PlatformInfo;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

using PlatformProbe = norvo::testing::ProbeFixture;

const std::string kNotFound = FakeSystem::kFileNotFound;

TEST_F(PlatformProbe, HealthyMachineFillsEveryFieldWithoutMessages) {
    const PlatformInfo info = probe();
    EXPECT_EQ(8ull << 30, info.mTotalMemory);
    EXPECT_EQ(6ull << 30, info.mFreeMemory);
    EXPECT_EQ(512ull << 20, info.mVideoMemory);
    EXPECT_EQ(4, info.mProcessorCount);
    EXPECT_EQ(2667u, info.mProcessorSpeed);
    EXPECT_EQ(0x8086u, info.mProcessorVendorId);
    EXPECT_EQ(1u, info.mPlatform);
    EXPECT_EQ(0x0402u, info.mGpuDeviceId);
    EXPECT_EQ(0x10DEu, info.mGpuVendorId);
    // Four 16-bit groups, highest first: 8, 17, 1 and 6712.
    EXPECT_EQ(0x0008001100011A38ull, info.mDriverVersion);
    EXPECT_EQ("NVIDIA GeForce 8600 GT", info.mGpuDescription);
    // Two hours east of UTC, in seconds.
    EXPECT_EQ(7200, info.mUtcOffset);
    EXPECT_EQ("Microsoft Windows 7  Service Pack 1 (build 7601), 64-bit", info.mOsVersion);
    EXPECT_EQ("Intel(R) Core(TM) i7 CPU 920 @ 2.67GHz", info.mProcessorName);
    EXPECT_EQ("es", info.mLanguage);
    EXPECT_EQ("6a1f3c2e-94d0-4b7a-8c55-0e2f7d9b1a43", info.mMachineId);
    EXPECT_THAT(info.mDisplayModes, ElementsAre(DisplayMode{1024, 768}, DisplayMode{1280, 1024}));
    EXPECT_THAT(logLines(), IsEmpty());
    // The name goes to standard output with a newline before and after it, apart from the log,
    // which stays empty.
    EXPECT_EQ("\nMicrosoft Windows 7  Service Pack 1 (build 7601), 64-bit\n", mSystem.mStandardOutput);
    EXPECT_EQ(0, mSystem.mOpenKeys) << "every key opened is closed";
    EXPECT_THAT(mSystem.mMetricsAsked, IsEmpty()) << "only 5.2 systems need the R2 metric";
}

TEST_F(PlatformProbe, SummaryIsSevenInfoLines) {
    // The summary is written while the probe runs, so the mask has to be raised before the call.
    mLog.setLevelMask(logging::LEVEL_INFO | logging::LEVEL_ERROR);
    probe();
    EXPECT_THAT(logLines(),
                ElementsAre("I|Windows (6a1f3c2e-94d0-4b7a-8c55-0e2f7d9b1a43)", "I|4 processors @2667MHz",
                            "I|Processor name: Intel(R) Core(TM) i7 CPU 920 @ 2.67GHz Vendor Id: 0x8086",
                            "I|8192MB RAM (6144MB free)", "I|512MB VRAM", "I|GPU Vendor: 0x10de , Device: 0x0402",
                            "I|Platform Version: Microsoft Windows 7  Service Pack 1 (build 7601), 64-bit, "
                            "language:es"));
}

TEST_F(PlatformProbe, SummaryProcessorLineShowsUnknownVendorsAndEscapesTheName) {
    mLog.setLevelMask(logging::LEVEL_INFO);
    const struct {
        // An unknown vendor is printed with id zero and not left out. Line breaks in a name are
        // written as visible escapes, so the text of the last entry cannot start a log line of its
        // own.
        const char* mVendor;
        const char* mName;
        const char* mLine;
    } cases[] = {
        {"GenuineIntel", "Intel(R) Core(TM) i7", "I|Processor name: Intel(R) Core(TM) i7 Vendor Id: 0x8086"},
        {"AuthenticAMD", "AMD Ryzen", "I|Processor name: AMD Ryzen Vendor Id: 0x1022"},
        // %#06x writes no 0x for zero: six zeros.
        {"CentaurHauls", "VIA Nano", "I|Processor name: VIA Nano Vendor Id: 000000"},
        {"GenuineIntel", "Fake\nI|forged\r", "I|Processor name: Fake\\nI|forged\\r Vendor Id: 0x8086"},
    };
    for (const auto& processor : cases) {
        // The sink collects the output of successive probes, so the earlier case's lines must go
        // before this one is counted.
        mLogSink.mDebugOutput.clear();
        mSystem.setMachineText(kProcessorKeyPath, "VendorIdentifier", processor.mVendor);
        mSystem.setMachineText(kProcessorKeyPath, "ProcessorNameString", processor.mName);
        probe();
        const std::vector<std::string> lines = logLines();
        // Guards the index below, and also shows that the newline in the last name added no eighth
        // line.
        ASSERT_EQ(7u, lines.size()) << processor.mName;
        EXPECT_EQ(processor.mLine, lines[2]) << processor.mName;
    }
}

TEST_F(PlatformProbe, SummaryIsNotWrittenAtTheDefaultMask) {
    probe();
    // The default mask lets errors through, as the failure tests show, but not the summary.
    EXPECT_THAT(logLines(), IsEmpty());
}

TEST_F(PlatformProbe, MissingMachineGuidGivesUnknownAndItsMessages) {
    struct Case {
        const char* mLabel;
        bool mKeyMissing;
        std::vector<std::string> mLines;
    };
    const Case cases[] = {
        {"value missing", false, {"E|Unable to retrieve machine GUID"}},
        {"key missing",
         true,
         {"E|Unable to retrieve registry key 'SOFTWARE\\Microsoft\\Cryptography': " + kNotFound,
          "E|Unable to retrieve machine GUID"}},
    };
    // The cases share one fake system and their order matters: the first removes only the value,
    // the second then erases the whole key.
    for (const Case& scenario : cases) {
        mLogSink.mDebugOutput.clear();
        if (scenario.mKeyMissing) {
            mSystem.mMachineKeys.erase(kCryptographyKeyPath);
        } else {
            // The key still opens here, so a missing GUID value is reported by one line and not
            // two.
            mSystem.removeMachineValue(kCryptographyKeyPath, "MachineGuid");
        }
        const PlatformInfo info = probe();
        EXPECT_EQ("<unknown>", info.mMachineId) << scenario.mLabel;
        // The system's text ends in CR LF, so the first line keeps its CR.
        std::string expected;
        for (const std::string& line : scenario.mLines) {
            expected += line + "\n";
        }
        // Compares the raw sink text instead of logLines(), so line ends count as well.
        EXPECT_EQ(expected, mLogSink.mDebugOutput) << scenario.mLabel;
    }
}

TEST_F(PlatformProbe, MissingProcessorKeyClearsProcessorFieldsWithMessagesInOrder) {
    mSystem.mMachineKeys.erase(kProcessorKeyPath);
    mSystem.mMissingKeyError = "Access is denied.";
    const PlatformInfo info = probe();
    EXPECT_EQ(0u, info.mProcessorSpeed);
    EXPECT_EQ(0u, info.mProcessorVendorId);
    EXPECT_EQ("", info.mProcessorName);
    const std::string keyLine =
        "E|Unable to retrieve registry key 'HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0': Access is denied.";
    // The speed, the vendor and the name each open the key for themselves, so the key message
    // comes three times, each time followed by the message of the field that was lost.
    EXPECT_THAT(logLines(), ElementsAre(keyLine, "E|Unable to retrieve processor speed", keyLine,
                                        "E|Unable to retrieve processor ", keyLine,
                                        "E|Unable to retrieve processor name"));
    EXPECT_EQ(4, info.mProcessorCount) << "the other steps still run";
}

TEST_F(PlatformProbe, MissingClockValueNamesKeyAndValue) {
    // The key stays in place, so the message names the value and not the key as the cause, and the
    // vendor and name are still read without a message.
    mSystem.removeMachineValue(kProcessorKeyPath, "~MHz");
    mSystem.mMissingValueError = "The system cannot find the file specified.";
    const PlatformInfo info = probe();
    EXPECT_EQ(0u, info.mProcessorSpeed);
    EXPECT_THAT(logLines(),
                ElementsAre("E|Unable to retrieve registry value "
                            "'HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0'\\~MHz': "
                            "The system cannot find the file specified.",
                            "E|Unable to retrieve processor speed"));
    // The key was opened before the query failed and must still be closed.
    EXPECT_EQ(0, mSystem.mOpenKeys);
}

TEST_F(PlatformProbe, ProcessorVendorIsComparedExactly) {
    const struct {
        // The whole text has to match: another case, a trailing space or a newline gives 0, the
        // same as a vendor that is not known.
        const char* mVendor;
        std::uint32_t mId;
    } cases[] = {{"AuthenticAMD", 0x1022}, {"GenuineIntel", 0x8086}, {"CentaurHauls", 0},
                 {"genuineintel", 0},      {"GenuineIntel ", 0},     {"AuthenticAMD\n", 0}};
    for (const auto& vendor : cases) {
        mSystem.setMachineText(kProcessorKeyPath, "VendorIdentifier", vendor.mVendor);
        EXPECT_EQ(vendor.mId, probe().mProcessorVendorId) << vendor.mVendor;
    }
    EXPECT_THAT(logLines(), IsEmpty()) << "an unknown vendor is no failure";
}

TEST_F(PlatformProbe, DisplayModesListEachWideResolutionOnce) {
    // A mode counts from a width of 1024, so 1023 is dropped while 1024 by 600 stays: the height
    // does not matter. Modes that differ only in colour depth or refresh rate are merged, and the
    // order is that of first appearance.
    mSystem.mDisplayModes = {{800, 600, 32, 60},   {1024, 768, 16, 60},  {1024, 768, 32, 60},
                             {1024, 768, 32, 75},  {1023, 768, 32, 60},  {1280, 1024, 32, 60},
                             {800, 600, 16, 75},   {1024, 600, 32, 60},  {1280, 1024, 16, 60}};
    EXPECT_THAT(probe().mDisplayModes,
                ElementsAre(DisplayMode{1024, 768}, DisplayMode{1280, 1024}, DisplayMode{1024, 600}));
    mSystem.mDisplayModes.clear();
    EXPECT_THAT(probe().mDisplayModes, IsEmpty());
}

TEST_F(PlatformProbe, ProcessorCountIsTheSystemMasksLow32Bits) {
    const struct {
        // Counts the set bits of the system mask; the process mask of 0xFF in the second case
        // changes nothing. 0xF0000000F has eight bits set, but only the low 32 bits are used,
        // which leaves 4. A failed query gives 0.
        bool mOk;
        std::uint64_t mProcessMask;
        std::uint64_t mSystemMask;
        std::int32_t mCount;
    } cases[] = {{true, 0x1, 0xF, 4},
                 {true, 0xFF, 0xF, 4},
                 {true, 0x1, 0xFFFFFFFF, 32},
                 {true, 0x1, 0xF0000000F, 4},
                 {false, 0x1, 0xF, 0}};
    for (const auto& affinity : cases) {
        mSystem.mAffinityOk = affinity.mOk;
        mSystem.mProcessMask = affinity.mProcessMask;
        mSystem.mSystemMask = affinity.mSystemMask;
        EXPECT_EQ(affinity.mCount, probe().mProcessorCount) << std::hex << affinity.mSystemMask;
    }
}

TEST(UtcOffset, DifferenceOfTheTwoClocksInWholeSeconds) {
    // The clocks count in units of 100 ns, ten million to the second, so 10000 units are one
    // millisecond.
    constexpr std::int64_t second = 10000000;
    constexpr std::int64_t utc = 133616880000000000;
    const struct {
        // The clocks are read one after the other, so the difference may be a little short:
        // 7199.999 s must give 7200 and -18000.001 s must give -18000. Cutting off would get the
        // first wrong and rounding down the second. 19800 is five and a half hours, so the result
        // may not be rounded to whole hours.
        std::int64_t mLocal;
        std::int32_t mOffset;
    } cases[] = {
        {utc + 7200 * second, 7200},
        // The UTC clock read a millisecond after the local one.
        {utc + 7200 * second - 10000, 7200},
        {utc - 18000 * second - 10000, -18000},
        {utc + 19800 * second, 19800},
        {utc, 0},
    };
    for (const auto& zone : cases) {
        EXPECT_EQ(zone.mOffset, norvo::platform::utcOffsetSeconds(zone.mLocal, utc)) << zone.mOffset;
    }
}

TEST_F(PlatformProbe, MemoryKeepsTheFull64BitCount) {
    mSystem.mTotalMemory = 16ull << 30;
    // Cut to 32 bits, this would read as 1 MiB, and the 16 GiB total would read as 0.
    mSystem.mAvailableMemory = (4ull << 30) + (1ull << 20);
    PlatformInfo info = probe();
    EXPECT_EQ(16ull << 30, info.mTotalMemory);
    EXPECT_EQ((4ull << 30) + (1ull << 20), info.mFreeMemory);
    // One failed query clears both fields, although the fake still holds the old numbers.
    mSystem.mMemoryOk = false;
    info = probe();
    EXPECT_EQ(0u, info.mTotalMemory);
    EXPECT_EQ(0u, info.mFreeMemory);
}

TEST_F(PlatformProbe, TwoAdaptersGiveTheLastIdentityAndTheLargestMemory) {
    FakeAdapter first;
    // The first adapter has the larger memory and the second is the last in the list, so the two
    // rules give answers from different adapters.
    first.mIdentifier = {0x1002, 0x9440, 0x0008000F000A1234ull, "ATI Radeon HD 4870"};
    first.mVideoMemory = 1u << 30;
    FakeAdapter second;
    second.mIdentifier = {0x10DE, 0x0622, 0x0008001100011A38ull, "NVIDIA GeForce 9600 GT"};
    second.mVideoMemory = 256u << 20;
    mAdapters.mAdapters = {first, second};
    const PlatformInfo info = probe();
    EXPECT_EQ(1ull << 30, info.mVideoMemory);
    EXPECT_EQ(0x10DEu, info.mGpuVendorId);
    EXPECT_EQ(0x0622u, info.mGpuDeviceId);
    EXPECT_EQ(0x0008001100011A38ull, info.mDriverVersion);
    EXPECT_EQ("NVIDIA GeForce 9600 GT", info.mGpuDescription);
    EXPECT_EQ(0, mAdapters.mOpenLists) << "the enumeration is released";
}

TEST_F(PlatformProbe, AdapterWithoutMonitorIsIdentifiedButNeverMeasured) {
    FakeAdapter measured;
    measured.mIdentifier = {0x8086, 0x2A42, 1, "Mobile Intel(R) 4 Series Express Chipset Family"};
    measured.mVideoMemory = 128u << 20;
    FakeAdapter headless;
    headless.mIdentifier = {0x10DE, 0x06E4, 2, "NVIDIA Quadro FX 370"};
    headless.mHasMonitor = false;
    headless.mVideoMemory = 1u << 30;
    FakeAdapter failing;
    failing.mIdentifier = {0x1002, 0x68B8, 3, "ATI Radeon HD 5770"};
    failing.mHasMonitor = true;
    failing.mVideoMemory = std::nullopt;
    // The list order decides, not the order of declaration: the adapter without a monitor is last
    // and so supplies the identity.
    mAdapters.mAdapters = {measured, failing, headless};
    const PlatformInfo info = probe();
    // These are positions in the list. The failing adapter at 1 is tried and contributes nothing;
    // the one at 2 is not tried, so its 1 GiB does not displace the 128 MiB.
    EXPECT_THAT(mAdapters.mMeasured, ElementsAre(0u, 1u));
    EXPECT_EQ(128ull << 20, info.mVideoMemory);
    EXPECT_EQ("NVIDIA Quadro FX 370", info.mGpuDescription);
    EXPECT_EQ(0x06E4u, info.mGpuDeviceId);
}

TEST_F(PlatformProbe, NoAdapterEnumerationLeavesTheGraphicsFieldsCleared) {
    mAdapters.mAvailable = false;
    const PlatformInfo info = probe();
    EXPECT_EQ(0u, info.mGpuVendorId);
    EXPECT_EQ(0u, info.mGpuDeviceId);
    EXPECT_EQ(0u, info.mDriverVersion);
    EXPECT_EQ(0u, info.mVideoMemory);
    EXPECT_EQ("", info.mGpuDescription);
    // Having no adapters is not an error by itself; a message appears only when the backend
    // reports a library error, as in the next test.
    EXPECT_THAT(logLines(), IsEmpty());
}

// A library the backend cannot load fails only the fields it would fill, and
// says which library it was.
TEST_F(PlatformProbe, MissingAdapterLibrariesAreLoggedAndFailOnlyTheirFields) {
    mAdapters.mAvailable = false;
    mAdapters.mLibraryErrors = {"Unable to load d3d9.dll: The specified module could not be found."};
    PlatformInfo info = probe();
    EXPECT_EQ(0u, info.mGpuVendorId);
    EXPECT_EQ("", info.mGpuDescription);
    EXPECT_EQ(0u, info.mVideoMemory);
    EXPECT_EQ(4, info.mProcessorCount) << "the rest of the probe still runs";
    EXPECT_THAT(logLines(), ElementsAre("E|Unable to load d3d9.dll: The specified module could not be found."));

    mLogSink.mDebugOutput.clear();
    mAdapters.mAvailable = true;
    // Enumeration works again but the measurement gives no value, so the identity is filled and
    // only the memory stays 0.
    mAdapters.mAdapters[0].mVideoMemory.reset();
    mAdapters.mLibraryErrors = {"ddraw.dll lacks DirectDrawEnumerateExA"};
    info = probe();
    EXPECT_EQ(0x10DEu, info.mGpuVendorId);
    EXPECT_EQ("NVIDIA GeForce 8600 GT", info.mGpuDescription);
    EXPECT_EQ(0u, info.mVideoMemory);
    EXPECT_THAT(logLines(), ElementsAre("E|ddraw.dll lacks DirectDrawEnumerateExA"));
}

TEST_F(PlatformProbe, OsNameFailuresLeaveItEmpty) {
    mSystem.mOsVersionOk = false;
    EXPECT_EQ("", probe().mOsVersion);
    EXPECT_EQ("", mSystem.mStandardOutput) << "a failed version query prints nothing";

    mSystem.mOsVersionOk = true;
    // The query succeeds but version 4.0 is not one the naming knows. The notice goes to standard
    // output, while the field stays empty.
    mSystem.mOsVersion = {4, 0, 1381, 2, "Service Pack 6", 0, 1};
    EXPECT_EQ("", probe().mOsVersion);
    EXPECT_EQ("Unknown Windows version\n", mSystem.mStandardOutput);
}

TEST_F(PlatformProbe, ServerR2MetricDecides52Names) {
    // Version 5.2 is the case in which the name depends on the extra metric; a nonzero answer adds
    // R2 to the name.
    mSystem.mOsVersion = {5, 2, 3790, 2, "Service Pack 2", 0x0002, 3};
    mSystem.mArchitecture = 0;
    mSystem.mServerR2 = 1;
    EXPECT_EQ("Microsoft Windows Server 2003 R2, Enterprise Edition Service Pack 2 (build 3790)", probe().mOsVersion);
    // Exactly one question is asked, and only for this metric.
    EXPECT_THAT(mSystem.mMetricsAsked, ElementsAre(norvo::os::METRIC_SERVER_R2));
}

TEST_F(PlatformProbe, SystemWithItsOwnNamingRule) {
    // With a name of its own the system bypasses the Windows naming, but the result is still
    // printed and stored in the same way.
    mSystem.mHasOwnOsName = true;
    mSystem.mOwnOsName = "Debian GNU/Linux 12 (bookworm) (kernel 6.1.0-13-amd64), 64-bit";
    mSystem.mPlatformKind = norvo::os::PLATFORM_LINUX;
    mLog.setLevelMask(logging::LEVEL_INFO);
    const PlatformInfo info = probe();
    EXPECT_EQ(mSystem.mOwnOsName, info.mOsVersion);
    EXPECT_EQ("\n" + mSystem.mOwnOsName + "\n", mSystem.mStandardOutput);
    EXPECT_EQ("I|Linux (6a1f3c2e-94d0-4b7a-8c55-0e2f7d9b1a43)", logLines().at(0));

    // A longer name is cut to 255 characters and not refused, unlike the registry texts.
    mSystem.mOwnOsName = std::string(400, 'L');
    EXPECT_EQ(std::string(255, 'L'), probe().mOsVersion);
}

TEST_F(PlatformProbe, LanguageIsBoundedAndEmptyWhenUnknown) {
    // Eleven letters are cut to eight.
    mSystem.mLanguage = "abcdefghijk";
    EXPECT_EQ("abcdefgh", probe().mLanguage);
    mSystem.mLanguageOk = false;
    EXPECT_EQ("", probe().mLanguage);
}

TEST(PlatformName, ByTheLow12BitsWithTheSimulatorBitApart) {
    const struct {
        // The value must equal one platform after masking, so 3, which combines two of them, is
        // unknown. 0x8008 and 0x1001 lose their upper bits and become 8 and 1.
        std::uint32_t mPlatform;
        const char* mName;
    } cases[] = {{1, "Windows"}, {2, "MacOS X"}, {4, "iPod"},       {8, "iPhone"}, {16, "iPad"},
                 {32, "Linux"},  {0, "unknown"}, {3, "unknown"},    {0x8008, "iPhone"}, {0x1001, "Windows"}};
    for (const auto& platform : cases) {
        EXPECT_STREQ(platform.mName, norvo::platform::platformName(platform.mPlatform)) << platform.mPlatform;
    }
}

TEST_F(PlatformProbe, SimulatorBitAddsItsWordToTheFirstSummaryLine) {
    // The combined value is not an enumerator of its own, hence the cast. 0x8000 lies above the
    // low 12 bits, so the name stays iPhone and the bit only adds the word Simulator.
    mSystem.mPlatformKind = static_cast<norvo::os::PlatformKind>(norvo::os::PLATFORM_IPHONE | 0x8000);
    mLog.setLevelMask(logging::LEVEL_INFO);
    probe();
    EXPECT_EQ("I|iPhone Simulator (6a1f3c2e-94d0-4b7a-8c55-0e2f7d9b1a43)", logLines().at(0));
}

} // namespace
