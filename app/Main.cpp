// The checker's entry point: WinMain on Windows, main elsewhere. It takes no
// arguments and always exits with 0.

#include "app/CapabilityProbe.h"
#include "app/Checker.h"
#include "app/ReportServer.h"
#include "core/Logger.h"
#include "os/Shell.h"
#include "os/System.h"
#include "platform/PlatformInfo.h"

#include <cstdlib>

namespace {

// The machine is probed during static initialisation, before the entry point.
[[maybe_unused]] const norvo::platform::PlatformInfo& sPlatform = norvo::platform::PlatformInfo::instance();

int runOnce() {
    logging::Logger& log = logging::engineLog();
    norvo::app::runChecker({norvo::platform::PlatformInfo::instance(), norvo::os::System::instance(),
                            norvo::os::Shell::instance(),
                            [](norvo::app::CapabilityReport& report) { norvo::app::probeCapabilities(report); },
                            norvo::app::reportBaseUrl(std::getenv("NORVO_REPORT_URL"), log)});
    return 0;
}

} // namespace

#if defined(_WIN32)
// Declared here rather than through <windows.h>: the handles are not used.
struct HINSTANCE__;
extern "C" int __stdcall WinMain(HINSTANCE__*, HINSTANCE__*, char*, int) {
    return runOnce();
}
#else
int main() {
    return runOnce();
}
#endif
