#pragma once
// A fresh directory of the test's own below the system's temporary folder,
// removed with everything in it when the object goes. Two suites running at
// once on one machine (two checkouts, parallel ctest) never share one: the
// directory is made with a single create call that fails when the name is
// taken, and a taken name is simply retried, as mkdtemp does. Works the same
// on Windows (under Wine too), where there is no mkdtemp.

#include <cstdint>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace norvo::test {

class TempDir {
public:
    // prefix names the directory for whoever finds one left by a crash:
    // "<temp>/norvo-<prefix>-<16 hex digits>".
    explicit TempDir(std::string_view prefix = "test") {
        std::error_code error;
        const std::filesystem::path base = std::filesystem::temp_directory_path(error);
        if (error) {
            throw std::runtime_error("TempDir: no temporary folder: " + error.message());
        }
        std::random_device entropy;
        std::mt19937_64 random((static_cast<std::uint64_t>(entropy()) << 32) ^ entropy() ^
                               static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(this)));
        for (int attempt = 0; attempt < 100; ++attempt) {
            static constexpr char kHex[] = "0123456789abcdef";
            std::string name = "norvo-" + std::string(prefix) + "-";
            std::uint64_t bits = random();
            for (int i = 0; i < 16; ++i, bits >>= 4) {
                name += kHex[bits & 0xF];
            }
            const std::filesystem::path candidate = base / name;
            // false with no error: the name exists already, someone else's.
            if (std::filesystem::create_directory(candidate, error)) {
                mPath = candidate;
                return;
            }
            if (error) {
                throw std::runtime_error("TempDir: cannot create " + candidate.string() + ": " + error.message());
            }
        }
        throw std::runtime_error("TempDir: no free name below " + base.string());
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(mPath, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return mPath; }
    // A path inside the directory (nothing is created).
    std::filesystem::path operator/(const std::filesystem::path& name) const { return mPath / name; }

private:
    std::filesystem::path mPath;
};

} // namespace norvo::test
