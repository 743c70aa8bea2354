/*
 * Answers the engine's questions about the machine with direct Win32 calls: clocks, memory,
 * registry values, version, display modes, language and paths. One instance is created on first
 * use and holds no state, so the calls are independent of each other except for the registry ones,
 * where a key from openMachineKey is passed to the queries and then to closeMachineKey. Queries
 * that return bool write their results only on success, so a caller's defaults survive a failure.
 */
#include "os/win32/Win32System.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

namespace norvo::os {

System& System::instance() {
    // Never destroyed: static destructors may still log through it.
    static System* const sSystem = new win32::Win32System();
    return *sSystem;
}

namespace win32 {

namespace {

// The system's own text for an error code: the system message table, default
// language, at most 260 characters. Inserts stay unexpanded, as the caller has
// no arguments for them.
std::string systemErrorText(DWORD code) {
    char text[260] = {};
    // A result of 0 means the system has no text for the code; the caller's errorText then ends up
    // empty.
    if (FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                       MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text, sizeof text, nullptr) == 0) {
        return {};
    }
    return text;
}

// MachineKey is the registry handle itself under an opaque type. openMachineKey makes the opposite
// cast, so the two must change together.
HKEY handleOf(MachineKey key) {
    return reinterpret_cast<HKEY>(key);
}

// Gives 100-nanosecond ticks since 1601, or 0 for a date that cannot be converted. No time zone is
// applied, so a local and a UTC time passed through here differ by exactly the zone's offset.
std::int64_t ticksOf(const SYSTEMTIME& time) {
    FILETIME file{};
    if (!SystemTimeToFileTime(&time, &file)) {
        return 0;
    }
    // FILETIME keeps the count in two 32-bit halves; the union joins them without assuming that
    // the structure is aligned for a 64-bit read.
    ULARGE_INTEGER ticks{};
    ticks.LowPart = file.dwLowDateTime;
    ticks.HighPart = file.dwHighDateTime;
    return static_cast<std::int64_t>(ticks.QuadPart);
}

} // namespace

void Win32System::debugOutput(const char* text) {
    OutputDebugStringA(text);
}

std::int64_t Win32System::performanceCounter() {
    LARGE_INTEGER value{};
    QueryPerformanceCounter(&value);
    return value.QuadPart;
}

std::int64_t Win32System::performanceFrequency() {
    LARGE_INTEGER value{};
    QueryPerformanceFrequency(&value);
    return value.QuadPart;
}

void Win32System::standardOutput(const char* text) {
    std::fputs(text, stdout);
    // Flushed at once, because a redirected stdout is buffered and would otherwise show the text
    // late.
    std::fflush(stdout);
}

bool Win32System::memoryStatus(std::uint64_t& total, std::uint64_t& available) {
    MEMORYSTATUSEX status{};
    // The call fails unless the structure states its own size first.
    status.dwLength = sizeof status;
    if (!GlobalMemoryStatusEx(&status)) {
        return false;
    }
    total = status.ullTotalPhys;
    available = status.ullAvailPhys;
    return true;
}

bool Win32System::processorAffinity(std::uint64_t& processMask, std::uint64_t& systemMask) {
    // DWORD_PTR is only 32 bits wide in a 32-bit build, so the call needs locals of that type,
    // which are widened afterwards.
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) {
        return false;
    }
    processMask = process;
    systemMask = system;
    return true;
}

MachineKey Win32System::openMachineKey(const char* path, std::string& errorText) {
    HKEY key = nullptr;
    // The flag selects the 64-bit view even for a 32-bit process, which would otherwise be
    // redirected for keys under SOFTWARE. Registry functions return their error code directly, so
    // GetLastError is not involved.
    const LONG result = RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ | KEY_WOW64_64KEY, &key);
    if (result != ERROR_SUCCESS) {
        errorText = systemErrorText(static_cast<DWORD>(result));
        return nullptr;
    }
    return reinterpret_cast<MachineKey>(key);
}

bool Win32System::queryMachineText(MachineKey key, const char* name, std::string& value, std::string& errorText) {
    char buffer[260] = {};
    // Goes in as the capacity of the buffer and comes back as the number of bytes stored. A text
    // longer than 260 bytes makes the query fail, and value keeps its old content.
    DWORD size = sizeof buffer;
    const LONG result =
        RegQueryValueExA(handleOf(key), name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size);
    if (result != ERROR_SUCCESS) {
        errorText = systemErrorText(static_cast<DWORD>(result));
        return false;
    }
    // Stored texts need not end in a terminator.
    value.assign(buffer, strnlen(buffer, size));
    return true;
}

bool Win32System::queryMachineNumber(MachineKey key, const char* name, std::uint32_t& value,
                                     std::string& errorText) {
    DWORD number = 0;
    // A value of more than four bytes does not fit and is reported as an error.
    DWORD size = sizeof number;
    const LONG result =
        RegQueryValueExA(handleOf(key), name, nullptr, nullptr, reinterpret_cast<BYTE*>(&number), &size);
    if (result != ERROR_SUCCESS) {
        errorText = systemErrorText(static_cast<DWORD>(result));
        return false;
    }
    value = number;
    return true;
}

// Null is accepted, so the result of a failed open may be passed here as well.
void Win32System::closeMachineKey(MachineKey key) {
    if (key != nullptr) {
        RegCloseKey(handleOf(key));
    }
}

bool Win32System::osVersion(OsVersionRecord& record) {
    OSVERSIONINFOEXA info{};
    // The size of the extended structure is what makes the call fill in the suite mask and product
    // type too.
    info.dwOSVersionInfoSize = sizeof info;
    if (!GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&info))) {
        return false;
    }
    record.mMajorVersion = info.dwMajorVersion;
    record.mMinorVersion = info.dwMinorVersion;
    record.mBuildNumber = info.dwBuildNumber;
    record.mPlatformId = info.dwPlatformId;
    record.mServicePack.assign(info.szCSDVersion, strnlen(info.szCSDVersion, sizeof info.szCSDVersion));
    record.mSuiteMask = info.wSuiteMask;
    record.mProductType = info.wProductType;
    return true;
}

std::uint32_t Win32System::nativeProcessorArchitecture() {
    // GetNativeSystemInfo exists from XP on; looked up so older systems still run.
    using NativeSystemInfo = void(WINAPI*)(LPSYSTEM_INFO);
    SYSTEM_INFO info{};
    NativeSystemInfo native = nullptr;
    if (HMODULE kernel = GetModuleHandleA("kernel32.dll")) {
        native = reinterpret_cast<NativeSystemInfo>(
            reinterpret_cast<void (*)()>(GetProcAddress(kernel, "GetNativeSystemInfo")));
    }
    if (native != nullptr) {
        native(&info);
    } else {
        // In a 32-bit process on 64-bit Windows this call describes the emulated processor, which
        // is why the native variant is preferred above.
        GetSystemInfo(&info);
    }
    return info.wProcessorArchitecture;
}

std::int32_t Win32System::systemMetric(SystemMetric metric) {
    return GetSystemMetrics(metric);
}

bool Win32System::ownOsName(std::string&) {
    return false; // named from the version record
}

std::vector<DisplayModeRecord> Win32System::displayModes() {
    std::vector<DisplayModeRecord> modes;
    DEVMODEA mode{};
    mode.dmSize = sizeof mode;
    // Indexes run from 0 until the call reports no further mode. One resolution can appear several
    // times, with different colour depths or refresh rates.
    for (DWORD index = 0; EnumDisplaySettingsA(nullptr, index, &mode); ++index) {
        modes.push_back({mode.dmPelsWidth, mode.dmPelsHeight, mode.dmBitsPerPel, mode.dmDisplayFrequency});
    }
    return modes;
}

std::int64_t Win32System::localTimeTicks() {
    SYSTEMTIME time{};
    // The system time structure resolves milliseconds, so the resulting ticks are multiples of
    // 10000.
    GetLocalTime(&time);
    return ticksOf(time);
}

std::int64_t Win32System::utcTimeTicks() {
    SYSTEMTIME time{};
    GetSystemTime(&time);
    return ticksOf(time);
}

bool Win32System::userLanguage(std::string& language) {
    // Room for the longest language name the call returns plus its terminator; a typical result is
    // "en".
    char buffer[9] = {};
    if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SISO639LANGNAME, buffer, sizeof buffer) == 0) {
        return false;
    }
    language = buffer;
    return true;
}

std::string Win32System::executablePath() {
    // 259 characters into a zeroed buffer of 260: always terminated.
    char buffer[260] = {};
    GetModuleFileNameA(nullptr, buffer, sizeof buffer - 1);
    return buffer;
}

} // namespace win32
} // namespace norvo::os
