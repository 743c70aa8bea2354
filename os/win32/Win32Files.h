#pragma once
// Files through the wide Win32 calls: UTF-8 names become UTF-16.

#include "os/Files.h"

namespace norvo::os::win32 {

class Win32Files final : public Files {
public:
    bool isRegularFile(const std::string& path) override;
    bool readFile(const std::string& path, std::uint64_t maxSize, std::vector<std::uint8_t>& bytes,
                  std::string& reason) override;
    bool replaceFile(const std::string& path, std::span<const std::uint8_t> bytes, std::string& reason) override;
    bool makeFolder(const std::string& path, std::string& reason) override;
};

} // namespace norvo::os::win32
