#include "os/win32/Win32Adapters.h"

#include <windows.h>

#include <d3d9.h>
#include <ddraw.h>

#include <cstring>

namespace norvo::os {

Adapters& Adapters::instance() {
    static Adapters* const sAdapters = new win32::Win32Adapters();
    return *sAdapters;
}

namespace win32 {

namespace {

// The SDK version the Direct3D 9 runtime is asked for.
constexpr UINT kD3dSdkVersion = 32;

class Win32AdapterList final : public AdapterList {
public:
    explicit Win32AdapterList(IDirect3D9* direct3d) : mDirect3d(direct3d) {}
    ~Win32AdapterList() override { mDirect3d->Release(); }
    Win32AdapterList(const Win32AdapterList&) = delete;
    Win32AdapterList& operator=(const Win32AdapterList&) = delete;

    std::uint32_t count() override { return mDirect3d->GetAdapterCount(); }

    AdapterIdentifier identifier(std::uint32_t adapter) override {
        // A failed call leaves the cleared record.
        D3DADAPTER_IDENTIFIER9 identifier;
        std::memset(&identifier, 0, sizeof identifier);
        mDirect3d->GetAdapterIdentifier(adapter, 0, &identifier);
        AdapterIdentifier result;
        result.mVendorId = identifier.VendorId;
        result.mDeviceId = identifier.DeviceId;
        result.mDriverVersion = static_cast<std::uint64_t>(identifier.DriverVersion.QuadPart);
        result.mDescription.assign(identifier.Description,
                                   strnlen(identifier.Description, sizeof identifier.Description));
        return result;
    }

    MonitorHandle monitor(std::uint32_t adapter) override {
        return reinterpret_cast<MonitorHandle>(mDirect3d->GetAdapterMonitor(adapter));
    }

private:
    IDirect3D9* mDirect3d;
};

// The DirectDraw device that drives the monitor sought.
struct DeviceSearch {
    GUID mGuid{};
    HMONITOR mMonitor = nullptr;
};

BOOL WINAPI matchDevice(GUID* guid, LPSTR, LPSTR, LPVOID context, HMONITOR monitor) {
    auto* search = static_cast<DeviceSearch*>(context);
    if (monitor == search->mMonitor && guid != nullptr) {
        search->mGuid = *guid;
    }
    return TRUE; // the last matching device wins
}

} // namespace

std::unique_ptr<AdapterList> Win32Adapters::enumerate() {
    IDirect3D9* direct3d = Direct3DCreate9(kD3dSdkVersion);
    if (direct3d == nullptr) {
        return nullptr;
    }
    return std::make_unique<Win32AdapterList>(direct3d);
}

bool Win32Adapters::measureLocalVideoMemory(MonitorHandle monitor, std::uint32_t& bytes) {
    bytes = 0;
    DeviceSearch search;
    search.mMonitor = reinterpret_cast<HMONITOR>(monitor);
    DirectDrawEnumerateExA(matchDevice, &search, DDENUM_ATTACHEDSECONDARYDEVICES);

    // No device found for the monitor: the primary display driver.
    static const GUID kNoDevice{};
    GUID* device = std::memcmp(&search.mGuid, &kNoDevice, sizeof kNoDevice) == 0 ? nullptr : &search.mGuid;
    IDirectDraw* directDraw = nullptr;
    if (FAILED(DirectDrawCreate(device, &directDraw, nullptr)) || directDraw == nullptr) {
        return false;
    }
    IDirectDraw7* directDraw7 = nullptr;
    if (FAILED(directDraw->QueryInterface(IID_IDirectDraw7, reinterpret_cast<void**>(&directDraw7))) ||
        directDraw7 == nullptr) {
        directDraw->Release();
        return false;
    }
    DDSCAPS2 caps;
    std::memset(&caps, 0, sizeof caps);
    caps.dwCaps = DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM;
    DWORD total = 0;
    const HRESULT result = directDraw7->GetAvailableVidMem(&caps, &total, nullptr);
    directDraw7->Release();
    directDraw->Release();
    if (FAILED(result)) {
        return false;
    }
    bytes = total;
    return true;
}

} // namespace win32
} // namespace norvo::os
