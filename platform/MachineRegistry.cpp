/*
 * Wraps each registry read in its own open, query and close, so no key outlives the call that
 * opened it. The reads always write their destination, with the value or with a fallback, and the
 * returned bool tells which.
 */
#include "platform/MachineRegistry.h"

namespace norvo::platform {

os::MachineKey MachineRegistry::openKey(const char* path) {
    std::string reason;
    const os::MachineKey key = mSystem.openMachineKey(path, reason);
    if (key == nullptr) {
        mLog.error("Unable to retrieve registry key '%s': %s", path, reason.c_str());
    }
    return key;
}

bool MachineRegistry::readText(const char* path, const char* name, std::string& destination,
                               const char* defaultText) {
    const os::MachineKey key = openKey(path);
    bool ok = false;
    std::string value;
    if (key != nullptr) {
        std::string reason;
        ok = mSystem.queryMachineText(key, name, value, reason);
        // Closed before the result is judged, so a failed query does not leak the key.
        mSystem.closeMachineKey(key);
    }
    // The size excludes the terminator: 255 characters pass, 256 are refused.
    if (ok && !value.empty() && value.size() < kMachineTextCapacity) {
        destination = value;
        return true;
    }
    destination = defaultText != nullptr ? defaultText : "";
    return false;
}

bool MachineRegistry::readProcessorClock(std::uint32_t& destination) {
    static constexpr const char* kValueName = "~MHz";
    // Cleared first, so both failure paths below leave 0.
    destination = 0;
    const os::MachineKey key = openKey(kProcessorKeyPath);
    if (key == nullptr) {
        return false;
    }
    std::string reason;
    std::uint32_t value = 0;
    const bool ok = mSystem.queryMachineNumber(key, kValueName, value, reason);
    mSystem.closeMachineKey(key);
    if (!ok) {
        mLog.error("Unable to retrieve registry value '%s'\\%s': %s", kProcessorKeyPath, kValueName, reason.c_str());
        return false;
    }
    destination = value;
    return true;
}

} // namespace norvo::platform
