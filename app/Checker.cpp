#include "app/Checker.h"

#include "app/ApplicationId.h"
#include "app/PlatformFacts.h"
#include "app/ReportUrl.h"

namespace norvo::app {

std::string runChecker(const CheckerServices& services) {
    CapabilityReport report;
    copyPlatformFacts(services.mPlatform, report);
    services.mProbe(report);
    const std::string applicationId = applicationIdFromPath(services.mSystem.executablePath());
    const std::string url = buildReportUrl(report, applicationId, services.mBaseUrl);
    services.mShell.openUrl(url);
    return url;
}

} // namespace norvo::app
