#pragma once
// A shell that records the URLs it was asked to open.

#include "os/Shell.h"

#include <string>
#include <vector>

namespace norvo::fakes {

class FakeShell : public os::Shell {
public:
    bool openUrl(const std::string& url) override {
        mOpened.push_back(url);
        return mOpens;
    }

    bool mOpens = true;
    std::vector<std::string> mOpened;
};

} // namespace norvo::fakes
