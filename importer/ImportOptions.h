#pragma once
// The command line of norvo-import.

#include <optional>
#include <string>
#include <vector>

namespace norvo::importer {

enum class UpAxis { X, Y, Z };

struct ImportOptions {
    std::string mModel;
    std::string mOutput;
    // Multiplies every position: a file in centimetres becomes metres with 0.01.
    float mScale = 1.0f;
    // The axis that points up in the model; the engine's up is +y.
    UpAxis mUp = UpAxis::Y;
    bool mFlipTexCoords = false;
    // The library's clean-up steps.
    bool mTriangulate = true;
    bool mJoinVertices = true;
    bool mGenerateNormals = true;
    // 0: weights are left as the file has them (the importer keeps the largest anyway).
    int mMaxBoneWeights = 0;
    // Adds a camera that frames the model when it brings none, and a light
    // when it brings none (without one it draws black).
    bool mFitCamera = false;
    bool mHelp = false;
};

struct ParsedOptions {
    ImportOptions mOptions;
    // Empty when the command line is sound.
    std::string mError;
};

ParsedOptions parseImportOptions(const std::vector<std::string>& args);
std::string importUsage();

} // namespace norvo::importer
