/*
 * Wraps an existing os::System and passes calls straight through to it, arguments and results
 * unchanged, except for standardOutput, which discards its text. Code that takes an os::System&
 * can be given this object and still see the same machine facts. The wrapper's only state is its
 * reference to the wrapped system.
 */
#pragma once
// The system layer with standard output held back: --print and --json own
// standard output, so the machine probe's own line (the OS name) must not
// land in front of their text.

#include "os/System.h"

namespace norvo::app {

class QuietSystem : public os::System {
public:
    // Keeps a reference and copies nothing, so the wrapped system must outlive this object.
    explicit QuietSystem(os::System& system) : mSystem(system) {}

    // The text ends here and never reaches mSystem; debugOutput still forwards, so debug text is
    // not held back.
    void standardOutput(const char*) override {}

    void debugOutput(const char* text) override { mSystem.debugOutput(text); }
    std::int64_t performanceCounter() override { return mSystem.performanceCounter(); }
    std::int64_t performanceFrequency() override { return mSystem.performanceFrequency(); }
    os::PlatformKind platformKind() override { return mSystem.platformKind(); }
    bool memoryStatus(std::uint64_t& total, std::uint64_t& available) override {
        return mSystem.memoryStatus(total, available);
    }
    bool processorAffinity(std::uint64_t& processMask, std::uint64_t& systemMask) override {
        return mSystem.processorAffinity(processMask, systemMask);
    }
    // The key is the wrapped system's own, and the query and close calls hand it back there, so a
    // key opened through either object can be used and closed through the other.
    os::MachineKey openMachineKey(const char* path, std::string& errorText) override {
        return mSystem.openMachineKey(path, errorText);
    }
    bool queryMachineText(os::MachineKey key, const char* name, std::string& value, std::string& errorText) override {
        return mSystem.queryMachineText(key, name, value, errorText);
    }
    bool queryMachineNumber(os::MachineKey key, const char* name, std::uint32_t& value,
                            std::string& errorText) override {
        return mSystem.queryMachineNumber(key, name, value, errorText);
    }
    void closeMachineKey(os::MachineKey key) override { mSystem.closeMachineKey(key); }
    bool osVersion(os::OsVersionRecord& record) override { return mSystem.osVersion(record); }
    std::uint32_t nativeProcessorArchitecture() override { return mSystem.nativeProcessorArchitecture(); }
    std::int32_t systemMetric(os::SystemMetric metric) override { return mSystem.systemMetric(metric); }
    bool ownOsName(std::string& name) override { return mSystem.ownOsName(name); }
    std::vector<os::DisplayModeRecord> displayModes() override { return mSystem.displayModes(); }
    std::int64_t localTimeTicks() override { return mSystem.localTimeTicks(); }
    std::int64_t utcTimeTicks() override { return mSystem.utcTimeTicks(); }
    bool userLanguage(std::string& language) override { return mSystem.userLanguage(language); }
    std::string executablePath() override { return mSystem.executablePath(); }

private:
    os::System& mSystem;
};

} // namespace norvo::app
