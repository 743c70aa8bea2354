/*
 * Fills one record with facts about the machine and logs a summary of it. The constructor runs the
 * probes in a fixed sequence and writes the summary last, as that reads the fields they set. A
 * probe that fails does not stop the others: its fields keep their cleared values or a fallback
 * text. The system and adapter backends come in as parameters, and instance() supplies the real
 * ones for the shared record.
 */
#include "platform/PlatformInfo.h"

#include "core/Escape.h"
#include "platform/AdapterProbe.h"
#include "platform/MachineRegistry.h"
#include "platform/WindowsNaming.h"

#include <algorithm>
#include <bit>

namespace norvo::platform {

namespace {

constexpr std::int64_t kTicksPerSecond = 10000000;
constexpr std::uint32_t kMinimumModeWidth = 1024;
// GetLocaleInfoA's buffer: 9 characters, terminator included.
constexpr std::size_t kLanguageCapacity = 9;

} // namespace

const char* platformName(std::uint32_t platform) {
    // Only the low 12 bits choose the name; flags above them are ignored.
    switch (platform & 0xFFFu) {
    case os::PLATFORM_WINDOWS:
        return "Windows";
    case os::PLATFORM_MACOS_X:
        return "MacOS X";
    case os::PLATFORM_IPOD:
        return "iPod";
    case os::PLATFORM_IPHONE:
        return "iPhone";
    case os::PLATFORM_IPAD:
        return "iPad";
    case os::PLATFORM_LINUX:
        return "Linux";
    default:
        return "unknown";
    }
}

std::int32_t utcOffsetSeconds(std::int64_t localTicks, std::int64_t utcTicks) {
    // The two clocks are read one after the other, so the difference may fall
    // a tick short of the true offset: round, or 7200 would read as 7199.
    const std::int64_t difference = localTicks - utcTicks;
    const std::int64_t half = kTicksPerSecond / 2;
    // Integer division cuts toward zero, so a negative difference is rounded as a positive one and
    // negated again. For example 71999999999 ticks plus 5000000 gives 72004999999, which divides
    // to 7200; the negative difference gives -7200.
    const std::int64_t seconds =
        difference >= 0 ? (difference + half) / kTicksPerSecond : -((-difference + half) / kTicksPerSecond);
    return static_cast<std::int32_t>(seconds);
}

std::int32_t processorsInMask(std::uint64_t mask) {
    // The cast drops the upper half of the mask before counting; 0xFF gives 8.
    return std::popcount(static_cast<std::uint32_t>(mask));
}

PlatformInfo::PlatformInfo(os::System& system, os::Adapters& adapters, logging::Logger& log) {
    probe(system, adapters, log);
    writeSummary(log);
}

const PlatformInfo& PlatformInfo::instance() {
    // Built by the first caller, with initialization guarded by the language against concurrent
    // first calls. That caller therefore waits for the whole probe and triggers its log output.
    static const PlatformInfo sInfo(os::System::instance(), os::Adapters::instance(), logging::engineLog());
    return sInfo;
}

void PlatformInfo::probe(os::System& system, os::Adapters& adapters, logging::Logger& log) {
    probeGraphicsAdapters(adapters, *this, log);

    std::uint64_t total = 0;
    std::uint64_t available = 0;
    if (system.memoryStatus(total, available)) {
        mTotalMemory = total;
        mFreeMemory = available;
    }

    std::uint64_t processMask = 0;
    std::uint64_t systemMask = 0;
    if (system.processorAffinity(processMask, systemMask)) {
        // The system mask is counted, not the process mask, so a process confined to a few
        // processors still reports those of the machine.
        mProcessorCount = processorsInMask(systemMask);
    }

    probeProcessor(system, log);
    mPlatform = system.platformKind();
    probeDisplayModes(system);
    // The order in which the two arguments are evaluated is unspecified, so either clock may be
    // read first; the rounding absorbs the small gap in both cases.
    mUtcOffset = utcOffsetSeconds(system.localTimeTicks(), system.utcTimeTicks());
    probeOsName(system);

    std::string language;
    if (system.userLanguage(language)) {
        mLanguage = language.substr(0, kLanguageCapacity - 1);
    }
}

void PlatformInfo::probeProcessor(os::System& system, logging::Logger& log) {
    MachineRegistry registry(system, log);
    if (!registry.readProcessorClock(mProcessorSpeed)) {
        log.error("Unable to retrieve processor speed");
    }

    std::string vendor;
    if (!registry.readText(kProcessorKeyPath, "VendorIdentifier", vendor, "")) {
        log.error("Unable to retrieve processor ");
    }
    // After a failed read vendor is empty and matches neither name, so the vendor id stays 0, as
    // it does for other makers.
    if (vendor == "AuthenticAMD") {
        mProcessorVendorId = kVendorAmd;
    } else if (vendor == "GenuineIntel") {
        mProcessorVendorId = kVendorIntel;
    }

    if (!registry.readText(kProcessorKeyPath, "ProcessorNameString", mProcessorName, "")) {
        log.error("Unable to retrieve processor name");
    }
    // The fallback text is stored in mMachineId itself, so a failed read shows up as "<unknown>"
    // in the summary.
    if (!registry.readText(kCryptographyKeyPath, "MachineGuid", mMachineId, "<unknown>")) {
        log.error("Unable to retrieve machine GUID");
    }
}

void PlatformInfo::probeDisplayModes(os::System& system) {
    for (const os::DisplayModeRecord& mode : system.displayModes()) {
        // Depth and refresh rate are dropped before the comparison, so 1920x1080 at 60 Hz and at
        // 144 Hz becomes one entry. The first occurrence sets the position in the list.
        const DisplayMode resolution{mode.mWidth, mode.mHeight};
        if (mode.mWidth < kMinimumModeWidth ||
            std::find(mDisplayModes.begin(), mDisplayModes.end(), resolution) != mDisplayModes.end()) {
            continue;
        }
        mDisplayModes.push_back(resolution);
    }
}

void PlatformInfo::probeOsName(os::System& system) {
    std::string name;
    bool named = false;
    // A name supplied by the backend wins; the version record is asked for only when there is
    // none.
    if (std::string own; system.ownOsName(own)) {
        appendBounded(name, own);
        named = true;
    } else if (os::OsVersionRecord version; system.osVersion(version)) {
        WindowsVersionFacts facts;
        // Copies the version record into the base part of facts and leaves the members that facts
        // adds to be set below.
        static_cast<os::OsVersionRecord&>(facts) = version;
        facts.mArchitecture = system.nativeProcessorArchitecture();
        // The metric only decides between the 5.2 products.
        if (version.mMajorVersion == 5 && version.mMinorVersion == 2) {
            facts.mServerR2 = system.systemMetric(os::METRIC_SERVER_R2);
        }
        named = buildWindowsName(facts, name);
        if (!named) {
            system.standardOutput("Unknown Windows version\n");
        }
    }
    if (named) {
        system.standardOutput(core::format("\n%s\n", name.c_str()).c_str());
    }
    // Stays empty when the backend gives neither a name nor a version record.
    mOsVersion = name;
}

void PlatformInfo::writeSummary(logging::Logger& log) const {
    log.info("%s %s(%s)", platformName(mPlatform), (mPlatform & os::PLATFORM_SIMULATOR) != 0 ? "Simulator " : "",
             core::escapeControls(mMachineId).c_str());
    log.info("%d processors @%dMHz", mProcessorCount, static_cast<int>(mProcessorSpeed));
    log.info("Processor name: %s Vendor Id: %#06x", core::escapeControls(mProcessorName).c_str(),
             mProcessorVendorId);
    // Shifting by 20 divides by 1048576, so 8589934592 bytes print as 8192MB. It also brings the
    // 64-bit sizes down to a range that suits the %u format after the cast.
    log.info("%uMB RAM (%uMB free)", static_cast<unsigned>(mTotalMemory >> 20),
             static_cast<unsigned>(mFreeMemory >> 20));
    log.info("%uMB VRAM", static_cast<unsigned>(mVideoMemory >> 20));
    log.info("GPU Vendor: %#06x , Device: %#06x", mGpuVendorId, mGpuDeviceId);
    log.info("Platform Version: %s, language:%s", core::escapeControls(mOsVersion).c_str(),
             core::escapeControls(mLanguage).c_str());
}

} // namespace norvo::platform
