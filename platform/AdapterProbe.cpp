/*
 * Logs the libraries that failed to load, then walks the adapter list and copies identity and
 * memory size into the record.
 */
#include "platform/AdapterProbe.h"

namespace norvo::platform {

void probeGraphicsAdapters(os::Adapters& adapters, PlatformInfo& info, logging::Logger& log) {
    for (const std::string& error : adapters.libraryErrors()) {
        log.error("%s", error.c_str());
    }
    const std::unique_ptr<os::AdapterList> list = adapters.enumerate();
    // Without a list the identity and memory fields stay as they were.
    if (!list) {
        return;
    }
    const std::uint32_t count = list->count();
    for (std::uint32_t adapter = 0; adapter < count; ++adapter) {
        const os::AdapterIdentifier identifier = list->identifier(adapter);
        info.mGpuVendorId = identifier.mVendorId;
        info.mGpuDeviceId = identifier.mDeviceId;
        info.mDriverVersion = identifier.mDriverVersion;
        info.mGpuDescription = identifier.mDescription;
        if (const os::MonitorHandle monitor = list->monitor(adapter)) {
            std::uint32_t bytes = 0;
            // The measured size counts only if the call succeeded. With adapters of 512 MB and
            // then 256 MB, the record keeps 512 MB.
            if (adapters.measureLocalVideoMemory(monitor, bytes) && bytes > info.mVideoMemory) {
                info.mVideoMemory = bytes;
            }
        }
    }
}

} // namespace norvo::platform
