/*
 * Holds the state of the fake in public fields, so a test writes the answers straight into them
 * and reads the recorded output back. Plain queries return a field inline, while those that can
 * fail pair a success flag with their values. The performance counter stands still until advanceMs
 * or a test moves mCounter.
 */
#pragma once
// A scriptable os::System: tests set its answers and read what was asked.

#include "os/System.h"

#include <map>
#include <string>
#include <variant>
#include <vector>

namespace norvo::fakes {

class FakeSystem : public os::System {
public:
    // The texts the Windows system gives for a missing key or value.
    static constexpr const char* kFileNotFound = "The system cannot find the file specified.\r\n";

    ~FakeSystem() override;

    // Output is appended with nothing between calls, so separate texts run together.
    void debugOutput(const char* text) override { mDebugOutput += text; }
    std::int64_t performanceCounter() override { return mCounter; }
    std::int64_t performanceFrequency() override { return mFrequency; }

    // Moves the counter forward by the given milliseconds at the current frequency.
    void advanceMs(std::int64_t ms) { mCounter += ms * mFrequency / 1000; }

    void standardOutput(const char* text) override { mStandardOutput += text; }
    os::PlatformKind platformKind() override { return mPlatformKind; }
    bool memoryStatus(std::uint64_t& total, std::uint64_t& available) override;
    bool processorAffinity(std::uint64_t& processMask, std::uint64_t& systemMask) override;

    os::MachineKey openMachineKey(const char* path, std::string& errorText) override;
    bool queryMachineText(os::MachineKey key, const char* name, std::string& value,
                          std::string& errorText) override;
    bool queryMachineNumber(os::MachineKey key, const char* name, std::uint32_t& value,
                            std::string& errorText) override;
    void closeMachineKey(os::MachineKey key) override;

    bool osVersion(os::OsVersionRecord& record) override;
    std::uint32_t nativeProcessorArchitecture() override { return mArchitecture; }
    std::int32_t systemMetric(os::SystemMetric metric) override;
    bool ownOsName(std::string& name) override;
    std::vector<os::DisplayModeRecord> displayModes() override { return mDisplayModes; }
    std::int64_t localTimeTicks() override { return mLocalTicks; }
    std::int64_t utcTimeTicks() override { return mUtcTicks; }
    bool userLanguage(std::string& language) override;
    std::string executablePath() override { return mExecutablePath; }

    // Scripting the machine facts: a key exists once it has a value.
    void setMachineText(const std::string& path, const std::string& name, const std::string& text);
    // Replaces a value already stored under the name, even one that was text.
    void setMachineNumber(const std::string& path, const std::string& name, std::uint32_t number);
    // The map's operator[] creates an empty entry, giving a key that opens but has no values.
    void addMachineKey(const std::string& path) { mMachineKeys[path]; }
    void removeMachineValue(const std::string& path, const std::string& name);

    std::string mDebugOutput;
    std::int64_t mCounter = 0;
    // Ticks per second: advanceMs(5) adds 5 * 10000000 / 1000 = 50000 to mCounter. The division
    // drops fractions, so a low frequency can lose short steps.
    std::int64_t mFrequency = 10000000;

    std::string mStandardOutput;
    os::PlatformKind mPlatformKind = os::PLATFORM_WINDOWS;

    // While this is true the query succeeds, even with both amounts still at 0.
    bool mMemoryOk = true;
    std::uint64_t mTotalMemory = 0;
    std::uint64_t mAvailableMemory = 0;

    bool mAffinityOk = true;
    std::uint64_t mProcessMask = 0;
    std::uint64_t mSystemMask = 0;

    using MachineValue = std::variant<std::string, std::uint32_t>;
    // Key path, then value name, then either text or a number.
    std::map<std::string, std::map<std::string, MachineValue>> mMachineKeys;
    std::string mMissingKeyError = kFileNotFound;
    std::string mMissingValueError = kFileNotFound;
    // Keys opened and not yet closed.
    int mOpenKeys = 0;

    bool mOsVersionOk = true;
    os::OsVersionRecord mOsVersion;
    std::uint32_t mArchitecture = 0;
    // The answer for METRIC_SERVER_R2 alone; systemMetric gives 0 for other metrics.
    std::int32_t mServerR2 = 0;
    // Gains one entry per systemMetric call, in order and with repeats.
    std::vector<os::SystemMetric> mMetricsAsked;
    // While this is false, ownOsName fails and leaves its output alone, whatever mOwnOsName holds.
    bool mHasOwnOsName = false;
    std::string mOwnOsName;

    std::vector<os::DisplayModeRecord> mDisplayModes;
    std::int64_t mLocalTicks = 0;
    std::int64_t mUtcTicks = 0;

    bool mLanguageOk = true;
    std::string mLanguage;
    std::string mExecutablePath;
};

} // namespace norvo::fakes
