#pragma once
// norvo-stream's command line: options, commands, files and exit statuses.

#include <ostream>
#include <string>
#include <vector>

namespace norvo::streamtool {

// Runs one command. args are the arguments after the program name; results
// go to out, usage and file errors to err. Returns the exit status.
int runStreamTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The text of --help.
const char* helpText();

} // namespace norvo::streamtool
