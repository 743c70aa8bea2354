#pragma once
// Graphics adapters through Direct3D 9, local video memory through DirectDraw 7,
// both loaded at run time.

#include "os/Adapters.h"

namespace norvo::os::win32 {

class Win32Adapters final : public Adapters {
public:
    std::unique_ptr<AdapterList> enumerate() override;
    bool measureLocalVideoMemory(MonitorHandle monitor, std::uint32_t& bytes) override;
    std::vector<std::string> libraryErrors() override;
};

} // namespace norvo::os::win32
