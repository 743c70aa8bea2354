#pragma once
// Graphics adapters through Direct3D 9, local video memory through DirectDraw 7.

#include "os/Adapters.h"

namespace norvo::os::win32 {

class Win32Adapters final : public Adapters {
public:
    std::unique_ptr<AdapterList> enumerate() override;
    bool measureLocalVideoMemory(MonitorHandle monitor, std::uint32_t& bytes) override;
};

} // namespace norvo::os::win32
