#pragma once
// Where each of the checker's facts comes from, as --print and --json name it.

#include <string_view>

namespace norvo::app {

struct FactSources {
    std::string_view mProcessor;      // name and vendor
    std::string_view mProcessorClock;
    std::string_view mProcessorCount;
    std::string_view mMemory;
    std::string_view mOperatingSystem;
    std::string_view mAdapter;        // vendor, device, description, driver version
    std::string_view mVideoMemory;
    std::string_view mRenderer;
    std::string_view mApplicationId;
};

// The Win32 backend's sources, and the Linux backend's.
const FactSources& windowsFactSources();
const FactSources& linuxFactSources();
// Those of the backend this program was built with.
const FactSources& buildFactSources();

} // namespace norvo::app
