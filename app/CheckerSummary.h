#pragma once
// The facts of one run as people (--print) and scripts (--json) read them.

#include "app/CapabilityReport.h"
#include "app/FactSources.h"
#include "app/RendererDetails.h"

#include <string>
#include <vector>

namespace norvo::app {

// Everything one run found, and the URL it would open.
struct CheckerRun {
    CapabilityReport mReport;
    RendererDetails mRenderer;
    std::string mApplicationId;
    std::string mUrl;
};

struct SummaryFact {
    std::string mKey;    // the JSON key
    std::string mLabel;  // what --print calls it
    std::string mSource; // where it came from
    std::string mJson;   // the value as JSON: a number, true/false, null or a string
    std::string mShown;  // the value as --print shows it, outside text escaped
};

// In the order both outputs use.
std::vector<SummaryFact> summaryFacts(const CheckerRun& run, const FactSources& sources);

// One line per fact: label, value, the source in parentheses; then an empty
// line and the URL alone on the last line.
std::string printSummary(const CheckerRun& run, const FactSources& sources);

// One JSON object: every fact under its key, "url", and "sources" mapping
// each fact's key to its source. Ends with a line feed.
std::string jsonSummary(const CheckerRun& run, const FactSources& sources);

} // namespace norvo::app
