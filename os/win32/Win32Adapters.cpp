/*
 * Lists graphics adapters through Direct3D 9 and measures a monitor's local video memory through
 * DirectDraw. Both paths fetch their entry points by name from library objects that are built on
 * first use and then shared. The list from enumerate owns its Direct3D object, and the monitor
 * handle it gives for an adapter is what measureLocalVideoMemory matches against the DirectDraw
 * devices. A missing entry point ends either path early with null or false, and libraryErrors
 * gives the texts for libraries that did not load.
 */
#include "os/win32/Win32Adapters.h"

#include "os/win32/Win32Library.h"

#include <windows.h>

#include <d3d9.h>
#include <ddraw.h>

#include <cstring>

namespace norvo::os {

// The object is never deleted, so code that runs during static destruction can still use it.
Adapters& Adapters::instance() {
    static Adapters* const sAdapters = new win32::Win32Adapters();
    return *sAdapters;
}

namespace win32 {

namespace {

// The SDK version the Direct3D 9 runtime is asked for.
constexpr UINT kD3dSdkVersion = 32;

// Both libraries are loaded at run time, never imported, so a system without
// one of them still starts the program; each failure costs only the fields
// that library would give.
using Direct3DCreate9Function = IDirect3D9*(WINAPI*)(UINT);
using DirectDrawCreateFunction = HRESULT(WINAPI*)(GUID*, LPDIRECTDRAW*, IUnknown*);
using DirectDrawEnumerateExFunction = HRESULT(WINAPI*)(LPDDENUMCALLBACKEXA, LPVOID, DWORD);

const Win32Library& direct3d9Library() {
    static const Win32Library sLibrary("d3d9.dll", {"Direct3DCreate9"});
    return sLibrary;
}

const Win32Library& directDrawLibrary() {
    static const Win32Library sLibrary("ddraw.dll", {"DirectDrawCreate", "DirectDrawEnumerateExA"});
    return sLibrary;
}

// Takes over the one reference enumerate received and releases it on destruction. Copying is
// deleted because a second copy would release the same reference again.
class Win32AdapterList final : public AdapterList {
public:
    explicit Win32AdapterList(IDirect3D9* direct3d) : mDirect3d(direct3d) {}
    ~Win32AdapterList() override { mDirect3d->Release(); }
    Win32AdapterList(const Win32AdapterList&) = delete;
    Win32AdapterList& operator=(const Win32AdapterList&) = delete;

    std::uint32_t count() override { return mDirect3d->GetAdapterCount(); }

    // A refused call is not reported: the caller sees ids of 0, version 0 and an empty
    // description.
    AdapterIdentifier identifier(std::uint32_t adapter) override {
        // A failed call leaves the cleared record.
        D3DADAPTER_IDENTIFIER9 identifier;
        std::memset(&identifier, 0, sizeof identifier);
        mDirect3d->GetAdapterIdentifier(adapter, 0, &identifier);
        AdapterIdentifier result;
        result.mVendorId = identifier.VendorId;
        result.mDeviceId = identifier.DeviceId;
        // QuadPart reads the two 32-bit halves as one number: high part 2 and low part 5 give
        // 0x200000005.
        result.mDriverVersion = static_cast<std::uint64_t>(identifier.DriverVersion.QuadPart);
        // The length is capped at the array size, so a description without a terminator is not
        // read past its end.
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
    // Stays all zero until matchDevice finds a device, which is how the caller recognises that
    // there was none.
    GUID mGuid{};
    HMONITOR mMonitor = nullptr;
};

// DirectDraw calls this for each device while the enumeration runs. The primary driver's entry
// comes with a null GUID and is skipped, as there is nothing to copy.
BOOL WINAPI matchDevice(GUID* guid, LPSTR, LPSTR, LPVOID context, HMONITOR monitor) {
    auto* search = static_cast<DeviceSearch*>(context);
    if (monitor == search->mMonitor && guid != nullptr) {
        search->mGuid = *guid;
    }
    return TRUE; // the last matching device wins
}

} // namespace

std::unique_ptr<AdapterList> Win32Adapters::enumerate() {
    const auto create = direct3d9Library().function<Direct3DCreate9Function>("Direct3DCreate9");
    if (create == nullptr) {
        return nullptr;
    }
    IDirect3D9* direct3d = create(kD3dSdkVersion);
    if (direct3d == nullptr) {
        return nullptr;
    }
    return std::make_unique<Win32AdapterList>(direct3d);
}

bool Win32Adapters::measureLocalVideoMemory(MonitorHandle monitor, std::uint32_t& bytes) {
    bytes = 0;
    const Win32Library& directDraw = directDrawLibrary();
    const auto enumerateDevices = directDraw.function<DirectDrawEnumerateExFunction>("DirectDrawEnumerateExA");
    const auto createDirectDraw = directDraw.function<DirectDrawCreateFunction>("DirectDrawCreate");
    if (enumerateDevices == nullptr || createDirectDraw == nullptr) {
        return false;
    }
    DeviceSearch search;
    search.mMonitor = reinterpret_cast<HMONITOR>(monitor);
    // The flag adds the secondary devices attached to the desktop. The result is not needed: if
    // the call fails, the search stays empty and the primary driver is used.
    enumerateDevices(matchDevice, &search, DDENUM_ATTACHEDSECONDARYDEVICES);

    // No device found for the monitor: the primary display driver.
    static const GUID kNoDevice{};
    GUID* device = std::memcmp(&search.mGuid, &kNoDevice, sizeof kNoDevice) == 0 ? nullptr : &search.mGuid;
    IDirectDraw* directDrawObject = nullptr;
    if (FAILED(createDirectDraw(device, &directDrawObject, nullptr)) || directDrawObject == nullptr) {
        return false;
    }
    IDirectDraw7* directDraw7 = nullptr;
    // GetAvailableVidMem is missing from the first DirectDraw interface, so version 7 is queried.
    // It holds its own reference, hence two releases.
    if (FAILED(directDrawObject->QueryInterface(IID_IDirectDraw7, reinterpret_cast<void**>(&directDraw7))) ||
        directDraw7 == nullptr) {
        directDrawObject->Release();
        return false;
    }
    DDSCAPS2 caps;
    std::memset(&caps, 0, sizeof caps);
    // Local video memory leaves out the system memory a card reaches over the bus.
    caps.dwCaps = DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM;
    DWORD total = 0;
    // Asks for the total and passes null for the free amount, so the answer does not depend on
    // current use.
    const HRESULT result = directDraw7->GetAvailableVidMem(&caps, &total, nullptr);
    // Both interfaces are released before the result is tested, so the failing path needs no
    // cleanup of its own.
    directDraw7->Release();
    directDrawObject->Release();
    if (FAILED(result)) {
        return false;
    }
    bytes = total;
    return true;
}

std::vector<std::string> Win32Adapters::libraryErrors() {
    std::vector<std::string> errors;
    for (const Win32Library* library : {&direct3d9Library(), &directDrawLibrary()}) {
        if (!library->loaded()) {
            errors.push_back(library->error());
        }
    }
    return errors;
}

} // namespace win32
} // namespace norvo::os
