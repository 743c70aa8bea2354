#pragma once
// Files an import writes, each first beside its final name and then renamed,
// so that a failed run leaves no partial file; a run that fails after some
// files were written removes them again.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace norvo::importer {

class OutputFiles {
public:
    OutputFiles() = default;
    OutputFiles(const OutputFiles&) = delete;
    OutputFiles& operator=(const OutputFiles&) = delete;
    // Removes every file written unless commit() was called.
    ~OutputFiles();

    // The bytes under path; false with the reason in error.
    bool writeBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes, std::string& error);
    // write(temporary) fills the temporary file; false with the reason in error.
    bool writeWith(const std::filesystem::path& path,
                   const std::function<bool(const std::filesystem::path&, std::string&)>& write, std::string& error);

    // The files stay.
    void commit() { mCommitted = true; }
    const std::vector<std::filesystem::path>& written() const { return mWritten; }

    // The name a file is written under before it is renamed, by the process
    // of that id (this one by default).
    static std::filesystem::path temporaryFor(const std::filesystem::path& path, long pid = 0);

private:
    std::vector<std::filesystem::path> mWritten;
    bool mCommitted = false;
};

} // namespace norvo::importer
