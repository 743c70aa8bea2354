#pragma once
// Opens URLs with $BROWSER (a colon-separated list of programs) or xdg-open,
// started with an argument vector and never through a shell. When no opener
// takes the URL, it is printed on standard output.

#include "os/Shell.h"

#include <string>
#include <vector>

namespace norvo::os::linux_backend {

class LinuxShell final : public Shell {
public:
    bool openUrl(const std::string& url) override;
};

// The programs to try, in order: the entries of browserVariable when it is
// set and has any, else xdg-open.
std::vector<std::string> openerPrograms(const char* browserVariable);

} // namespace norvo::os::linux_backend
