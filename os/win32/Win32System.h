/*
 * Declares the Windows backend of the System interface, which callers reach through
 * System::instance() rather than by constructing it. It has no fields of its own: what must last
 * between calls, such as an open registry key, is held by the caller.
 */
#pragma once
#include "os/System.h"

namespace norvo::os::win32 {

class Win32System final : public System {
public:
    void debugOutput(const char* text) override;
    // Counts since an arbitrary start; the difference of two readings divided by
    // performanceFrequency() gives seconds.
    std::int64_t performanceCounter() override;
    std::int64_t performanceFrequency() override;

    void standardOutput(const char* text) override;
    PlatformKind platformKind() override { return PLATFORM_WINDOWS; }
    bool memoryStatus(std::uint64_t& total, std::uint64_t& available) override;
    bool processorAffinity(std::uint64_t& processMask, std::uint64_t& systemMask) override;

    // Each non-null key must go back through closeMachineKey. On failure the result is null and
    // errorText holds the system's reason.
    MachineKey openMachineKey(const char* path, std::string& errorText) override;
    bool queryMachineText(MachineKey key, const char* name, std::string& value,
                          std::string& errorText) override;
    bool queryMachineNumber(MachineKey key, const char* name, std::uint32_t& value,
                            std::string& errorText) override;
    void closeMachineKey(MachineKey key) override;

    bool osVersion(OsVersionRecord& record) override;
    std::uint32_t nativeProcessorArchitecture() override;
    std::int32_t systemMetric(SystemMetric metric) override;
    // Returns false here, which sends the caller on to osVersion().
    bool ownOsName(std::string& name) override;
    std::vector<DisplayModeRecord> displayModes() override;
    std::int64_t localTimeTicks() override;
    std::int64_t utcTimeTicks() override;
    bool userLanguage(std::string& language) override;
    std::string executablePath() override;
};

} // namespace norvo::os::win32
