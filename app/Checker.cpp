/*
 * Gathers one run in a fixed order: machine facts, renderer probe, application id, URL. runChecker
 * adds the step that opens the URL.
 */
#include "app/Checker.h"

#include "app/ApplicationId.h"
#include "app/PlatformFacts.h"
#include "app/ReportUrl.h"

namespace norvo::app {

CheckerRun collectCheck(const CheckerServices& services) {
    CheckerRun run;
    copyPlatformFacts(services.mPlatform, run.mReport);
    services.mProbe(run.mReport, run.mRenderer);
    run.mApplicationId = applicationIdFromPath(services.mSystem.executablePath());
    // Has to come last, since it reads the finished report and the id.
    run.mUrl = buildReportUrl(run.mReport, run.mApplicationId, services.mBaseUrl);
    return run;
}

std::string runChecker(const CheckerServices& services) {
    const CheckerRun run = collectCheck(services);
    services.mShell.openUrl(run.mUrl);
    return run.mUrl;
}

} // namespace norvo::app
