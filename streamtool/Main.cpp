// norvo-stream: lists, checks and copies object-stream files.

#include "core/Logger.h"
#include "streamtool/CommandLine.h"
#include "streamtool/StreamCommands.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    // The tool reports every record problem itself; the reader's warnings
    // would only repeat them on the debugger output.
    logging::engineLog().setLevelMask(0);
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const int status = norvo::streamtool::runStreamTool(args, std::cout, std::cerr);
    std::cout.flush();
    return std::cout.good() ? status : norvo::streamtool::kStatusUsage;
}
