/*
 * Copies the arguments after the program name; argc 0 gives none.
 */
#include "os/Arguments.h"

namespace norvo::os {

std::vector<std::string> programArguments(int argc, char** argv) {
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
}

} // namespace norvo::os
