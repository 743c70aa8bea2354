#pragma once
// libGLU.so.1 through dlopen: without it only mip-map building fails.

#include "os/DynamicGLU.h"

namespace norvo::os::linux_backend {

class LinuxGLU final : public DynamicGLU {
protected:
    const char* libraryName() const override;
    void* openLibrary() override;
    void* findSymbol(void* library, const char* name) override;
};

} // namespace norvo::os::linux_backend
