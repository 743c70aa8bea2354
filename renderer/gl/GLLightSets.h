#pragma once
// The distinct sets of lights meshes were drawn with, each named by a small
// number, so that telling whether two meshes have the same lights compares
// two numbers instead of walking two effect lists. A geometry remembers the
// number together with the revision of the list it was found for: while
// that list keeps its revision, its lights are the same objects.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace norvo::renderer::gl {

class GLLightSets {
public:
    static constexpr std::size_t kLights = 8;
    // Sets kept before the table starts again (a new generation).
    static constexpr std::size_t kCapacity = 64;

    // The number of the set holding exactly these lights in this order
    // (count at most kLights), entered when new. Entering one into a full
    // table starts a new generation: numbers of an older one mean nothing.
    std::uint32_t find(const void* const* lights, std::size_t count);
    std::uint32_t getGeneration() const { return mGeneration; }
    std::size_t size() const { return mSets.size(); }

private:
    struct Set {
        std::size_t mCount;
        const void* mLights[kLights];
    };
    std::vector<Set> mSets;
    // Where the last search ended: meshes come in runs with the same lights.
    std::uint32_t mLast = 0;
    // Never 0, which no geometry's record holds as valid.
    std::uint32_t mGeneration = 1;
};

} // namespace norvo::renderer::gl
