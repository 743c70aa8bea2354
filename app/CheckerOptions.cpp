/*
 * Turns the command line into a single CheckerMode and holds the usage and version texts. The
 * parser first marks which rows of kOptions were given and only then picks a mode by fixed
 * precedence, so the order of known options does not matter. An unknown option ends the scan at
 * once with an error.
 */
#include "app/CheckerOptions.h"

#ifndef NORVO_VERSION
#error "NORVO_VERSION is set by the build"
#endif

namespace norvo::app {

namespace {

struct OptionRow {
    std::string_view mName;
    CheckerMode mMode;
};

// A new row here is accepted by the scan straight away, but yields the default Open mode until
// parseCheckerOptions also tests for its mode.
constexpr OptionRow kOptions[] = {
    {"--no-open", CheckerMode::NoOpen}, {"--print", CheckerMode::Print},  {"--json", CheckerMode::Json},
    {"--help", CheckerMode::Help},      {"--version", CheckerMode::Version},
};

} // namespace

CheckerOptions parseCheckerOptions(const std::vector<std::string_view>& arguments) {
    bool seen[std::size(kOptions)] = {};
    for (std::string_view argument : arguments) {
        if (argument == "--") {
            break;
        }
        // substr clips to the argument's length, so an empty or one-character argument simply
        // compares unequal. Single-dash arguments such as -h are skipped here too.
        if (argument.substr(0, 2) != "--") {
            continue;
        }
        bool known = false;
        for (std::size_t row = 0; row < std::size(kOptions); ++row) {
            if (argument == kOptions[row].mName) {
                seen[row] = true;
                known = true;
            }
        }
        if (!known) {
            // Returning from inside the scan makes an unknown option win over --help: "--help
            // --foo" is a usage error, while "--help -- --foo" shows the help.
            return {CheckerMode::UsageError, "unknown option '" + std::string(argument) + "'"};
        }
    }
    auto given = [&seen](CheckerMode mode) {
        for (std::size_t row = 0; row < std::size(kOptions); ++row) {
            if (kOptions[row].mMode == mode && seen[row]) {
                return true;
            }
        }
        return false;
    };
    // From here on the first match decides. "--print --json --help" gives Help, because the clash
    // between the two summaries is tested only later.
    if (given(CheckerMode::Help)) {
        return {CheckerMode::Help, {}};
    }
    if (given(CheckerMode::Version)) {
        return {CheckerMode::Version, {}};
    }
    if (given(CheckerMode::Print) && given(CheckerMode::Json)) {
        return {CheckerMode::UsageError, "--print and --json cannot be combined"};
    }
    // Neither summary opens anything, so --no-open beside one changes nothing.
    if (given(CheckerMode::Print)) {
        return {CheckerMode::Print, {}};
    }
    if (given(CheckerMode::Json)) {
        return {CheckerMode::Json, {}};
    }
    if (given(CheckerMode::NoOpen)) {
        return {CheckerMode::NoOpen, {}};
    }
    return {};
}

const char* checkerUsage() {
    return "Usage: norvo-checker [--print | --json] [--no-open] [--help] [--version]\n"
           "Finds out what this PC offers for real-time 3D graphics and opens the report\n"
           "URL carrying those facts in the default browser.\n"
           "\n"
           "  --print     show the facts, one a line with where each came from, then the\n"
           "              report URL; nothing is opened\n"
           "  --json      the same facts as one JSON object; nothing is opened\n"
           "  --no-open   do everything as without options, but print the URL instead\n"
           "              of opening it\n"
           "  --help      show this text\n"
           "  --version   show the program's version\n"
           "\n"
           "NORVO_REPORT_URL overrides the report server's base URL.\n";
}

std::string checkerVersionText() {
    // Starting from a std::string is what lets + join the pieces, as two string literals cannot be
    // added.
    return std::string("norvo-checker ") + NORVO_VERSION + "\n";
}

} // namespace norvo::app
