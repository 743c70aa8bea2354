#pragma once
// Graphics adapters from DRM sysfs: /sys/class/drm/cardN/device gives the PCI
// vendor and device numbers, the driver and, where the driver reports it, the
// local video memory; the PCI id database gives the description.

#include "os/Adapters.h"

#include <string>
#include <vector>

namespace norvo::os::linux_backend {

class LinuxAdapters final : public Adapters {
public:
    // root prefixes every sysfs path ("" for the real system); pciIds are the
    // PCI id databases to try, in order.
    explicit LinuxAdapters(std::string root = {},
                           std::vector<std::string> pciIds = {"/usr/share/misc/pci.ids",
                                                              "/usr/share/hwdata/pci.ids"});

    std::unique_ptr<AdapterList> enumerate() override;
    bool measureLocalVideoMemory(MonitorHandle monitor, std::uint32_t& bytes) override;

private:
    std::string mRoot;
    std::vector<std::string> mPciIds;
};

// "Vendor name Device name" from a pci.ids file; false when the file is
// missing or does not know the vendor. An unknown device reads
// "Vendor name Device 1b80".
bool pciDescription(const std::string& pciIdsPath, std::uint32_t vendor, std::uint32_t device,
                    std::string& description);

// A module version "535.104.05" packed like a Windows driver version: four
// 16-bit parts, the first in the top bits. 0 when it has no numbers.
std::uint64_t packDriverVersion(const std::string& version);

} // namespace norvo::os::linux_backend
