#pragma once
#include "os/System.h"

namespace norvo::os::win32 {

class Win32System final : public System {
public:
    void debugOutput(const char* text) override;
    std::int64_t performanceCounter() override;
    std::int64_t performanceFrequency() override;
};

} // namespace norvo::os::win32
