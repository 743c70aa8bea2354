/*
 * Pins how command-line arguments become a checker mode or an error text, then holds the usage and
 * version texts to the same set of options. The first test feeds a table of argument lists to the
 * parser; the second parses each documented option and looks it up in the usage text.
 */
#include "app/CheckerOptions.h"

#include <gtest/gtest.h>

namespace {

using norvo::app::CheckerMode;
using norvo::app::parseCheckerOptions;

TEST(CheckerOptions, KnownUnknownRepeatedAndCombined) {
    struct Case {
        std::vector<std::string_view> arguments;
        CheckerMode mode;
        const char* error;
    };
    // The rows also fix what wins. Json and Print prevail over NoOpen, Help over Print, and an
    // unknown option over Help even when it comes later. Options match whole and by case, so
    // --print=yes and --PRINT are both unknown.
    const Case cases[] = {
        {{}, CheckerMode::Open, ""},
        {{"--print"}, CheckerMode::Print, ""},
        {{"--json"}, CheckerMode::Json, ""},
        {{"--no-open"}, CheckerMode::NoOpen, ""},
        {{"--help"}, CheckerMode::Help, ""},
        {{"--version"}, CheckerMode::Version, ""},
        // Arguments that are not options were always ignored.
        {{"report", "-x", "-", "/print"}, CheckerMode::Open, ""},
        {{"setup", "--json", "x"}, CheckerMode::Json, ""},
        {{"--print", "--print"}, CheckerMode::Print, ""},
        {{"--no-open", "--print"}, CheckerMode::Print, ""},
        {{"--json", "--no-open"}, CheckerMode::Json, ""},
        {{"--print", "--help"}, CheckerMode::Help, ""},
        {{"--version", "--json"}, CheckerMode::Version, ""},
        {{"--help", "--version"}, CheckerMode::Help, ""},
        {{"--print", "--json"}, CheckerMode::UsageError, "--print and --json cannot be combined"},
        {{"--prnt"}, CheckerMode::UsageError, "unknown option '--prnt'"},
        {{"--print=yes"}, CheckerMode::UsageError, "unknown option '--print=yes'"},
        {{"--PRINT"}, CheckerMode::UsageError, "unknown option '--PRINT'"},
        {{"--help", "--bogus"}, CheckerMode::UsageError, "unknown option '--bogus'"},
        {{"---"}, CheckerMode::UsageError, "unknown option '---'"},
        // "--" ends the options: what follows is an ignored argument.
        {{"--", "--bogus", "--print"}, CheckerMode::Open, ""},
        {{"--no-open", "--", "--bogus"}, CheckerMode::NoOpen, ""},
    };
    for (const Case& c : cases) {
        // Joins the arguments into a label, so a failing row can be told from the others.
        std::string shown;
        for (std::string_view argument : c.arguments) {
            shown += std::string(argument) + " ";
        }
        const norvo::app::CheckerOptions options = parseCheckerOptions(c.arguments);
        EXPECT_EQ(options.mMode, c.mode) << shown;
        EXPECT_EQ(options.mError, c.error) << shown;
    }
}

TEST(CheckerOptions, UsageNamesEveryOptionAndVersionTheProgram) {
    const std::string usage = norvo::app::checkerUsage();
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // the text begins with this line.
    EXPECT_EQ(usage.rfind("Usage: norvo-checker [--print | --json] [--no-open] [--help] [--version]\n", 0), 0u);
    for (const char* option : {"--print", "--json", "--no-open", "--help", "--version"}) {
        EXPECT_EQ(parseCheckerOptions({option}).mError, "") << option;
        // The newline, two spaces and trailing blank demand a help line of the option's own; its
        // mention in the first line would not match.
        EXPECT_NE(usage.find(std::string("\n  ") + option + " "), std::string::npos) << option;
    }
    EXPECT_EQ(norvo::app::checkerVersionText(), std::string("norvo-checker ") + NORVO_VERSION + "\n");
    EXPECT_EQ(norvo::app::kUsageExitStatus, 2);
}

} // namespace
