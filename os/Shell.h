#pragma once
// Handing a URL to the user's browser.

#include <string>

namespace norvo::os {

class Shell {
public:
    virtual ~Shell() = default;

    // Opens the URL in the default browser; false when no opener took it.
    virtual bool openUrl(const std::string& url) = 0;

    // The build's backend.
    static Shell& instance();
};

} // namespace norvo::os
