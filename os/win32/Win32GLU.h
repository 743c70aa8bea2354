#pragma once
// glu32.dll through LoadLibraryA and GetProcAddress, never the import table:
// without it only mip-map building fails.

#include "os/DynamicGLU.h"

namespace norvo::os::win32 {

class Win32GLU final : public DynamicGLU {
protected:
    const char* libraryName() const override;
    void* openLibrary() override;
    void* findSymbol(void* library, const char* name) override;
};

} // namespace norvo::os::win32
