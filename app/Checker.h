#pragma once
// One run of the checker: collect the report, build its URL, hand it to the
// browser.

#include "app/CapabilityReport.h"
#include "app/CheckerSummary.h"
#include "app/RendererDetails.h"
#include "os/Shell.h"
#include "os/System.h"
#include "platform/PlatformInfo.h"

#include <functional>
#include <string>

namespace norvo::app {

struct CheckerServices {
    const platform::PlatformInfo& mPlatform;
    // Gives the executable's path.
    os::System& mSystem;
    os::Shell& mShell;
    // Fills the six renderer fields, and the details beside them.
    std::function<void(CapabilityReport&, RendererDetails&)> mProbe;
    std::string mBaseUrl;
};

// Runs the check and returns the URL handed to the shell. Whether the shell
// could open it does not matter to the run.
std::string runChecker(const CheckerServices& services);

// The same run up to the URL, without opening it (the shell is not used).
CheckerRun collectCheck(const CheckerServices& services);

} // namespace norvo::app
