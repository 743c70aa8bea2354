#pragma once
// Files in memory: regular files and folders by name, a scriptable write
// failure, and a record of every name asked about.

#include "os/Files.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace norvo::fakes {

class FakeFiles : public os::Files {
public:
    // True for a name in mFiles.
    bool isRegularFile(const std::string& path) override;
    bool readFile(const std::string& path, std::uint64_t maxSize, std::vector<std::uint8_t>& bytes,
                  std::string& reason) override;
    // Stores the bytes unless mWriteError is set or the name is a folder.
    bool replaceFile(const std::string& path, std::span<const std::uint8_t> bytes, std::string& reason) override;
    bool makeFolder(const std::string& path, std::string& reason) override;

    std::map<std::string, std::vector<std::uint8_t>> mFiles;
    std::set<std::string> mFolders;
    std::string mWriteError;
    // Every name isRegularFile was asked about, in order.
    std::vector<std::string> mQueried;
};

} // namespace norvo::fakes
