/*
 * Keeps one constant table of source names for each backend and picks the build's own at compile
 * time. The returned references point at statics, so callers may hold on to them.
 */
#include "app/FactSources.h"

namespace norvo::app {

const FactSources& windowsFactSources() {
    // Filled by position, so the texts must stay in the member order of FactSources.
    static constexpr FactSources sSources{"registry", "registry", "processor affinity", "memory status",
                                          "Windows version", "Direct3D", "DirectDraw", "OpenGL",
                                          "executable name"};
    return sSources;
}

const FactSources& linuxFactSources() {
    static constexpr FactSources sSources{"/proc/cpuinfo",  "/proc/cpuinfo or cpufreq", "sysfs", "/proc/meminfo",
                                          "os-release and uname", "sysfs", "sysfs", "OpenGL", "executable name"};
    return sSources;
}

const FactSources& buildFactSources() {
#if defined(_WIN32)
    return windowsFactSources();
#else
    return linuxFactSources();
#endif
}

} // namespace norvo::app
