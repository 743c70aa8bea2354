#pragma once
// The checker's command line. Without options it behaves as it always has:
// probe, open the report URL, exit 0. Arguments that do not start with "--"
// are ignored, as they always were.

#include <string>
#include <string_view>
#include <vector>

namespace norvo::app {

enum class CheckerMode {
    Open,       // no option: open the URL in the browser
    NoOpen,     // --no-open: as Open, but the URL is printed instead
    Print,      // --print: a readable summary, nothing opened
    Json,       // --json: the summary as one JSON object, nothing opened
    Help,       // --help
    Version,    // --version
    UsageError, // an unknown "--" option, or options that exclude each other
};

struct CheckerOptions {
    CheckerMode mMode = CheckerMode::Open;
    // For a usage error: what was wrong, one line without its line feed.
    std::string mError;
};

// arguments are those after the program name. --help and --version win over
// the output options; a repeated option counts once; "--" ends the options.
CheckerOptions parseCheckerOptions(const std::vector<std::string_view>& arguments);

// The text --help prints, and a usage error prints after its own line.
const char* checkerUsage();

// "norvo-checker <version>" and a line feed.
std::string checkerVersionText();

// Exit status of a usage error.
inline constexpr int kUsageExitStatus = 2;

} // namespace norvo::app
