#pragma once
// The display name of a Windows version, from Windows 2000 to Windows 7 and
// Server 2008 R2. A pure function over the facts the system reports, so the
// table is compiled and tested on every build.

#include "os/System.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace norvo::platform {

// The version record plus the two facts the naming asks for separately.
struct WindowsVersionFacts : os::OsVersionRecord {
    std::uint32_t mArchitecture = 0;
    // GetSystemMetrics(SM_SERVERR2); only 5.2 systems are asked.
    std::int32_t mServerR2 = 0;
};

// The name buffer holds 256 characters, terminator included.
inline constexpr std::size_t kWindowsNameCapacity = 256;

inline constexpr std::uint32_t kPlatformWin32Nt = 2;
inline constexpr std::uint8_t kNtWorkstation = 1;
inline constexpr std::uint32_t kArchitectureIntel = 0;
inline constexpr std::uint32_t kArchitectureIa64 = 6;
inline constexpr std::uint32_t kArchitectureAmd64 = 9;

enum SuiteBits : std::uint16_t {
    SUITE_ENTERPRISE = 0x0002,
    SUITE_DATACENTER = 0x0080,
    SUITE_PERSONAL = 0x0200,
    SUITE_BLADE = 0x0400,
    SUITE_STORAGE_SERVER = 0x2000,
    SUITE_COMPUTE_SERVER = 0x4000,
};

// Appends to name, cutting it at 255 characters. False, with name left
// unchanged, for a system that is not of the NT family or is NT 4 or older.
bool buildWindowsName(const WindowsVersionFacts& facts, std::string& name);

// Appends text to name without letting it grow past capacity - 1 characters.
void appendBounded(std::string& name, const std::string& text, std::size_t capacity = kWindowsNameCapacity);

} // namespace norvo::platform
