#pragma once
// What the machine is: processor, memory, operating system, graphics adapter,
// display modes, time zone, language and machine identifier. Probed once and
// read-only afterwards.

#include "core/Logger.h"
#include "os/Adapters.h"
#include "os/System.h"

#include <cstdint>
#include <string>
#include <vector>

namespace norvo::platform {

struct DisplayMode {
    std::uint32_t mWidth = 0;
    std::uint32_t mHeight = 0;

    bool operator==(const DisplayMode&) const = default;
};

class PlatformInfo {
public:
    // Clears every field, probes the machine through system and adapters,
    // then writes the summary at info level on log.
    PlatformInfo(os::System& system, os::Adapters& adapters, logging::Logger& log);

    // The process-wide record, probed from the build's backends on first use.
    static const PlatformInfo& instance();

    std::uint64_t mTotalMemory = 0;
    std::uint64_t mFreeMemory = 0;
    std::uint64_t mVideoMemory = 0;
    std::int32_t mProcessorCount = 0;
    std::uint32_t mProcessorSpeed = 0;
    std::uint32_t mProcessorVendorId = 0;
    std::uint32_t mPlatform = 0;
    std::uint32_t mGpuDeviceId = 0;
    std::uint32_t mGpuVendorId = 0;
    std::uint64_t mDriverVersion = 0;
    std::string mGpuDescription;
    std::int32_t mUtcOffset = 0;
    std::string mOsVersion;
    std::string mProcessorName;
    std::string mLanguage;
    // At most 255 characters.
    std::string mMachineId;
    std::vector<DisplayMode> mDisplayModes;

private:
    void probe(os::System& system, os::Adapters& adapters, logging::Logger& log);
    void probeProcessor(os::System& system, logging::Logger& log);
    void probeDisplayModes(os::System& system);
    void probeOsName(os::System& system);
    void writeSummary(logging::Logger& log) const;
};

// PCI vendor numbers of the processor makers the record knows.
inline constexpr std::uint32_t kVendorAmd = 0x1022;
inline constexpr std::uint32_t kVendorIntel = 0x8086;

// "Windows", "MacOS X", "iPod", "iPhone", "iPad", "Linux" or "unknown".
const char* platformName(std::uint32_t platform);

// Local minus UTC time, both in 100-nanosecond ticks, in whole seconds.
std::int32_t utcOffsetSeconds(std::int64_t localTicks, std::int64_t utcTicks);

// The bits set in the low 32 bits of a processor mask.
std::int32_t processorsInMask(std::uint64_t mask);

} // namespace norvo::platform
