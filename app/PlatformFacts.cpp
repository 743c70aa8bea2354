/*
 * Copies the machine record into the report field by field, converting units and widths where the
 * two differ.
 */
#include "app/PlatformFacts.h"

namespace norvo::app {

void copyPlatformFacts(const platform::PlatformInfo& platform, CapabilityReport& report) {
    report.cpuSpeed = platform.mProcessorSpeed;
    report.cpuCount = static_cast<std::uint32_t>(platform.mProcessorCount);
    report.cpuName = platform.mProcessorName;
    report.cpuVendorId = platform.mProcessorVendorId;
    report.osVersion = platform.mOsVersion;
    // Bytes to whole megabytes, rounded down: 8589934592 >> 20 is 8192.
    report.systemMemory = static_cast<std::uint32_t>(platform.mTotalMemory >> 20);
    report.videoMemory = static_cast<std::uint32_t>(platform.mVideoMemory);
    report.gpuDeviceId = platform.mGpuDeviceId;
    report.gpuVendorId = platform.mGpuVendorId;
    // The cast keeps the low 32 bits and the next line takes the high 32; the summary later splits
    // each half into two parts.
    report.driverVersionLow = static_cast<std::uint32_t>(platform.mDriverVersion);
    report.driverVersionHigh = static_cast<std::uint32_t>(platform.mDriverVersion >> 32);
    report.gpuDescription = platform.mGpuDescription;
}

} // namespace norvo::app
