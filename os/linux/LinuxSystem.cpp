#include "os/linux/LinuxSystem.h"

#include <cstdio>
#include <ctime>

namespace norvo::os {

System& System::instance() {
    // Never destroyed: static destructors may still log through it.
    static System* const sSystem = new linux_backend::LinuxSystem();
    return *sSystem;
}

namespace linux_backend {

void LinuxSystem::debugOutput(const char* text) {
    std::fputs(text, stderr);
}

std::int64_t LinuxSystem::performanceCounter() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

std::int64_t LinuxSystem::performanceFrequency() {
    return 1000000000;
}

} // namespace linux_backend
} // namespace norvo::os
