#pragma once
// One budget for the texture memory of the whole process: the storage every
// renderer's texture objects take and the host bitmaps decoded from image
// files. A texture file's extents are only numbers; without a bound, drawing
// one texture of 16384 x 16384 float pixels would ask for 4 GiB.
//
// The limit: the current renderer's RendererSettings::mTextureBudget when it
// is not 0, else NORVO_TEXTURE_BUDGET_MB (whole MiB, read once), else 512 MiB.

#include <cstdint>

namespace norvo::renderer {

class TextureBudget {
public:
    static constexpr std::uint64_t kDefaultBytes = 512ull << 20;
    static constexpr const char* kEnvironmentVariable = "NORVO_TEXTURE_BUDGET_MB";

    static TextureBudget& instance();

    std::uint64_t limit() const;
    // Bytes held by reservations.
    std::uint64_t used() const { return mUsed; }
    // What is left of the limit after the reservations and `others` bytes
    // held elsewhere (0 when they exceed it).
    std::uint64_t remaining(std::uint64_t others = 0) const;
    // Takes bytes when they fit into what is left; false (nothing taken)
    // otherwise.
    bool reserve(std::uint64_t bytes);
    void release(std::uint64_t bytes);

    // The limit from an environment value: whole MiB, 1 or more; 0 for a
    // missing or malformed value.
    static std::uint64_t parseMegabytes(const char* value);

private:
    TextureBudget();

    std::uint64_t mEnvironmentLimit;
    std::uint64_t mUsed = 0;
};

} // namespace norvo::renderer
