/*
 * Turns the argument list of norvo-import into options, or into the first error found. Parsing
 * runs left to right and stops at an error or at the help option, so whichever comes first
 * decides. Options and the two file names may be mixed in any order, and a repeated option that
 * takes a value keeps its last one. The file names are checked only after the whole list has been
 * read.
 */
#include "importer/ImportOptions.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <system_error>

namespace norvo::importer {

namespace {

// The number must fill the whole text: \"2.5\" passes, while \"2.5cm\" stops before its end and
// fails. from_chars also reads \"inf\" and \"nan\", which isfinite turns away.
bool parseFloat(const std::string& text, float& value) {
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end && std::isfinite(value);
}

// Same whole-text rule as parseFloat; a number too large for int is reported through ec and fails
// as well.
bool parseInt(const std::string& text, int& value) {
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end;
}

} // namespace

ParsedOptions parseImportOptions(const std::vector<std::string>& args) {
    ParsedOptions parsed;
    ImportOptions& options = parsed.mOptions;
    std::vector<std::string> positional;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        if (arg == "--help" || arg == "-h") {
            // Returns with mError empty, even when later arguments are wrong or the file names are
            // missing.
            options.mHelp = true;
            return parsed;
        } else if (arg == "--scale") {
            // hasValue is tested first, so args[++i] never reads past the end. The increment also
            // consumes the value: in \"--scale -2\" the -2 is not taken for an option, but fails
            // the test for a positive number.
            if (!hasValue || !parseFloat(args[++i], options.mScale) || !(options.mScale > 0.0f)) {
                parsed.mError = "--scale needs a positive number";
                return parsed;
            }
        } else if (arg == "--up") {
            // A missing value becomes an empty string, which matches no axis and ends in the same
            // error as a wrong one.
            const std::string value = hasValue ? args[++i] : std::string();
            if (value == "x") {
                options.mUp = UpAxis::X;
            } else if (value == "y") {
                options.mUp = UpAxis::Y;
            } else if (value == "z") {
                options.mUp = UpAxis::Z;
            } else {
                parsed.mError = "--up needs x, y or z";
                return parsed;
            }
        } else if (arg == "--flip-uv") {
            options.mFlipTexCoords = true;
        } else if (arg == "--no-triangulate") {
            options.mTriangulate = false;
        } else if (arg == "--no-join-vertices") {
            options.mJoinVertices = false;
        } else if (arg == "--no-normals") {
            options.mGenerateNormals = false;
        } else if (arg == "--max-bone-weights") {
            // The range applies only to a value that was given. Without the option the field keeps
            // its default 0, which importFlags takes as no limit, so an explicit 0 is refused.
            if (!hasValue || !parseInt(args[++i], options.mMaxBoneWeights) || options.mMaxBoneWeights < 1 ||
                options.mMaxBoneWeights > 8) {
                parsed.mError = "--max-bone-weights needs a number from 1 to 8";
                return parsed;
            }
        } else if (arg == "--fit-camera") {
            // A lone \"-\" is too short for this test and counts as a file name.
            options.mFitCamera = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            parsed.mError = "unknown option '" + arg + "'";
            return parsed;
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.size() != 2) {
        parsed.mError = positional.size() < 2 ? "needs a model and an output file" : "too many arguments";
        return parsed;
    }
    options.mModel = positional[0];
    options.mOutput = positional[1];
    // Writing over the model would lose it.
    std::error_code error;
    // Compares the files themselves, not their spelling, so \"a.obj\" and \"./a.obj\" are
    // recognised as one. A lookup that fails is not treated as a match.
    if (std::filesystem::equivalent(options.mModel, options.mOutput, error) && !error) {
        parsed.mError = "the output file is the model";
    }
    return parsed;
}

std::string importUsage() {
    return "usage: norvo-import MODEL OUT.norvo [options]\n"
           "Converts a model the Open Asset Import Library reads (glTF 2.0, OBJ, FBX, Collada,\n"
           "3DS, PLY, STL and many more) into one object-stream file; its textures are\n"
           "written as PNG files beside OUT.\n"
           "  --scale F              multiply every position by F (default 1)\n"
           "  --up x|y|z             the axis that points up in the model (default y)\n"
           "  --flip-uv              flip texture coordinates vertically\n"
           "  --no-triangulate       keep polygons (those with more than three corners are dropped)\n"
           "  --no-join-vertices     do not join identical vertices\n"
           "  --no-normals           do not generate missing normals\n"
           "  --max-bone-weights N   let the library keep at most N bone weights per vertex\n"
           "  --fit-camera           add a camera that frames the model when it has none, and a\n"
           "                         light when it has none\n"
           "  --help                 show this text\n"
           "Exit status: 0 written, 1 bad command line, 2 a model it cannot read or an output\n"
           "it cannot write.\n";
}

} // namespace norvo::importer
