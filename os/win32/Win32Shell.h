#pragma once
// Opens URLs with the shell's "open" verb.

#include "os/Shell.h"

namespace norvo::os::win32 {

class Win32Shell final : public Shell {
public:
    bool openUrl(const std::string& url) override;
};

} // namespace norvo::os::win32
