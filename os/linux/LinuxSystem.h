#pragma once
// The Linux answers to the system questions: /proc, sysfs, /etc, XRandR and
// the C library. Machine facts are served under the same key paths and value
// names as the Windows registry, so one probe fills the record on both.

#include "os/System.h"

#include <cstddef>
#include <string>

namespace norvo::os::linux_backend {

// Key paths and value names the backend answers.
inline constexpr const char* kProcessorKey = "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0";
inline constexpr const char* kCryptographyKey = "SOFTWARE\\Microsoft\\Cryptography";

class LinuxSystem final : public System {
public:
    // root prefixes every file the backend reads ("" for the real system);
    // tests point it at a tree of their own.
    explicit LinuxSystem(std::string root = {});

    void debugOutput(const char* text) override;
    std::int64_t performanceCounter() override;
    std::int64_t performanceFrequency() override;

    void standardOutput(const char* text) override;
    PlatformKind platformKind() override { return PLATFORM_LINUX; }
    bool memoryStatus(std::uint64_t& total, std::uint64_t& available) override;
    bool processorAffinity(std::uint64_t& processMask, std::uint64_t& systemMask) override;

    MachineKey openMachineKey(const char* path, std::string& errorText) override;
    bool queryMachineText(MachineKey key, const char* name, std::string& value,
                          std::string& errorText) override;
    bool queryMachineNumber(MachineKey key, const char* name, std::uint32_t& value,
                            std::string& errorText) override;
    void closeMachineKey(MachineKey key) override;

    bool osVersion(OsVersionRecord& record) override;
    std::uint32_t nativeProcessorArchitecture() override;
    std::int32_t systemMetric(SystemMetric metric) override;
    bool ownOsName(std::string& name) override;
    std::vector<DisplayModeRecord> displayModes() override;
    std::int64_t localTimeTicks() override;
    std::int64_t utcTimeTicks() override;
    bool userLanguage(std::string& language) override;
    std::string executablePath() override;

private:
    std::string path(const char* absolute) const { return mRoot + absolute; }

    std::string mRoot;
};

// Reads a whole file of at most maxBytes; on failure error is the errno.
bool readTextFile(const std::string& path, std::string& text, int& error,
                  std::size_t maxBytes = 4u << 20);

// The target of a symbolic link, however long (an executable deep in the
// tree has a path beyond PATH_MAX); empty when it cannot be read. The buffer
// starts at initialCapacity and doubles until the target fits.
std::string readSymlink(const std::string& path, std::size_t initialCapacity = 4096);

// Parsers of the kernel's and the distribution's text formats.

// "0-3,8,10-11" to a bit mask (CPUs from 64 on do not fit and are dropped).
bool parseCpuList(const std::string& text, std::uint64_t& mask);
// The value of "name<TAB>: value" lines of the first block of /proc/cpuinfo.
bool cpuInfoField(const std::string& cpuinfo, const std::string& name, std::string& value);
// The value of NAME=value in os-release, unquoted.
bool osReleaseField(const std::string& osRelease, const std::string& name, std::string& value);
// "Debian GNU/Linux 12 (bookworm) (kernel 6.1.0-13-amd64), 64-bit"
std::string linuxOsName(const std::string& osRelease, const std::string& kernelRelease,
                        const std::string& machine);
// The ISO 639 part of a locale name ("es_ES.UTF-8" gives "es"); false for
// the C and POSIX locales and anything without a language.
bool languageOfLocale(const std::string& locale, std::string& language);

} // namespace norvo::os::linux_backend
