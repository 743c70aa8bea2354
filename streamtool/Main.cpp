// norvo-stream: lists, checks and copies object-stream files.

#include "core/Logger.h"
#include "os/Arguments.h"
#include "streamtool/CommandLine.h"
#include "streamtool/StreamCommands.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    // The tool reports every record problem itself; the reader's warnings
    // would only repeat them on the debugger output.
    logging::engineLog().setLevelMask(0);
    const std::vector<std::string> args = norvo::os::programArguments(argc, argv);
    const int status = norvo::streamtool::runStreamTool(args, std::cout, std::cerr);
    std::cout.flush();
    return std::cout.good() ? status : norvo::streamtool::kStatusUsage;
}
