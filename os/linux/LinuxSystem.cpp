/*
 * Answers questions about the host from kernel and distribution text files, the C library and the
 * X server's RandR extension. File-based answers follow one path: readTextFile loads a file under
 * mRoot, a free parser picks out a field, and the method converts it or falls back to another
 * source. Machine facts take a longer way: openMachineKey gathers them into a heap-allocated map,
 * the query methods look values up in it, and closeMachineKey frees it.
 */
#include "os/linux/LinuxSystem.h"
#include "os/linux/LinuxWindowing.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <sched.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <map>
#include <memory>
#include <sstream>

namespace norvo::os {

// The static is built on the first call, once even when several threads race for it. Its default
// empty root makes it read the real system's files.
System& System::instance() {
    // Never destroyed: static destructors may still log through it.
    static System* const sSystem = new linux_backend::LinuxSystem();
    return *sSystem;
}

namespace linux_backend {

namespace {

// Seconds from 1601-01-01 to 1970-01-01.
constexpr std::int64_t kEpochDifference = 11644473600;

// The text is copied into a string at once because strerror may reuse its buffer on a later call.
std::string errorText(int error) {
    return std::strerror(error);
}

std::string trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// Reads the leading decimal digits and ignores what follows, so "16384 kB" gives 16384. The first
// character must be a digit because strtoull would otherwise accept a sign and turn "-1" into a
// huge value.
bool parseUnsigned(const std::string& text, std::uint64_t& value) {
    if (text.empty() || std::isdigit(static_cast<unsigned char>(text[0])) == 0) {
        return false;
    }
    // strtoull reports overflow through errno, and success does not reset it, so an old error must
    // be cleared first.
    errno = 0;
    char* end = nullptr;
    const unsigned long long parsed = std::strtoull(text.c_str(), &end, 10);
    if (errno != 0 || end == text.c_str()) {
        return false;
    }
    value = parsed;
    return true;
}

// The "Name:   1234 kB" lines of /proc/meminfo, in bytes.
bool memInfoBytes(const std::string& meminfo, const char* name, std::uint64_t& bytes) {
    std::istringstream lines(meminfo);
    std::string line;
    // With the colon the name has to match whole: "Mem" does not match a "MemTotal:" line.
    const std::string prefix = std::string(name) + ":";
    while (std::getline(lines, line)) {
        if (line.compare(0, prefix.size(), prefix) == 0) {
            std::uint64_t kib = 0;
            if (!parseUnsigned(trim(line.substr(prefix.size())), kib)) {
                return false;
            }
            if (kib > std::numeric_limits<std::uint64_t>::max() / 1024) {
                return false; // no real count, and the product would wrap
            }
            bytes = kib * 1024;
            return true;
        }
    }
    return false;
}

} // namespace

// Reads in blocks until the end instead of asking for the size first, because files under /proc
// usually report a size of 0. When the limit is passed or a read fails, text keeps what was read
// so far, so callers must check the result before using it.
bool readTextFile(const std::string& path, std::string& text, int& error, std::size_t maxBytes) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        error = errno;
        return false;
    }
    text.clear();
    char buffer[4096];
    std::size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        if (text.size() + count > maxBytes) {
            std::fclose(file);
            error = EFBIG;
            return false;
        }
        text.append(buffer, count);
    }
    // fread returns 0 both at the end and on an error; ferror tells them apart and must be asked
    // before the stream is closed.
    const bool failed = std::ferror(file) != 0;
    error = failed ? EIO : 0;
    std::fclose(file);
    return !failed;
}

// Sets one bit for each listed CPU: "0-2,5" gives bits 0, 1, 2 and 5, which is 39. A malformed
// entry or an empty list fails the whole parse, and mask is written last, so a failure leaves it
// unchanged.
bool parseCpuList(const std::string& text, std::uint64_t& mask) {
    std::uint64_t result = 0;
    std::istringstream ranges(trim(text));
    std::string range;
    bool any = false;
    while (std::getline(ranges, range, ',')) {
        std::uint64_t first = 0;
        std::uint64_t last = 0;
        const auto dash = range.find('-');
        if (dash == std::string::npos) {
            if (!parseUnsigned(range, first)) {
                return false;
            }
            last = first;
        } else if (!parseUnsigned(range.substr(0, dash), first) ||
                   !parseUnsigned(range.substr(dash + 1), last) || last < first) {
            return false;
        }
        // Stopping at 64 keeps the shift within the type's width and a huge upper bound from
        // looping for long: "62-70" sets bits 62 and 63.
        for (std::uint64_t cpu = first; cpu <= last && cpu < 64; ++cpu) {
            result |= std::uint64_t{1} << cpu;
        }
        any = true;
    }
    if (!any) {
        return false;
    }
    mask = result;
    return true;
}

bool cpuInfoField(const std::string& cpuinfo, const std::string& name, std::string& value) {
    std::istringstream lines(cpuinfo);
    std::string line;
    while (std::getline(lines, line)) {
        if (trim(line).empty()) {
            break; // the first processor's block ends here
        }
        // Splitting at the first colon lets the value contain others, and trimming removes the
        // tabs that pad the name.
        const auto colon = line.find(':');
        if (colon != std::string::npos && trim(line.substr(0, colon)) == name) {
            value = trim(line.substr(colon + 1));
            return true;
        }
    }
    return false;
}

bool osReleaseField(const std::string& osRelease, const std::string& name, std::string& value) {
    std::istringstream lines(osRelease);
    std::string line;
    const std::string prefix = name + "=";
    while (std::getline(lines, line)) {
        // Matching from the start of the line up to the '=' keeps NAME from matching PRETTY_NAME=
        // and VERSION from matching VERSION_ID=.
        if (line.compare(0, prefix.size(), prefix) != 0) {
            continue;
        }
        std::string raw = trim(line.substr(prefix.size()));
        // Two characters are required so that a lone quote is not taken for both the opening and
        // the closing one. Text in single quotes is kept literally.
        if (raw.size() >= 2 && (raw.front() == '"' || raw.front() == '\'') && raw.back() == raw.front()) {
            const char quote = raw.front();
            raw = raw.substr(1, raw.size() - 2);
            if (quote == '"') {
                // Shell double quotes: a backslash escapes ", \, $ and `.
                std::string unescaped;
                for (std::size_t i = 0; i < raw.size(); ++i) {
                    // Stepping over the backslash leaves the escaped character to be copied: a\$b
                    // becomes a$b, while a\nb keeps its backslash.
                    if (raw[i] == '\\' && i + 1 < raw.size() && std::strchr("\"\\$`", raw[i + 1]) != nullptr) {
                        ++i;
                    }
                    unescaped += raw[i];
                }
                raw = unescaped;
            }
        }
        value = raw;
        return true;
    }
    return false;
}

// Prefers PRETTY_NAME, then NAME, then plain "Linux", the last two followed by VERSION when there
// is one. An empty field counts as absent, and an empty kernelRelease or machine just shortens the
// result.
std::string linuxOsName(const std::string& osRelease, const std::string& kernelRelease,
                        const std::string& machine) {
    std::string name;
    if (!osReleaseField(osRelease, "PRETTY_NAME", name) || name.empty()) {
        std::string version;
        if (!osReleaseField(osRelease, "NAME", name) || name.empty()) {
            name = "Linux";
        }
        if (osReleaseField(osRelease, "VERSION", version) && !version.empty()) {
            name += " " + version;
        }
    }
    if (!kernelRelease.empty()) {
        name += " (kernel " + kernelRelease + ")";
    }
    // The 64-bit test goes first because "arm64" also begins with "arm". A machine name in neither
    // group gets no width.
    const bool is64 = machine.find("64") != std::string::npos || machine == "s390x";
    const bool is32 = !is64 && (machine == "i386" || machine == "i486" || machine == "i586" ||
                                machine == "i686" || machine.compare(0, 3, "arm") == 0);
    if (is64) {
        name += ", 64-bit";
    } else if (is32) {
        name += ", 32-bit";
    }
    return name;
}

// Counts the leading lower-case letters and accepts two or three of them, followed by the end or a
// separator. "es_ES.UTF-8" stops after 2 at the '_' and gives "es"; "english" counts 7 and is
// refused.
bool languageOfLocale(const std::string& locale, std::string& language) {
    std::size_t length = 0;
    while (length < locale.size() && std::islower(static_cast<unsigned char>(locale[length])) != 0) {
        ++length;
    }
    const bool ends = length == locale.size() || std::strchr("_.@", locale[length]) != nullptr;
    if (length < 2 || length > 3 || !ends) {
        return false; // "C", "POSIX", "C.UTF-8" or no language at all
    }
    language = locale.substr(0, length);
    return true;
}

LinuxSystem::LinuxSystem(std::string root) : mRoot(std::move(root)) {}

void LinuxSystem::debugOutput(const char* text) {
    std::fputs(text, stderr);
}

// Nanoseconds on the monotonic clock, which setting the system time does not move. The unit must
// stay in step with performanceFrequency, by which callers can turn differences into seconds.
std::int64_t LinuxSystem::performanceCounter() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

std::int64_t LinuxSystem::performanceFrequency() {
    return 1000000000;
}

void LinuxSystem::standardOutput(const char* text) {
    std::fputs(text, stdout);
    // A browser opener started next writes to the same stream.
    std::fflush(stdout);
}

bool LinuxSystem::memoryStatus(std::uint64_t& total, std::uint64_t& available) {
    std::string meminfo;
    int error = 0;
    if (readTextFile(path("/proc/meminfo"), meminfo, error) && memInfoBytes(meminfo, "MemTotal", total)) {
        // MemAvailable includes cache the kernel can reclaim; MemFree leaves it out and is the
        // substitute. With neither, the call still succeeds and reports 0 available.
        if (!memInfoBytes(meminfo, "MemAvailable", available) && !memInfoBytes(meminfo, "MemFree", available)) {
            available = 0;
        }
        return true;
    }
    if (!mRoot.empty()) {
        return false; // a test tree stands for the whole system
    }
    struct sysinfo info {};
    if (sysinfo(&info) != 0) {
        return false;
    }
    total = static_cast<std::uint64_t>(info.totalram) * info.mem_unit;
    available = static_cast<std::uint64_t>(info.freeram) * info.mem_unit;
    return true;
}

bool LinuxSystem::processorAffinity(std::uint64_t& processMask, std::uint64_t& systemMask) {
    std::string online;
    int error = 0;
    std::uint64_t system = 0;
    if (!readTextFile(path("/sys/devices/system/cpu/online"), online, error) || !parseCpuList(online, system)) {
        // A bare count assumes CPUs numbered from 0 without gaps, so it is the second choice after
        // the list. Under a test root it is replaced by -1, and the call fails instead of
        // describing the host.
        const long count = mRoot.empty() ? sysconf(_SC_NPROCESSORS_ONLN) : -1;
        if (count <= 0) {
            return false;
        }
        // A count of 8 gives 255. Shifting a 64-bit value by 64 is undefined, so 64 or more CPUs
        // take the all-ones mask.
        system = count >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
    }
    std::uint64_t process = 0;
    cpu_set_t set;
    CPU_ZERO(&set);
    // Pid 0 means the calling thread, whatever mRoot is. If this call fails, the process mask is
    // reported as 0 and the method still returns true.
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        for (int cpu = 0; cpu < 64; ++cpu) {
            if (CPU_ISSET(cpu, &set)) {
                process |= std::uint64_t{1} << cpu;
            }
        }
    }
    processMask = process;
    systemMask = system;
    return true;
}

namespace {
// The values of an open key, each with its text or the reason it is missing.
struct Value {
    bool mFound = false;
    std::string mText;
    std::string mError;
};
using Key = std::map<std::string, Value>;

// Keeping the reason with the value lets one absent fact fail its own query while the rest of the
// key stays usable.
Value missing(std::string error) {
    Value value;
    value.mError = std::move(error);
    return value;
}

Value found(std::string text) {
    Value value;
    value.mFound = true;
    value.mText = std::move(text);
    return value;
}

// Fails only when /proc/cpuinfo cannot be read. A field that is absent, as happens on some
// architectures, is stored with its reason instead.
bool loadProcessorKey(const std::string& root, Key& key, std::string& error) {
    auto path = [&root](const char* absolute) { return root + absolute; };
    std::string cpuinfo;
    int code = 0;
    if (!readTextFile(path("/proc/cpuinfo"), cpuinfo, code)) {
        error = errorText(code);
        return false;
    }
    const struct {
        const char* valueName;
        const char* field;
    } fields[] = {{"VendorIdentifier", "vendor_id"}, {"ProcessorNameString", "model name"}};
    for (const auto& entry : fields) {
        std::string text;
        key[entry.valueName] = cpuInfoField(cpuinfo, entry.field, text)
                                   ? found(text)
                                   : missing(std::string("no '") + entry.field + "' in /proc/cpuinfo");
    }
    // The clock: /proc/cpuinfo where the architecture reports it, else the
    // cpufreq driver's maximum (kHz).
    std::string mhz;
    double clock = 0.0;
    if (cpuInfoField(cpuinfo, "cpu MHz", mhz) && std::sscanf(mhz.c_str(), "%lf", &clock) == 1 && clock > 0.0) {
        key["~MHz"] = found(std::to_string(std::lround(clock)));
    } else {
        std::string khz;
        std::uint64_t value = 0;
        if (readTextFile(path("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq"), khz, code) &&
            parseUnsigned(trim(khz), value) && value > 0) {
            // Adding 500 before the division rounds kHz to the nearest MHz: 3599999 gives 3600.
            key["~MHz"] = found(std::to_string((value + 500) / 1000));
        } else {
            key["~MHz"] = missing("no 'cpu MHz' in /proc/cpuinfo and no cpufreq maximum");
        }
    }
    return true;
}

void loadCryptographyKey(const std::string& root, Key& key) {
    auto path = [&root](const char* absolute) { return root + absolute; };
    // systemd's identifier, or D-Bus's on systems without it.
    int code = ENOENT;
    for (const char* file : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        std::string text;
        // code keeps the reason from the last file tried, and that becomes the stored error when
        // neither has an identifier. A file with nothing but blanks counts as ENODATA, and the
        // search goes on.
        if (readTextFile(path(file), text, code, 4096)) {
            text = trim(text);
            if (!text.empty()) {
                key["MachineGuid"] = found(text);
                return;
            }
            code = ENODATA;
        }
    }
    key["MachineGuid"] = missing(errorText(code));
}
} // namespace

// Reads the files at opening time, so later queries see a snapshot. The caller owns the returned
// handle and must give it to closeMachineKey; on failure the unique_ptr frees the map and the
// result is null.
MachineKey LinuxSystem::openMachineKey(const char* keyPath, std::string& error) {
    auto key = std::make_unique<Key>();
    if (std::strcmp(keyPath, kProcessorKey) == 0) {
        if (!loadProcessorKey(mRoot, *key, error)) {
            return nullptr;
        }
    } else if (std::strcmp(keyPath, kCryptographyKey) == 0) {
        loadCryptographyKey(mRoot, *key);
    } else {
        error = errorText(ENOENT);
        return nullptr;
    }
    return reinterpret_cast<MachineKey>(key.release());
}

bool LinuxSystem::queryMachineText(MachineKey handle, const char* name, std::string& value,
                                   std::string& error) {
    const Key* key = reinterpret_cast<const Key*>(handle);
    // A null key cannot be searched, so it gets a placeholder iterator, which the next test never
    // compares because it stops at the null key.
    const auto entry = key == nullptr ? Key::const_iterator{} : key->find(name);
    if (key == nullptr || entry == key->end()) {
        error = errorText(ENOENT);
        return false;
    }
    if (!entry->second.mFound) {
        error = entry->second.mError;
        return false;
    }
    // Longer text is refused whole, not cut; exactly 259 bytes still pass.
    if (entry->second.mText.size() > 259) {
        error = errorText(EOVERFLOW);
        return false;
    }
    value = entry->second.mText;
    return true;
}

// The key holds numbers as decimal text, so this goes through queryMachineText and passes on its
// errors. A number above UINT32_MAX gives EINVAL instead of being truncated.
bool LinuxSystem::queryMachineNumber(MachineKey handle, const char* name, std::uint32_t& value,
                                     std::string& error) {
    std::string text;
    if (!queryMachineText(handle, name, text, error)) {
        return false;
    }
    std::uint64_t number = 0;
    if (!parseUnsigned(text, number) || number > UINT32_MAX) {
        error = errorText(EINVAL);
        return false;
    }
    value = static_cast<std::uint32_t>(number);
    return true;
}

// The handle must come from openMachineKey, since it is cast back to the map type for deletion,
// and it is dead afterwards. Null does nothing.
void LinuxSystem::closeMachineKey(MachineKey key) {
    delete reinterpret_cast<Key*>(key);
}

bool LinuxSystem::osVersion(OsVersionRecord&) {
    return false; // no Windows version record here: the OS names itself
}

// Translates the kernel's machine name to the numbers Windows uses for processor architectures, so
// "x86_64" gives 9. A failed uname and an unlisted name both give the unknown code.
std::uint32_t LinuxSystem::nativeProcessorArchitecture() {
    utsname names{};
    if (uname(&names) != 0) {
        return 0xFFFF;
    }
    const std::string machine = names.machine;
    if (machine == "x86_64") {
        return 9;
    }
    if (machine == "aarch64") {
        return 12;
    }
    if (machine == "ia64") {
        return 6;
    }
    if (machine.compare(0, 3, "arm") == 0) {
        return 5;
    }
    if (machine.size() == 4 && machine[0] == 'i' && machine.compare(2, 2, "86") == 0) {
        return 0;
    }
    return 0xFFFF; // PROCESSOR_ARCHITECTURE_UNKNOWN
}

std::int32_t LinuxSystem::systemMetric(SystemMetric) {
    return 0;
}

bool LinuxSystem::ownOsName(std::string& name) {
    std::string osRelease;
    int code = 0;
    if (!readTextFile(path("/etc/os-release"), osRelease, code, 65536) &&
        !readTextFile(path("/usr/lib/os-release"), osRelease, code, 65536)) {
        // A failed read can leave part of a file in the string, and that must not reach the
        // parser.
        osRelease.clear();
    }
    utsname names{};
    if (uname(&names) != 0) {
        names = utsname{};
    }
    name = linuxOsName(osRelease, names.release, names.machine);
    return true;
}

std::vector<DisplayModeRecord> LinuxSystem::displayModes() {
    std::vector<DisplayModeRecord> modes;
    // The renderer's connection: a second one would make a server that resets
    // after its last client (plain Xvfb) reset between the two, stalling the
    // renderer's connect. Its error handler records errors instead of exiting,
    // so a display that refuses a query only costs its modes.
    Display* display = linux_backend::display();
    if (display == nullptr) {
        return modes;
    }
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    // GetScreenResourcesCurrent and the primary output need RandR 1.3.
    if (XRRQueryExtension(display, &eventBase, &errorBase) && XRRQueryVersion(display, &major, &minor) &&
        (major > 1 || (major == 1 && minor >= 3))) {
        const Window root = DefaultRootWindow(display);
        const auto depth = static_cast<std::uint32_t>(DefaultDepth(display, DefaultScreen(display)));
        if (XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, root)) {
            // An output lists mode identifiers, so each is looked up in the screen's table. The
            // refresh rate is the dot clock divided by a whole frame, blanking included: 148500000
            // / (2200 * 1125) gives 60. An empty frame gives 0 instead of a division by zero.
            auto append = [&](RRMode id) {
                for (int i = 0; i < resources->nmode; ++i) {
                    const XRRModeInfo& info = resources->modes[i];
                    if (info.id == id) {
                        const double pixels = static_cast<double>(info.hTotal) * info.vTotal;
                        modes.push_back({info.width, info.height, depth,
                                         pixels > 0 ? static_cast<std::uint32_t>(
                                                          std::lround(static_cast<double>(info.dotClock) / pixels))
                                                    : 0});
                    }
                }
            };
            // The primary output's modes, like the primary display on Windows;
            // every mode of the screen when no output is marked primary.
            XRROutputInfo* output = nullptr;
            if (const RROutput primary = XRRGetOutputPrimary(display, root); primary != None) {
                output = XRRGetOutputInfo(display, resources, primary);
            }
            if (output != nullptr && output->nmode > 0) {
                for (int i = 0; i < output->nmode; ++i) {
                    append(output->modes[i]);
                }
            } else {
                for (int i = 0; i < resources->nmode; ++i) {
                    append(resources->modes[i].id);
                }
            }
            if (output != nullptr) {
                XRRFreeOutputInfo(output);
            }
            XRRFreeScreenResources(resources);
        }
    }
    // Waits until the server has handled the requests above, so that their errors arrive here and
    // not during later work on the shared connection.
    XSync(display, False);
    return modes;
}

namespace {
timespec realTime() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return now;
}

// Counts steps of 100 nanoseconds from 1601. The shift is in seconds, so it is added before
// scaling: 1970-01-01 gives 116444736000000000.
std::int64_t ticks(std::int64_t seconds, long nanoseconds) {
    return (seconds + kEpochDifference) * 10000000 + nanoseconds / 100;
}
} // namespace

std::int64_t LinuxSystem::localTimeTicks() {
    const timespec now = realTime();
    // localtime_r is not required to read the time zone setting itself.
    tzset();
    tm local{};
    const time_t seconds = now.tv_sec;
    // tm_gmtoff is in seconds east of UTC, daylight saving included, so 3600 moves the result one
    // hour ahead. If the conversion fails, the result is UTC.
    const long offset = localtime_r(&seconds, &local) != nullptr ? local.tm_gmtoff : 0;
    return ticks(static_cast<std::int64_t>(now.tv_sec) + offset, now.tv_nsec);
}

std::int64_t LinuxSystem::utcTimeTicks() {
    const timespec now = realTime();
    return ticks(now.tv_sec, now.tv_nsec);
}

bool LinuxSystem::userLanguage(std::string& language) {
    // The order the C library gives the message catalogues.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        // An empty variable counts as unset. The first one with text decides alone: LC_ALL=C gives
        // false even when LANG names a language.
        if (value != nullptr && *value != '\0') {
            return languageOfLocale(value, language);
        }
    }
    return false;
}

std::string readSymlink(const std::string& path, std::size_t initialCapacity) {
    // Far beyond any real path, so a broken link cannot make us grow forever.
    constexpr std::size_t kMaxTarget = std::size_t{1} << 20;
    // At least one byte, since doubling an empty buffer would never enlarge it.
    std::string target(std::max<std::size_t>(initialCapacity, 1), '\0');
    for (;;) {
        // readlink cuts a long target without an error and adds no terminator, so the length is
        // the only guide. With 4096 bytes to start, a 5000-byte target fills the buffer and is
        // read again into 8192.
        const ssize_t length = readlink(path.c_str(), target.data(), target.size());
        if (length <= 0) {
            return {};
        }
        // A result that fills the buffer may have been cut.
        if (static_cast<std::size_t>(length) < target.size()) {
            target.resize(static_cast<std::size_t>(length));
            return target;
        }
        if (target.size() >= kMaxTarget) {
            return {};
        }
        target.resize(target.size() * 2);
    }
}

std::string LinuxSystem::executablePath() {
    return readSymlink(path("/proc/self/exe"));
}

} // namespace linux_backend
} // namespace norvo::os
