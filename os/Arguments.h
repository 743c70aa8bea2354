#pragma once
// A program's command-line arguments as UTF-8 text.

#include <string>
#include <vector>

namespace norvo::os {

// The arguments after the program's name. On Windows they are read from the
// wide command line, since the narrow argv holds only what the ANSI code
// page can spell (a name in another script arrives as '?'); elsewhere argv
// is taken as it is.
std::vector<std::string> programArguments(int argc, char** argv);

} // namespace norvo::os
