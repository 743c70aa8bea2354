#pragma once
// Reading machine facts by key path and value name (the registry's 64-bit
// view under HKEY_LOCAL_MACHINE on Windows), with the probe's own messages.

#include "core/Logger.h"
#include "os/System.h"

#include <cstdint>
#include <string>

namespace norvo::platform {

inline constexpr const char* kProcessorKeyPath = "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0";
inline constexpr const char* kCryptographyKeyPath = "SOFTWARE\\Microsoft\\Cryptography";

// Text values fill a destination of 256 characters, terminator included.
inline constexpr std::size_t kMachineTextCapacity = 256;

class MachineRegistry {
public:
    MachineRegistry(os::System& system, logging::Logger& log) : mSystem(system), mLog(log) {}

    // Logs the system's reason when the key cannot be opened and returns null.
    os::MachineKey openKey(const char* path);

    // A non-empty text that fits the destination; otherwise the destination
    // receives defaultText and the read fails. Only a failed open is logged.
    bool readText(const char* path, const char* name, std::string& destination, const char* defaultText = "");

    // "~MHz" of the first processor; 0 and a logged reason on failure.
    bool readProcessorClock(std::uint32_t& destination);

private:
    os::System& mSystem;
    logging::Logger& mLog;
};

} // namespace norvo::platform
