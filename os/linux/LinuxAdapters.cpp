/*
 * Finds graphics cards through the DRM directory of sysfs and describes them from small text files
 * and a PCI id database. enumerate() takes the card numbers once and hands them, with copies of
 * the root and database paths, to a list that needs nothing more from its maker. An adapter index
 * is a position in the sorted card numbers, not a card number. The monitor handle joins the two
 * halves: the list builds it from a card number, and measureLocalVideoMemory() turns it back into
 * that number to find the device directory.
 */
#include "os/linux/LinuxAdapters.h"

#include "os/linux/LinuxSystem.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>

namespace norvo::os {

Adapters& Adapters::instance() {
    // Allocated once on first use and never deleted, so the reference stays valid even while other
    // statics are being destroyed.
    static Adapters* const sAdapters = new linux_backend::LinuxAdapters();
    return *sAdapters;
}

namespace linux_backend {

namespace {

// Strips the end only; leading blanks stay. strchr also matches the terminator of its set, so
// trailing NUL bytes go too.
std::string trimmed(std::string text) {
    while (!text.empty() && std::strchr(" \t\r\n", text.back()) != nullptr) {
        text.pop_back();
    }
    return text;
}

// Base 16 accepts an optional 0x prefix and stops at the first other character, so "0x10de\n"
// gives 0x10de. On failure value keeps what it held.
bool readHex(const std::string& path, std::uint32_t& value) {
    std::string text;
    int error = 0;
    if (!readTextFile(path, text, error, 64)) {
        return false;
    }
    char* end = nullptr;
    // strtoul sets errno on overflow but never clears it, so an old error would otherwise look
    // like a failed parse.
    errno = 0;
    const unsigned long parsed = std::strtoul(text.c_str(), &end, 16);
    if (errno != 0 || end == text.c_str() || parsed > std::numeric_limits<std::uint32_t>::max()) {
        return false;
    }
    value = static_cast<std::uint32_t>(parsed);
    return true;
}

// The card numbers N of /sys/class/drm/cardN, in order; connectors
// (cardN-HDMI-A-1) and render nodes are not cards.
bool cardNumbers(const std::string& drm, std::vector<unsigned>& cards) {
    DIR* directory = opendir(drm.c_str());
    if (directory == nullptr) {
        return false;
    }
    while (const dirent* entry = readdir(directory)) {
        const char* name = entry->d_name;
        // The whole rest of the name must be digits: "card0" passes, "card0-HDMI-A-1" does not. At
        // most six digits keeps the number well inside unsigned.
        if (std::strncmp(name, "card", 4) != 0 || name[4] == '\0' ||
            std::strspn(name + 4, "0123456789") != std::strlen(name + 4) || std::strlen(name + 4) > 6) {
            continue;
        }
        cards.push_back(static_cast<unsigned>(std::strtoul(name + 4, nullptr, 10)));
    }
    closedir(directory);
    // readdir promises no order; sorting makes adapter 0 the lowest card number.
    std::sort(cards.begin(), cards.end());
    return true;
}

// Whether any connector of the card reports a connected monitor.
bool hasConnectedMonitor(const std::string& drm, unsigned card) {
    DIR* directory = opendir(drm.c_str());
    if (directory == nullptr) {
        return false;
    }
    // The closing dash keeps card 1 from matching the connectors of card 10.
    const std::string prefix = "card" + std::to_string(card) + "-";
    bool connected = false;
    while (const dirent* entry = readdir(directory)) {
        if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) != 0) {
            continue;
        }
        std::string status;
        int error = 0;
        if (readTextFile(drm + "/" + entry->d_name + "/status", status, error, 64) &&
            trimmed(status) == "connected") {
            connected = true;
        }
    }
    closedir(directory);
    return connected;
}

// Takes the last component of the link's target, so "../../bus/pci/drivers/amdgpu" gives "amdgpu".
// An empty result means no driver to identifier().
std::string driverName(const std::string& device) {
    const std::string link = readSymlink(device + "/driver");
    const auto slash = link.rfind('/');
    return slash == std::string::npos ? link : link.substr(slash + 1);
}

// Real pci.ids lines are well under 200 characters.
constexpr std::size_t kMaxPciIdsLine = 1024;

// The next line of at most maxLength characters; a longer line is consumed
// whole and comes back empty (so it is skipped), never stored.
bool boundedLine(std::istream& input, std::string& line, std::size_t maxLength) {
    line.clear();
    std::istream::int_type c = 0;
    bool tooLong = false;
    bool any = false;
    while ((c = input.get()) != std::istream::traits_type::eof()) {
        any = true;
        if (c == '\n') {
            break;
        }
        if (line.size() < maxLength) {
            line += static_cast<char>(c);
        } else {
            tooLong = true;
        }
    }
    if (tooLong) {
        line.clear();
    }
    // True for a last line without a newline and for an empty or overlong one, so callers must
    // skip empty lines rather than stop at them.
    return any;
}

// The handle is a number in pointer form and must never be dereferenced.
MonitorHandle monitorOfCard(unsigned card) {
    // The card number plus one, so that card 0 is not the null monitor.
    return reinterpret_cast<MonitorHandle>(static_cast<std::uintptr_t>(card) + 1);
}

// The set of cards is fixed at construction, while identifiers and monitor states are read from
// the file system again on each call.
class LinuxAdapterList final : public AdapterList {
public:
    LinuxAdapterList(std::string root, std::vector<std::string> pciIds, std::vector<unsigned> cards)
        : mRoot(std::move(root)), mPciIds(std::move(pciIds)), mCards(std::move(cards)) {}

    std::uint32_t count() override { return static_cast<std::uint32_t>(mCards.size()); }

    AdapterIdentifier identifier(std::uint32_t adapter) override {
        AdapterIdentifier identity;
        if (adapter >= mCards.size()) {
            return identity;
        }
        const std::string device = mRoot + "/sys/class/drm/card" + std::to_string(mCards[adapter]) + "/device";
        // Both numbers count or neither: if one cannot be read, both become 0, which also skips
        // the database lookup below.
        if (!readHex(device + "/vendor", identity.mVendorId) || !readHex(device + "/device", identity.mDeviceId)) {
            identity.mVendorId = 0;
            identity.mDeviceId = 0;
        }
        const std::string driver = driverName(device);
        if (!driver.empty()) {
            std::string version;
            int error = 0;
            if (readTextFile(mRoot + "/sys/module/" + driver + "/version", version, error, 256)) {
                identity.mDriverVersion = packDriverVersion(trimmed(version));
            }
        }
        if (identity.mVendorId != 0) {
            // The first database that knows the vendor ends the search, even if it lacks the
            // device and gives only the "Device 1b80" form.
            for (const std::string& database : mPciIds) {
                if (pciDescription(database, identity.mVendorId, identity.mDeviceId, identity.mDescription)) {
                    break;
                }
            }
        }
        return identity;
    }

    MonitorHandle monitor(std::uint32_t adapter) override {
        if (adapter >= mCards.size() || !hasConnectedMonitor(mRoot + "/sys/class/drm", mCards[adapter])) {
            return nullptr;
        }
        return monitorOfCard(mCards[adapter]);
    }

private:
    std::string mRoot;
    std::vector<std::string> mPciIds;
    std::vector<unsigned> mCards;
};

} // namespace

bool pciDescription(const std::string& pciIdsPath, std::uint32_t vendor, std::uint32_t device,
                    std::string& description) {
    std::ifstream database(pciIdsPath);
    if (!database) {
        return false;
    }
    char vendorKey[8];
    char deviceKey[8];
    // The mask limits each key to four hex digits, which fits the buffer; the padded lower-case
    // form is compared as text with the file's ids.
    std::snprintf(vendorKey, sizeof vendorKey, "%04x", vendor & 0xFFFFu);
    std::snprintf(deviceKey, sizeof deviceKey, "%04x", device & 0xFFFFu);
    std::string vendorName;
    std::string line;
    // Vendors start a line, their devices follow after one tab, and
    // subsystems after two; the device classes come after all vendors.
    while (boundedLine(database, line, kMaxPciIdsLine)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        if (line[0] != '\t') {
            // A second unindented line after the match ends that vendor's block, so the scan stops
            // before another vendor's devices could match.
            if (!vendorName.empty() || line.compare(0, 2, "C ") == 0) {
                break;
            }
            // In "10de  NVIDIA Corporation" the id fills columns 0 to 3 and the name starts at
            // column 6, after two spaces.
            if (line.size() > 6 && line.compare(0, 4, vendorKey) == 0 && line[4] == ' ') {
                vendorName = trimmed(line.substr(6));
            }
        } else if (!vendorName.empty() && line.size() > 7 && line[1] != '\t' &&
                   line.compare(1, 4, deviceKey) == 0 && line[5] == ' ') {
            // The leading tab moves everything one column right compared with a vendor line, so
            // the name starts at column 7.
            description = vendorName + " " + trimmed(line.substr(7));
            return true;
        }
    }
    if (vendorName.empty()) {
        return false;
    }
    description = vendorName + " Device " + deviceKey;
    return true;
}

// "535.104.05" becomes 0x0217006800050000: 535 is shifted by 48, 104 by 32 and 5 by 16, and the
// absent fourth part stays 0.
std::uint64_t packDriverVersion(const std::string& version) {
    std::uint64_t packed = 0;
    int parts = 0;
    const char* cursor = version.c_str();
    while (parts < 4 && *cursor != '\0') {
        // strtoul alone would also accept blanks or a sign; requiring a digit ends the version
        // there and keeps the parts already packed.
        if (std::isdigit(static_cast<unsigned char>(*cursor)) == 0) {
            break;
        }
        char* end = nullptr;
        const unsigned long part = std::strtoul(cursor, &end, 10);
        // Capping a part at 65535 keeps a larger number from spilling into the bits of the part
        // before it.
        packed |= static_cast<std::uint64_t>(std::min(part, 0xFFFFul)) << (48 - 16 * parts);
        ++parts;
        cursor = end;
        if (*cursor != '.') {
            break;
        }
        ++cursor;
    }
    return packed;
}

LinuxAdapters::LinuxAdapters(std::string root, std::vector<std::string> pciIds)
    : mRoot(std::move(root)), mPciIds(std::move(pciIds)) {}

// Null means the DRM directory could not be opened; a readable directory without cards gives a
// list whose count is 0.
std::unique_ptr<AdapterList> LinuxAdapters::enumerate() {
    std::vector<unsigned> cards;
    if (!cardNumbers(mRoot + "/sys/class/drm", cards)) {
        return nullptr;
    }
    return std::make_unique<LinuxAdapterList>(mRoot, mPciIds, std::move(cards));
}

bool LinuxAdapters::measureLocalVideoMemory(MonitorHandle monitor, std::uint32_t& bytes) {
    bytes = 0;
    const auto value = reinterpret_cast<std::uintptr_t>(monitor);
    if (value == 0) {
        return false;
    }
    // Undoes the plus one of monitorOfCard(): handle value 1 is card0.
    const std::string device = mRoot + "/sys/class/drm/card" + std::to_string(value - 1) + "/device";
    std::string text;
    int error = 0;
    // amdgpu (and radeon on newer kernels) report it; others do not.
    if (!readTextFile(device + "/mem_info_vram_total", text, error, 64)) {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    const unsigned long long total = std::strtoull(text.c_str(), &end, 10);
    // A total of 0 counts as not reported, so success always comes with a non-zero size; on every
    // failure bytes stays 0. A card with 8 GiB passes here and is then capped at 0xFFFFFFFF.
    if (errno != 0 || end == text.c_str() || total == 0) {
        return false;
    }
    // The count is 32-bit: larger memories read as the largest count.
    bytes = static_cast<std::uint32_t>(std::min<unsigned long long>(total, 0xFFFFFFFFull));
    return true;
}

} // namespace linux_backend
} // namespace norvo::os
