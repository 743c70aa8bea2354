#pragma once
// A new, empty folder of its own for one test under the system's temporary
// folder, removed with its contents when the test ends. Named after the
// process and a counter, and created with the OS layer, which refuses a name
// that exists: two runs of a suite on one machine never share a folder.
// (A shared helper for every suite may replace this one.)

#include "os/Files.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <system_error>

#if defined(_WIN32)
#include <process.h>
#else
#include <unistd.h>
#endif

namespace norvo::testing {

// A path's name in UTF-8, as the OS layer takes it.
inline std::string utf8Of(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// A UTF-8 name as a path.
inline std::filesystem::path pathOf(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

class FreshFolder {
public:
    explicit FreshFolder(const std::string& prefix) {
        static std::atomic<unsigned> sCounter{0};
#if defined(_WIN32)
        const int process = _getpid();
#else
        const int process = static_cast<int>(::getpid());
#endif
        const std::filesystem::path base = std::filesystem::temp_directory_path();
        std::string reason;
        for (int attempt = 0; attempt < 1000; ++attempt) {
            const std::filesystem::path candidate =
                base / (prefix + "-" + std::to_string(process) + "-" + std::to_string(sCounter++));
            if (os::Files::instance().makeFolder(utf8Of(candidate), reason)) {
                mPath = candidate;
                return;
            }
        }
        ADD_FAILURE() << "no fresh folder under " << utf8Of(base) << ": " << reason;
    }
    ~FreshFolder() {
        if (!mPath.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(mPath, ignored);
        }
    }
    FreshFolder(const FreshFolder&) = delete;
    FreshFolder& operator=(const FreshFolder&) = delete;

    const std::filesystem::path& path() const { return mPath; }

private:
    std::filesystem::path mPath;
};

} // namespace norvo::testing
