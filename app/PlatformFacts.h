#pragma once
// Copying the machine record's facts into a report.

#include "app/CapabilityReport.h"
#include "platform/PlatformInfo.h"

namespace norvo::app {

// Every platform field of the report; the six renderer fields are untouched.
void copyPlatformFacts(const platform::PlatformInfo& platform, CapabilityReport& report);

} // namespace norvo::app
