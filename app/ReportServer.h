#pragma once
// The report server's base URL: built in, or given by NORVO_REPORT_URL.

#include "core/Logger.h"

#include <string>
#include <string_view>

namespace norvo::app {

// The build's default (the NORVO_REPORT_URL build option).
const char* defaultReportBaseUrl();

// http:// or https://, then a host with an optional port, and nothing else:
// no user, no path, no query, no trailing slash.
bool isValidReportBaseUrl(std::string_view url);

// The override when it is set and valid; the default otherwise, with an
// error logged for an invalid override.
std::string reportBaseUrl(const char* overrideValue, logging::Logger& log);

} // namespace norvo::app
