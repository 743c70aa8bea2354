/*
 * Plain data with zero or empty defaults, filled first by copyPlatformFacts and then by the
 * renderer probe, and read by the URL builder and the summaries.
 */
#pragma once
// What one run of the checker found: turned into the report URL.

#include <cstdint>
#include <string>

namespace norvo::app {

struct CapabilityReport {
    std::uint32_t gpuVendorId = 0;
    std::uint32_t gpuDeviceId = 0;
    std::uint32_t cpuVendorId = 0;
    std::string cpuName;
    std::string osVersion;
    std::uint32_t cpuCount = 0;
    // In bytes, while systemMemory is in megabytes.
    std::uint32_t videoMemory = 0;
    std::uint32_t cpuSpeed = 0;
    std::uint32_t systemMemory = 0;
    std::uint32_t textureUnits = 0;
    std::string gpuDescription;
    bool hasS3tcCompression = false;
    bool hasFloatTextures = false;
    bool hasOpenGl14 = false;
    // Major * 256 + minor, as in rendererVersion; 0 after a failed probe.
    std::uint32_t shadingLanguageVersion = 0;
    std::uint32_t driverVersionLow = 0;
    std::uint32_t driverVersionHigh = 0;
    std::uint32_t rendererVersion = 0;
};

} // namespace norvo::app
