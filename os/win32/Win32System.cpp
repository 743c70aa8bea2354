#include "os/win32/Win32System.h"

#include <windows.h>

namespace norvo::os {

System& System::instance() {
    // Never destroyed: static destructors may still log through it.
    static System* const sSystem = new win32::Win32System();
    return *sSystem;
}

namespace win32 {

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

} // namespace win32
} // namespace norvo::os
