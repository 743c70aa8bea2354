#pragma once
// Files by name, as the engine needs them: whether a name is a regular file,
// reading one whole, replacing one safely, making a folder. Names are UTF-8;
// the Windows backend converts them to UTF-16 for the system, so that names
// beyond the ANSI code page work. Exactly one backend per build; tests
// substitute tests/fakes/FakeFiles.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace norvo::os {

class Files {
public:
    virtual ~Files() = default;

    // True when the name is a regular file (a symbolic link to one counts).
    virtual bool isRegularFile(const std::string& path) = 0;
    // Reads a whole file of at most maxSize bytes. False with the system's
    // reason (or "larger than N bytes").
    virtual bool readFile(const std::string& path, std::uint64_t maxSize, std::vector<std::uint8_t>& bytes,
                          std::string& reason) = 0;
    // Replaces the file with bytes, or creates it. The bytes go to a new
    // file beside it, which is renamed over the name only once it is
    // complete: a failed write leaves what was there as it was, and no
    // other file behind. A name that is neither a file nor missing (a
    // device, a pipe) is written in place and never removed; a folder is
    // refused.
    virtual bool replaceFile(const std::string& path, std::span<const std::uint8_t> bytes, std::string& reason) = 0;
    // Creates one folder; its parent must exist. False with the system's
    // reason, also when the name exists.
    virtual bool makeFolder(const std::string& path, std::string& reason) = 0;

    // folder, the system's separator, name; name alone for an empty folder.
    // No separator is added after one already there (or after a drive's ':'
    // on Windows, where "C:" + "x" means x in the drive's current folder).
    static std::string join(std::string_view folder, std::string_view name);
    // '\\' on Windows, '/' elsewhere.
    static char separator();

    // The build's backend.
    static Files& instance();
};

} // namespace norvo::os
