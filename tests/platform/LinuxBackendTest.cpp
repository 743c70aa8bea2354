// The Linux backend read from a file tree of the test's own making, then
// through the whole probe.
#if defined(__linux__)

#include "ProbeFixture.h"
#include "os/linux/LinuxAdapters.h"
#include "os/linux/LinuxGLDriver.h"
#include "os/linux/LinuxSystem.h"

#include <gmock/gmock.h>

#include <sys/utsname.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace norvo::os::linux_backend;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Gives a test a private directory that stands in for the file system root. LinuxSystem,
// LinuxAdapters and the free functions get mRoot as a path prefix, so the files written here are
// read in place of the host's. The constructor lays down a healthy machine; a test then
// overwrites, adds or removes single files before it reads.
class LinuxTree : public norvo::testing::ProbeFixture {
protected:
    LinuxTree() {
        // mkdtemp replaces the six X characters in place, so the pattern has to be a writable
        // string. The result has no trailing slash, which is why the paths appended to mRoot start
        // with one.
        std::string pattern = (fs::temp_directory_path() / "norvo-linux-XXXXXX").string();
        mRoot = mkdtemp(pattern.data());
        // The two processor blocks disagree on purpose: a reader that took the last block instead
        // of the first would report GenuineIntel and 1000 MHz.
        write("/proc/cpuinfo",
              "processor\t: 0\nvendor_id\t: AuthenticAMD\ncpu family\t: 25\n"
              "model name\t: AMD Ryzen 7 5800X 8-Core Processor\ncpu MHz\t\t: 3799.512\n\n"
              "processor\t: 1\nvendor_id\t: GenuineIntel\nmodel name\t: Other\ncpu MHz\t\t: 1000.000\n\n");
        // MemFree and MemAvailable differ so that the whole probe can tell which one feeds the
        // free memory: it expects 20480000 kB, the MemAvailable line.
        write("/proc/meminfo", "MemTotal:       32768000 kB\nMemFree:         1000000 kB\n"
                               "MemAvailable:   20480000 kB\n");
        // A range and a single number: processors 0, 1, 2, 3 and 6, so five are online although
        // the highest number is 6.
        write("/sys/devices/system/cpu/online", "0-3,6\n");
        write("/etc/machine-id", "3d1219c7c4c5404aaa1f6d2a48adfda4\n");
        write("/etc/os-release", "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n");
        // Vendors start in the first column, devices follow after one tab and subsystems after
        // two. Device 3e98 is listed under 8086 but 3e92 is not, which the whole probe uses to
        // reach the description of an unlisted device. The class section at the end has the same
        // indentation as vendors and devices.
        write("/pci.ids", "# comment\n1002  Advanced Micro Devices, Inc. [AMD/ATI]\n"
                          "\t73bf  Navi 21 [Radeon RX 6800/6800 XT / 6900 XT]\n\t\t1002 0e3a  Subsystem\n"
                          "8086  Intel Corporation\n\t3e98  UHD Graphics 630 (Desktop 9 Series)\n"
                          "C 03  Display controller\n\t00  VGA compatible controller\n");
    }
    // remove_all deletes symbolic links themselves and does not follow them, so the driver links
    // and the dangling exe link do no harm here.
    ~LinuxTree() override { fs::remove_all(mRoot); }

    // Creates missing parent directories and truncates an existing file, which is how tests
    // replace the constructor's defaults. The path is appended as a string because joining an
    // absolute path with the operator / of fs::path would drop mRoot. The temporary stream is
    // closed at the end of its statement, so the text is complete on disk when the method returns.
    void write(const std::string& path, const std::string& text) {
        fs::create_directories(fs::path(mRoot + path).parent_path());
        std::ofstream(mRoot + path) << text;
    }
    // A DRM card with a PCI device, its driver and one connector.
    void card(int number, const char* vendor, const char* device, const char* driver, bool connected) {
        const std::string card = "/sys/class/drm/card" + std::to_string(number);
        write(card + "/device/vendor", std::string(vendor) + "\n");
        write(card + "/device/device", std::string(device) + "\n");
        fs::create_directories(mRoot + "/sys/bus/pci/drivers/" + driver);
        // The link is relative to the device directory: four steps up lead from
        // /sys/class/drm/cardN/device to /sys, and from there down to the driver. Its last
        // component is the driver's name. create_symlink throws if the link exists, so a card
        // number can be used once per tree.
        fs::create_symlink(fs::path("../../../../bus/pci/drivers") / driver, mRoot + card + "/device/driver");
        // The connector is a sibling of the card directory, such as card0-DP-1 beside card0, not a
        // child of it.
        write(card + "-DP-1/status", connected ? "connected\n" : "disconnected\n");
    }

    std::string mRoot;
};

TEST_F(LinuxTree, MachineFactsComeFromTheFirstProcessorAndMachineId) {
    LinuxSystem system(mRoot);
    std::string error;
    const norvo::os::MachineKey cpu = system.openMachineKey(norvo::platform::kProcessorKeyPath, error);
    ASSERT_NE(nullptr, cpu) << error;
    std::string text;
    std::uint32_t mhz = 0;
    EXPECT_TRUE(system.queryMachineText(cpu, "VendorIdentifier", text, error));
    EXPECT_EQ("AuthenticAMD", text);
    EXPECT_TRUE(system.queryMachineText(cpu, "ProcessorNameString", text, error));
    EXPECT_EQ("AMD Ryzen 7 5800X 8-Core Processor", text);
    EXPECT_TRUE(system.queryMachineNumber(cpu, "~MHz", mhz, error));
    // 3799.512 MHz is rounded to the nearest whole number; cutting off the fraction would give
    // 3799.
    EXPECT_EQ(3800u, mhz);
    // The key is open and valid here, but this value has no counterpart in the tree. The failure
    // still carries a reason in the system's own wording.
    EXPECT_FALSE(system.queryMachineText(cpu, "Identifier", text, error));
    EXPECT_EQ("No such file or directory", error);
    system.closeMachineKey(cpu);

    EXPECT_EQ(nullptr, system.openMachineKey("SOFTWARE\\Elsewhere", error));
    EXPECT_EQ("No such file or directory", error);
}

TEST_F(LinuxTree, MachineIdFallsBackToDbusAndFailsWithTheSystemsReason) {
    LinuxSystem system(mRoot);
    // Runs open, query and close as one step and reports success only if both open and query
    // worked. The error text may come from either of them, so the test does not depend on which
    // one notices the missing file. After a failed open, closeMachineKey is called with a null
    // key.
    auto machineId = [&](std::string& value, std::string& error) {
        const norvo::os::MachineKey key = system.openMachineKey(norvo::platform::kCryptographyKeyPath, error);
        const bool ok = key != nullptr && system.queryMachineText(key, "MachineGuid", value, error);
        system.closeMachineKey(key);
        return ok;
    };
    std::string value;
    std::string error;
    // The constructor wrote this file, and it has to go before the D-Bus copy can be reached.
    fs::remove(mRoot + "/etc/machine-id");
    write("/var/lib/dbus/machine-id", "0123456789abcdef0123456789abcdef\n");
    EXPECT_TRUE(machineId(value, error));
    EXPECT_EQ("0123456789abcdef0123456789abcdef", value);
    // With both files gone the message must be the system's reason for a missing file.
    fs::remove(mRoot + "/var/lib/dbus/machine-id");
    EXPECT_FALSE(machineId(value, error));
    EXPECT_EQ("No such file or directory", error);
}

TEST_F(LinuxTree, ClockFallsBackToCpufreqAndMissingCpuinfoFailsTheKey) {
    // This block has neither a clock nor a model name. The clock must therefore come from cpufreq,
    // while the name has no second source and its query fails.
    write("/proc/cpuinfo", "processor\t: 0\nvendor_id\t: ARM\n\n");
    LinuxSystem system(mRoot);
    std::string error;
    // cpufreq counts kHz; the clock is the nearest whole MHz.
    const struct {
        // 3499600 kHz is 3499.6 MHz and goes up to 3500, 3499400 goes down to 3499, and the exact
        // half 3500500 goes up to 3501. The last entry has no newline and rounds 0.999 up to 1,
        // where cutting off would give 0.
        const char* mKhz;
        std::uint32_t mMhz;
    } clocks[] = {{"3500000\n", 3500}, {"3499600\n", 3500}, {"3499400\n", 3499}, {"3500500\n", 3501}, {"999", 1}};
    for (const auto& clock : clocks) {
        write("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq", clock.mKhz);
        // The key is opened again after each write, so the result does not depend on whether the
        // file is read at opening or at the query.
        norvo::os::MachineKey key = system.openMachineKey(norvo::platform::kProcessorKeyPath, error);
        ASSERT_NE(nullptr, key) << error;
        std::uint32_t mhz = 0;
        EXPECT_TRUE(system.queryMachineNumber(key, "~MHz", mhz, error)) << clock.mKhz;
        EXPECT_EQ(clock.mMhz, mhz) << clock.mKhz;
        system.closeMachineKey(key);
    }
    norvo::os::MachineKey cpu = system.openMachineKey(norvo::platform::kProcessorKeyPath, error);
    ASSERT_NE(nullptr, cpu);
    std::string text;
    EXPECT_FALSE(system.queryMachineText(cpu, "ProcessorNameString", text, error));
    // The file exists and only the field is missing, so the message names the field and the file
    // instead of giving a system error.
    EXPECT_EQ("no 'model name' in /proc/cpuinfo", error);
    system.closeMachineKey(cpu);

    // The cpufreq file is still there, but without cpuinfo the key itself does not open, so the
    // clock fallback is not enough.
    fs::remove(mRoot + "/proc/cpuinfo");
    EXPECT_EQ(nullptr, system.openMachineKey(norvo::platform::kProcessorKeyPath, error));
    EXPECT_EQ("No such file or directory", error);
}

TEST_F(LinuxTree, WholeProbeReadsTheTree) {
    card(0, "0x1002", "0x73bf", "amdgpu", true);
    // Just under 16 GiB (16368 MiB), more than a 32-bit byte count can hold.
    write("/sys/class/drm/card0/device/mem_info_vram_total", "17163091968\n");
    write("/sys/module/amdgpu/version", "\n");
    // Card 1 is listed last and has no connected monitor, so identity and memory come from
    // different cards below.
    card(1, "0x8086", "0x3e92", "i915", false);
    write("/sys/module/i915/version", "1.6.0\n");
    // An entry beside the cards that is not a card. It has no vendor or device file, and the last
    // adapter must still be card1.
    fs::create_directories(mRoot + "/sys/class/drm/renderD128");
    LinuxSystem system(mRoot);
    // The first database path does not exist, so the names below can only come from the second.
    LinuxAdapters adapters(mRoot, {mRoot + "/missing.ids", mRoot + "/pci.ids"});

    const norvo::platform::PlatformInfo info(system, adapters, mLog);
    EXPECT_EQ(32768000ull * 1024, info.mTotalMemory);
    EXPECT_EQ(20480000ull * 1024, info.mFreeMemory);
    // One for each processor in 0-3,6.
    EXPECT_EQ(5, info.mProcessorCount);
    EXPECT_EQ(3800u, info.mProcessorSpeed);
    EXPECT_EQ(0x1022u, info.mProcessorVendorId);
    EXPECT_EQ("AMD Ryzen 7 5800X 8-Core Processor", info.mProcessorName);
    EXPECT_EQ("3d1219c7c4c5404aaa1f6d2a48adfda4", info.mMachineId);
    EXPECT_EQ(32u, info.mPlatform);
    // card1 is the last adapter; only card0 has a monitor and reports memory.
    EXPECT_EQ(0x8086u, info.mGpuVendorId);
    EXPECT_EQ(0x3e92u, info.mGpuDeviceId);
    // The vendor is in the database and device 3e92 is not, so the device part falls back to its
    // hexadecimal id.
    EXPECT_EQ("Intel Corporation Device 3e92", info.mGpuDescription);
    // The text 1.6.0 packed into four 16-bit groups, highest first: 0001, 0006, 0000, and an
    // absent fourth part counts as zero.
    EXPECT_EQ(0x0001000600000000ull, info.mDriverVersion);
    EXPECT_EQ(0xFFFFFFFFull, info.mVideoMemory) << "a 16 GiB card saturates the 32-bit count";
    // The kernel release and machine come from the running host, not from the tree, so the
    // expected name has to be built from uname as well.
    utsname names{};
    ASSERT_EQ(0, uname(&names));
    EXPECT_EQ(linuxOsName("PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"", names.release, names.machine),
              info.mOsVersion);
    // Neither the missing first database nor the version file that holds only a newline counts as
    // an error.
    EXPECT_THAT(logLines(), IsEmpty());
}

TEST_F(LinuxTree, AdaptersDescribeFromThePciDatabase) {
    card(0, "0x1002", "0x73bf", "amdgpu", true);
    LinuxAdapters adapters(mRoot, {mRoot + "/pci.ids"});
    const auto list = adapters.enumerate();
    ASSERT_NE(nullptr, list);
    ASSERT_EQ(1u, list->count());
    const norvo::os::AdapterIdentifier identity = list->identifier(0);
    EXPECT_EQ("Advanced Micro Devices, Inc. [AMD/ATI] Navi 21 [Radeon RX 6800/6800 XT / 6900 XT]",
              identity.mDescription);
    // No version file was written for amdgpu in this test, which gives zero and not a failure.
    EXPECT_EQ(0u, identity.mDriverVersion);
    // Starts at 1 so that the zero checked below must have been written by the failing call
    // itself.
    std::uint32_t bytes = 1;
    EXPECT_FALSE(adapters.measureLocalVideoMemory(list->monitor(0), bytes)) << "this driver reports no memory";
    EXPECT_EQ(0u, bytes);

    LinuxAdapters noDatabase(mRoot, {mRoot + "/missing.ids"});
    // Without a database the adapter is still listed, and only its description is empty.
    EXPECT_EQ("", noDatabase.enumerate()->identifier(0).mDescription);
    EXPECT_EQ(nullptr, LinuxAdapters(mRoot + "/nothing").enumerate()) << "no DRM at all";

    std::string description;
    EXPECT_FALSE(pciDescription(mRoot + "/pci.ids", 0x10de, 0x1b80, description)) << "unknown vendor";
}

TEST_F(LinuxTree, MemoryCountsThatWouldWrapAreRejected) {
    LinuxSystem system(mRoot);
    const struct {
        // A count in kB is multiplied by 1024, that is 2^10, so 2^54 kB is 2^64 bytes and no
        // longer fits in 64 bits. The fourth entry fits in 64 bits as a number and overflows only
        // in the multiplication.
        const char* mKib;
        bool mOk;
        std::uint64_t mBytes;
    } cases[] = {
        {"32768000", true, 32768000ull * 1024},
        {"18014398509481983", true, 18014398509481983ull * 1024}, // 2^54 - 1 kB: the largest that fits
        {"18014398509481984", false, 0},                          // 2^54 kB would wrap to 0
        {"18446744073709551615", false, 0},
        {"18446744073709551616", false, 0}, // beyond 64 bits already as text
    };
    for (const auto& entry : cases) {
        // There is no MemAvailable line here, so the available memory comes from MemFree: 1 kB, or
        // 1024 bytes.
        write("/proc/meminfo", std::string("MemTotal:       ") + entry.mKib + " kB\nMemFree: 1 kB\n");
        // The sevens show whether a call wrote its outputs. A rejected total must leave both
        // untouched, including the available count, whose own line is valid.
        std::uint64_t total = 7;
        std::uint64_t available = 7;
        EXPECT_EQ(entry.mOk, system.memoryStatus(total, available)) << entry.mKib;
        EXPECT_EQ(entry.mOk ? entry.mBytes : 7u, total) << entry.mKib;
        EXPECT_EQ(entry.mOk ? 1024u : 7u, available) << entry.mKib;
    }
}

TEST_F(LinuxTree, ExecutablePathOfAnyLength) {
    // A target longer than the first buffer makes it grow.
    const std::string target = "/opt/" + std::string(1000, 'd') + "/setup_4711_x";
    fs::create_directories(mRoot + "/proc/self");
    // The target does not exist and need not: the link is read as text and not followed. It is 5 +
    // 1000 + 13 = 1018 characters long.
    fs::create_symlink(target, mRoot + "/proc/self/exe");
    EXPECT_EQ(target, LinuxSystem(mRoot).executablePath());
    // readlink cuts off silently and returns the number of bytes stored, so a full buffer may hold
    // a whole target or a cut one. Capacities 1 and 16 need growth, target.size() is the doubtful
    // case of an exactly full buffer, and one more byte is the smallest size that proves the end
    // was reached.
    for (const std::size_t capacity : {std::size_t{1}, std::size_t{16}, target.size(), target.size() + 1}) {
        EXPECT_EQ(target, readSymlink(mRoot + "/proc/self/exe", capacity)) << capacity;
    }
    EXPECT_EQ("", readSymlink(mRoot + "/proc/self/none", 16));
    EXPECT_EQ("", LinuxSystem(mRoot + "/nothing").executablePath());
}

TEST_F(LinuxTree, OverlongPciIdsLinesAreSkippedNotStored) {
    // Two lines are overlong: the 10de vendor line and a comment between the AMD and Intel
    // entries. Dropping the vendor line must make its device 1b80 unfindable as well, while the
    // entries after each overlong line are still found.
    write("/pci.ids", "10de  NVIDIA " + std::string(5000, 'N') + "\n\t1b80  GP104\n" +
                          "1002  Advanced Micro Devices, Inc. [AMD/ATI]\n\t73bf  Navi 21\n" + std::string(2000, '#') +
                          "\n8086  Intel Corporation\n\t3e98  UHD Graphics 630\n");
    const struct {
        std::uint32_t mVendor;
        std::uint32_t mDevice;
        const char* mDescription;
    } cases[] = {
        {0x10de, 0x1b80, nullptr},
        {0x1002, 0x73bf, "Advanced Micro Devices, Inc. [AMD/ATI] Navi 21"},
        {0x8086, 0x3e98, "Intel Corporation UHD Graphics 630"},
    };
    for (const auto& entry : cases) {
        // A failed lookup must leave the caller's text as it was, so the old content is compared
        // too.
        std::string description = "unchanged";
        EXPECT_EQ(entry.mDescription != nullptr,
                  pciDescription(mRoot + "/pci.ids", entry.mVendor, entry.mDevice, description))
            << entry.mVendor;
        EXPECT_EQ(entry.mDescription != nullptr ? entry.mDescription : "unchanged", description) << entry.mVendor;
    }
}

TEST(LinuxParsers, GammaRepliesOfAnySizeResampleTo256) {
    std::vector<std::uint16_t> ramp(1024);
    for (std::size_t i = 0; i < ramp.size(); ++i) {
        // The largest value is 1023 * 64 = 65472, so the ramp rises without wrapping in 16 bits.
        ramp[i] = static_cast<std::uint16_t>(i * 64);
    }
    const struct {
        // Output i reads input i * (size - 1) / 255, rounded down, so both ends of the ramp are
        // kept. With two entries, position 128 gives 128 / 255 = 0 and only position 255 reaches
        // entry 1, whose value is 64. One entry fills the whole output with its value.
        int mSize;
        bool mOk;
        std::uint16_t mAt0;
        std::uint16_t mAt128;
        std::uint16_t mAt255;
    } cases[] = {
        {1024, true, 0, 513 * 64, 1023 * 64}, // 128 * 1023 / 255 = 513
        {256, true, 0, 128 * 64, 255 * 64},
        {2, true, 0, 0, 64},
        {1, true, 0, 0, 0},
        {0, false, 7, 7, 7},
    };
    for (const auto& entry : cases) {
        norvo::os::GammaRamp out;
        // With no entries the call must fail and leave these sevens in all three channels.
        std::fill(std::begin(out.red), std::end(out.red), 7);
        std::fill(std::begin(out.green), std::end(out.green), 7);
        std::fill(std::begin(out.blue), std::end(out.blue), 7);
        EXPECT_EQ(entry.mOk, rampFromCrtcGamma(ramp.data(), ramp.data(), ramp.data(), entry.mSize, out)) << entry.mSize;
        for (const std::uint16_t* channel : {out.red, out.green, out.blue}) {
            EXPECT_EQ(entry.mAt0, channel[0]) << entry.mSize;
            EXPECT_EQ(entry.mAt128, channel[128]) << entry.mSize;
            EXPECT_EQ(entry.mAt255, channel[255]) << entry.mSize;
        }
    }
}

TEST(LinuxParsers, CpuLists) {
    const struct {
        // 0-3,8,10-11 sets bits 0xF, 0x100 and 0xC00, together 0xD0F. The mask has 64 bits, so
        // 60-70 keeps 60 to 63 and drops the rest without failing. An empty list, a reversed
        // range, letters and an empty item are rejected.
        const char* mText;
        bool mOk;
        std::uint64_t mMask;
    } cases[] = {{"0\n", true, 0x1},        {"0-3", true, 0xF},      {"0-3,8,10-11\n", true, 0xD0F},
                 {"60-70", true, 0xFull << 60}, {"", false, 0},      {"3-1", false, 0},
                 {"a-b", false, 0},         {"0,,1", false, 0}};
    for (const auto& list : cases) {
        std::uint64_t mask = 0;
        EXPECT_EQ(list.mOk, parseCpuList(list.mText, mask)) << list.mText;
        // The mask is compared only after success; this test sets no rule for its content after a
        // failure.
        if (list.mOk) {
            EXPECT_EQ(list.mMask, mask) << list.mText;
        }
    }
}

TEST(LinuxParsers, OsNames) {
    const struct {
        // Without PRETTY_NAME the name is built from NAME and VERSION. Values may stand in double
        // quotes, single quotes or none, and backslash escapes inside double quotes are undone. An
        // empty text gives plain Linux, and a machine type such as mips, whose width is not known,
        // gets no bit suffix.
        const char* mOsRelease;
        const char* mMachine;
        const char* mName;
    } cases[] = {
        {"PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n", "x86_64",
         "Debian GNU/Linux 12 (bookworm) (kernel 6.1.0-13-amd64), 64-bit"},
        {"NAME='Fedora Linux'\nVERSION=\"39 (Workstation Edition)\"\n", "aarch64",
         "Fedora Linux 39 (Workstation Edition) (kernel 6.1.0-13-amd64), 64-bit"},
        {"PRETTY_NAME=\"Say \\\"hi\\\" \\\\ \\$HOME\"", "i686", "Say \"hi\" \\ $HOME (kernel 6.1.0-13-amd64), 32-bit"},
        {"PRETTY_NAME=Alpine\n", "armv7l", "Alpine (kernel 6.1.0-13-amd64), 32-bit"},
        {"", "mips", "Linux (kernel 6.1.0-13-amd64)"},
    };
    for (const auto& os : cases) {
        EXPECT_EQ(os.mName, linuxOsName(os.mOsRelease, "6.1.0-13-amd64", os.mMachine)) << os.mOsRelease;
    }
}

TEST(LinuxParsers, LanguageOfLocale) {
    const struct {
        // The part before the underscore, dot or at sign is the language, and it must be lower
        // case: EN_us is refused. C and POSIX name no language, also with an encoding attached,
        // and a full word such as english is too long.
        const char* mLocale;
        const char* mLanguage;
    } cases[] = {{"es_ES.UTF-8", "es"}, {"de", "de"},     {"ast_ES", "ast"}, {"sr_RS@latin", "sr"},
                 {"C", nullptr},        {"POSIX", nullptr}, {"C.UTF-8", nullptr}, {"", nullptr},
                 {"english", nullptr},  {"EN_us", nullptr}};
    for (const auto& locale : cases) {
        std::string language = "unchanged";
        EXPECT_EQ(locale.mLanguage != nullptr, languageOfLocale(locale.mLocale, language)) << locale.mLocale;
        EXPECT_EQ(locale.mLanguage != nullptr ? locale.mLanguage : "unchanged", language) << locale.mLocale;
    }
}

TEST(LinuxParsers, DriverVersions) {
    // 535 is 0x217, 104 is 0x68, and 05 is read as decimal 5; the absent fourth part is zero.
    EXPECT_EQ(0x0217006800050000ull, packDriverVersion("535.104.05"));
    // Only four groups fit, so the fifth part is dropped.
    EXPECT_EQ(0x0001000200030004ull, packDriverVersion("1.2.3.4.5"));
    // Reading stops at the first character that is neither digit nor dot, and what was read before
    // it is kept.
    EXPECT_EQ(0x0002000000000000ull, packDriverVersion("2-rc1"));
    // 99999 does not fit in 16 bits and is held at 0xFFFF; wrapping would give 0x869F.
    EXPECT_EQ(0xFFFF000000000000ull, packDriverVersion("99999"));
    EXPECT_EQ(0u, packDriverVersion(""));
    EXPECT_EQ(0u, packDriverVersion("v1.0"));
}

} // namespace

#endif
