#pragma once
// What an import wrote and what it left out, printed for the user.

#include <cstdint>
#include <map>
#include <ostream>
#include <string>

namespace norvo::importer {

struct ImportReport {
    std::int64_t mNodes = 0;
    std::int64_t mMeshes = 0;
    std::int64_t mTriangles = 0;
    std::int64_t mMaterials = 0;
    std::int64_t mTextures = 0;
    std::int64_t mCameras = 0;
    std::int64_t mLights = 0;
    std::int64_t mBones = 0;
    // Skinned vertices that had more than one bone weight (the largest is kept).
    std::int64_t mMultiWeightVertices = 0;
    bool mAddedCamera = false;
    bool mAddedLight = false;
    // What the engine has no place for, by kind: each printed once with its count.
    std::map<std::string, std::int64_t> mDropped;

    void drop(const std::string& kind, std::int64_t count = 1) {
        if (count > 0) {
            mDropped[kind] += count;
        }
    }

    void print(std::ostream& out, const std::string& written) const;
};

} // namespace norvo::importer
