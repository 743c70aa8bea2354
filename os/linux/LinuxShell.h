#pragma once
// Opens URLs with $BROWSER (a colon-separated list of programs) or xdg-open,
// started with an argument vector and never through a shell, with standard
// output and error on /dev/null. An opener that exits 0 within the verdict
// time has opened the URL; one that fails is followed by the next; one still
// running at the deadline is left alone and ends the search. Unless an opener
// is known to have succeeded, the URL is printed on standard output.

#include "os/Shell.h"

#include <chrono>
#include <string>
#include <vector>

namespace norvo::os::linux_backend {

class LinuxShell final : public Shell {
public:
    // How long an opener may take to tell whether it worked.
    static constexpr std::chrono::milliseconds kDefaultVerdictTime{5000};

    explicit LinuxShell(std::chrono::milliseconds verdictTime = kDefaultVerdictTime);

    bool openUrl(const std::string& url) override;

private:
    std::chrono::milliseconds mVerdictTime;
};

// The programs to try, in order: the entries of browserVariable when it is
// set and has any, else xdg-open.
std::vector<std::string> openerPrograms(const char* browserVariable);

} // namespace norvo::os::linux_backend
