/*
 * A linear search over the recorded light lists, starting with the one the last search ended on; a
 * list that is not found is appended, after emptying a full table.
 */
#include "renderer/gl/GLLightSets.h"

#include <algorithm>

namespace norvo::renderer::gl {

std::uint32_t GLLightSets::find(const void* const* lights, std::size_t count) {
    count = std::min(count, kLights);
    const auto matches = [&](const Set& set) {
        return set.mCount == count && std::equal(lights, lights + count, set.mLights);
    };
    // The size check covers the first call, when mLast is 0 but the table is still empty.
    if (mLast < mSets.size() && matches(mSets[mLast])) {
        return mLast;
    }
    for (std::size_t i = 0; i < mSets.size(); ++i) {
        if (matches(mSets[i])) {
            mLast = static_cast<std::uint32_t>(i);
            return mLast;
        }
    }
    if (mSets.size() >= kCapacity) {
        mSets.clear();
        ++mGeneration;
        if (mGeneration == 0) {
            mGeneration = 1;
        }
    }
    Set set{count, {}};
    std::copy(lights, lights + count, set.mLights);
    mSets.push_back(set);
    mLast = static_cast<std::uint32_t>(mSets.size() - 1);
    return mLast;
}

} // namespace norvo::renderer::gl
