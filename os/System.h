#pragma once
// The operating system as the engine and the platform probe see it.
// Exactly one backend (os/win32 or os/linux) implements it per build;
// tests substitute tests/fakes/FakeSystem.

#include <cstdint>
#include <string>
#include <vector>

namespace norvo::os {

// An open key of machine facts (the registry's 64-bit view under
// HKEY_LOCAL_MACHINE on Windows); opaque outside the backend.
struct MachineKeyData;
using MachineKey = MachineKeyData*;

// The extended version record of the running system.
struct OsVersionRecord {
    std::uint32_t mMajorVersion = 0;
    std::uint32_t mMinorVersion = 0;
    std::uint32_t mBuildNumber = 0;
    std::uint32_t mPlatformId = 0;
    std::string mServicePack;
    std::uint16_t mSuiteMask = 0;
    std::uint8_t mProductType = 0;
};

// One display mode as the system enumerates it.
struct DisplayModeRecord {
    std::uint32_t mWidth = 0;
    std::uint32_t mHeight = 0;
    std::uint32_t mBitsPerPixel = 0;
    std::uint32_t mFrequency = 0;
};

// Which kind of system a build runs on, as the machine record stores it.
enum PlatformKind : std::uint32_t {
    PLATFORM_WINDOWS = 1,
    PLATFORM_MACOS_X = 2,
    PLATFORM_IPOD = 4,
    PLATFORM_IPHONE = 8,
    PLATFORM_IPAD = 16,
    PLATFORM_LINUX = 32,
    PLATFORM_SIMULATOR = 0x8000,
};

// System metrics the engine asks for (the Win32 SM_* numbers).
enum SystemMetric : std::int32_t {
    METRIC_SERVER_R2 = 89,
};

class System {
public:
    virtual ~System() = default;

    // Debugger output: OutputDebugStringA on Windows, stderr on Linux.
    virtual void debugOutput(const char* text) = 0;

    // High-resolution counter and its ticks per second.
    virtual std::int64_t performanceCounter() = 0;
    virtual std::int64_t performanceFrequency() = 0;

    // Writes text to the process's standard output.
    virtual void standardOutput(const char* text) = 0;

    virtual PlatformKind platformKind() = 0;

    // Total and available physical memory in bytes.
    virtual bool memoryStatus(std::uint64_t& total, std::uint64_t& available) = 0;

    // The processors this process may run on and those the system has.
    virtual bool processorAffinity(std::uint64_t& processMask, std::uint64_t& systemMask) = 0;

    // Machine facts by key path and value name. Every failure gives the
    // system's own text for it in errorText. A key that opened must be closed.
    virtual MachineKey openMachineKey(const char* path, std::string& errorText) = 0;
    // A text value of at most 259 bytes; longer values fail.
    virtual bool queryMachineText(MachineKey key, const char* name, std::string& value,
                                  std::string& errorText) = 0;
    // A 32-bit number value.
    virtual bool queryMachineNumber(MachineKey key, const char* name, std::uint32_t& value,
                                    std::string& errorText) = 0;
    virtual void closeMachineKey(MachineKey key) = 0;

    // The extended OS version record; false when the system cannot give it.
    virtual bool osVersion(OsVersionRecord& record) = 0;
    // The native processor architecture (PROCESSOR_ARCHITECTURE_* numbers).
    virtual std::uint32_t nativeProcessorArchitecture() = 0;
    virtual std::int32_t systemMetric(SystemMetric metric) = 0;
    // Systems with their own naming rule answer the display name of the OS
    // here; Windows answers false and is named from its version record.
    virtual bool ownOsName(std::string& name) = 0;

    // The primary display's modes in the order the system lists them; empty
    // when there is no display.
    virtual std::vector<DisplayModeRecord> displayModes() = 0;

    // The current local and UTC time, each read on its own, as 100-nanosecond
    // ticks since 1601-01-01.
    virtual std::int64_t localTimeTicks() = 0;
    virtual std::int64_t utcTimeTicks() = 0;

    // The user's language as an ISO 639 code; false when it is unknown.
    virtual bool userLanguage(std::string& language) = 0;

    // Full path of the running executable; empty when unknown.
    virtual std::string executablePath() = 0;

    // The build's backend. Safe to call from any static initialiser.
    static System& instance();
};

} // namespace norvo::os
