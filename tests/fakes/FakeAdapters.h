#pragma once
// Scriptable graphics adapters: a list of adapters, each with an optional
// monitor and an optional measurable video memory.

#include "os/Adapters.h"

#include <optional>
#include <vector>

namespace norvo::fakes {

struct FakeAdapter {
    os::AdapterIdentifier mIdentifier;
    bool mHasMonitor = true;
    // None: the measurement fails.
    std::optional<std::uint32_t> mVideoMemory;
};

class FakeAdapters : public os::Adapters {
public:
    std::unique_ptr<os::AdapterList> enumerate() override;
    bool measureLocalVideoMemory(os::MonitorHandle monitor, std::uint32_t& bytes) override;
    std::vector<std::string> libraryErrors() override { return mLibraryErrors; }

    // False: the system offers no enumeration (no Direct3D).
    bool mAvailable = true;
    std::vector<FakeAdapter> mAdapters;
    // Libraries the system lacks, as libraryErrors() tells them.
    std::vector<std::string> mLibraryErrors;

    // What was asked: adapters measured, by index; enumerations still open.
    std::vector<std::size_t> mMeasured;
    int mOpenLists = 0;
};

} // namespace norvo::fakes
