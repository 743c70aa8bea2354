#pragma once
// Runs a function in a child process and reports how it ended, so that a
// library that ends its process (an assertion, a fault) cannot take the
// program with it.

#include <functional>
#include <ostream>
#include <string>

namespace norvo::importer {

struct ChildResult {
    // True when the function returned (mStatus is its value); false when
    // the child died or could not be started (mFailure says how).
    bool mExited = false;
    int mStatus = 0;
    long mPid = 0;
    std::string mFailure;
    // What the function wrote to its two streams.
    std::string mOut;
    std::string mErr;
};

ChildResult runInChild(const std::function<int(std::ostream& out, std::ostream& err)>& function);

} // namespace norvo::importer
