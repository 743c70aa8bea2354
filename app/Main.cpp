// The checker's entry point: WinMain on Windows, main elsewhere. Without
// options it probes, opens the report URL and exits with 0; the options of
// app/CheckerOptions.h show the facts instead.

#include "app/CapabilityProbe.h"
#include "app/Checker.h"
#include "app/CheckerOptions.h"
#include "app/CheckerSummary.h"
#include "app/FactSources.h"
#include "app/QuietSystem.h"
#include "app/ReportServer.h"
#include "core/Logger.h"
#include "os/Adapters.h"
#include "os/Console.h"
#include "os/GLDriver.h"
#include "os/Shell.h"
#include "os/System.h"
#include "os/Windowing.h"
#include "platform/PlatformInfo.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

using norvo::app::CheckerMode;

void probe(norvo::app::CapabilityReport& report, norvo::app::RendererDetails& details) {
    norvo::app::probeCapabilities(report, &details, norvo::os::Windowing::instance(),
                                  norvo::os::GLDriver::instance());
}

norvo::app::CheckerServices services(const norvo::platform::PlatformInfo& platform) {
    return {platform, norvo::os::System::instance(), norvo::os::Shell::instance(), &probe,
            norvo::app::reportBaseUrl(std::getenv("NORVO_REPORT_URL"), logging::engineLog())};
}

void write(std::FILE* stream, const std::string& text) {
    std::fputs(text.c_str(), stream);
    std::fflush(stream);
}

// The summaries: the machine probe's OS-name line and the engine's warnings
// (driver strings, build steps) would only bury the facts; errors still go
// to the log, and a failed renderer's reason is one of the facts.
int showSummary(CheckerMode mode) {
    logging::Logger& log = logging::engineLog();
    log.setLevelMask(logging::LEVEL_ERROR | logging::LEVEL_FATAL);
    norvo::app::QuietSystem quiet(norvo::os::System::instance());
    const norvo::platform::PlatformInfo platform(quiet, norvo::os::Adapters::instance(), log);
    const norvo::app::CheckerRun run = norvo::app::collectCheck(services(platform));
    const norvo::app::FactSources& sources = norvo::app::buildFactSources();
    write(stdout, mode == CheckerMode::Json ? norvo::app::jsonSummary(run, sources)
                                            : norvo::app::printSummary(run, sources));
    return 0;
}

int run(const std::vector<std::string_view>& arguments) {
    const norvo::app::CheckerOptions options = norvo::app::parseCheckerOptions(arguments);
    if (options.mMode == CheckerMode::Open) {
        // The machine record is built first, as before any option existed.
        norvo::app::runChecker(services(norvo::platform::PlatformInfo::instance()));
        return 0;
    }
    norvo::os::useParentConsole();
    switch (options.mMode) {
    case CheckerMode::UsageError:
        write(stderr, "norvo-checker: " + options.mError + "\n" + norvo::app::checkerUsage());
        return norvo::app::kUsageExitStatus;
    case CheckerMode::Help:
        write(stdout, norvo::app::checkerUsage());
        return 0;
    case CheckerMode::Version:
        write(stdout, norvo::app::checkerVersionText());
        return 0;
    case CheckerMode::NoOpen:
        write(stdout, norvo::app::collectCheck(services(norvo::platform::PlatformInfo::instance())).mUrl + "\n");
        return 0;
    default:
        return showSummary(options.mMode);
    }
}

} // namespace

// Clang names its sanitizers through __has_feature, which GCC 12 lacks.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NORVO_CLANG_ASAN 1
#endif
#endif
#ifndef NORVO_CLANG_ASAN
#define NORVO_CLANG_ASAN 0
#endif

#if defined(_WIN32)
// Declared here rather than through <windows.h>: the handles are not used,
// and the C runtime has split the command line already.
struct HINSTANCE__;
extern "C" int __stdcall WinMain(HINSTANCE__*, HINSTANCE__*, char*, int) {
    return run(std::vector<std::string_view>(__argv + (__argc > 0 ? 1 : 0), __argv + __argc));
}
#else
int main(int argc, char** argv) {
    const int status = run(std::vector<std::string_view>(argv + (argc > 0 ? 1 : 0), argv + argc));
#if defined(__SANITIZE_ADDRESS__) || NORVO_CLANG_ASAN
    // LeakSanitizer checks at a normal exit.
    return status;
#else
    // Everything the check owes anyone is written by now. A normal exit would
    // run the driver's and LLVM's library destructors and the engine's
    // statics, a few milliseconds of a start-up that is measured against
    // glxinfo, and nothing a finished check needs.
    std::fflush(nullptr);
    std::_Exit(status);
#endif
}
#endif
