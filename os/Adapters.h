#pragma once
// The graphics adapters as the platform probe sees them, before any OpenGL
// context exists: identity of each adapter and local video memory per monitor.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace norvo::os {

// A monitor attached to the desktop; opaque outside the backend.
struct MonitorData;
using MonitorHandle = MonitorData*;

struct AdapterIdentifier {
    std::uint32_t mVendorId = 0;
    std::uint32_t mDeviceId = 0;
    std::uint64_t mDriverVersion = 0;
    std::string mDescription;
};

// The adapters of one enumeration (the Direct3D 9 object on Windows);
// destroying it releases the enumeration.
class AdapterList {
public:
    virtual ~AdapterList() = default;
    virtual std::uint32_t count() = 0;
    // A cleared record when the adapter cannot be identified.
    virtual AdapterIdentifier identifier(std::uint32_t adapter) = 0;
    // Null when the adapter drives no monitor.
    virtual MonitorHandle monitor(std::uint32_t adapter) = 0;
};

class Adapters {
public:
    virtual ~Adapters() = default;

    // Null when the system offers no adapter enumeration.
    virtual std::unique_ptr<AdapterList> enumerate() = 0;

    // Total local video memory of the device that drives the monitor, in bytes.
    virtual bool measureLocalVideoMemory(MonitorHandle monitor, std::uint32_t& bytes) = 0;

    // One text per system library the two calls above need and cannot have,
    // naming it; empty when nothing is missing. A backend that loads nothing
    // at run time has none.
    virtual std::vector<std::string> libraryErrors() { return {}; }

    // The build's backend.
    static Adapters& instance();
};

} // namespace norvo::os
