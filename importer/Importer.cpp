/*
 * Drives an import from command line to exit status. runImport parses the arguments and runs
 * importModel in a child process, then passes on the child's texts and status. importModel lets
 * the library read the model, converts the scene, writes the stream and commits the output files
 * last. Every failure ends as a message on err and a nonzero status.
 */
#include "importer/Importer.h"

#include "importer/ChildProcess.h"
#include "importer/ImportReport.h"
#include "importer/OutputFiles.h"
#include "importer/SceneConverter.h"
#include "importer/TextureFiles.h"
#include "object/FileStream.h"
#include "object/Serializer.h"

#include <assimp/Importer.hpp>
#include <assimp/config.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <exception>
#include <filesystem>
#include <sstream>

namespace norvo::importer {

namespace {

// Drops the extension only if something is left: \"house.norvo\" gives \"house\", while a file
// named just \".norvo\" keeps its name. The result also passes through safeName.
std::string stemOf(const std::filesystem::path& output) {
    std::string name = output.filename().string();
    const std::string extension = ".norvo";
    if (name.size() > extension.size() && name.compare(name.size() - extension.size(), extension.size(), extension) == 0) {
        name.resize(name.size() - extension.size());
    }
    return TextureFiles::safeName(name);
}

// Turns exceptions into the error text and false, the form in which the writeWith callback reports
// failure.
bool writeStream(const scene::Node& root, const std::filesystem::path& path, std::string& error) {
    try {
        ::core::SmartPtr<core::Serializer> serializer = core::Serializer::withRegisteredFactories();
        stream::FileStream file(path, stream::FileStream::Mode::WRITE);
        core::writeObject(*serializer, &root, file, true);
        // Flushed explicitly so that a failure to write out the data is seen here and makes the
        // whole write fail.
        if (!file.flush()) {
            error = "Unable to write file '" + path.string() + "'";
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
}

} // namespace

// With default options the result is validation, sorting by primitive type, triangulation, joining
// and smooth normals; UV flipping and the bone weight limit are left out.
unsigned importFlags(const ImportOptions& options) {
    // Validation first: what follows may trust the indices it checked.
    unsigned flags = aiProcess_ValidateDataStructure | aiProcess_SortByPType;
    if (options.mTriangulate) {
        flags |= aiProcess_Triangulate;
    }
    if (options.mJoinVertices) {
        flags |= aiProcess_JoinIdenticalVertices;
    }
    if (options.mGenerateNormals) {
        flags |= aiProcess_GenSmoothNormals;
    }
    if (options.mFlipTexCoords) {
        flags |= aiProcess_FlipUVs;
    }
    if (options.mMaxBoneWeights > 0) {
        flags |= aiProcess_LimitBoneWeights;
    }
    return flags;
}

int importModel(const ImportOptions& options, std::ostream& out, std::ostream& err) {
    // Owns the scene that ReadFile returns, so it must live until the conversion below is done
    // with model.
    Assimp::Importer library;
    if (options.mMaxBoneWeights > 0) {
        // Has to be set before ReadFile, which runs the post-processing steps and reads the limit
        // there.
        library.SetPropertyInteger(AI_CONFIG_PP_LBW_MAX_WEIGHTS, options.mMaxBoneWeights);
    }
    const aiScene* model = library.ReadFile(options.mModel, importFlags(options));
    if (model == nullptr) {
        err << "norvo-import: cannot read '" << options.mModel << "': " << library.GetErrorString() << "\n";
        return 2;
    }
    const std::filesystem::path output(options.mOutput);
    // A bare \"out.norvo\" has no parent path, so the current folder stands in; \"a/out.norvo\"
    // gives \"a\".
    const std::filesystem::path folder = output.has_parent_path() ? output.parent_path() : ".";
    const std::string stem = stemOf(output);
    ImportReport report;
    OutputFiles files;
    std::string error;
    try {
        TextureFiles textures(*model, std::filesystem::path(options.mModel).parent_path(), folder, stem, files,
                              report);
        const ::core::SmartPtr<scene::Node> root = convertScene(*model, options, stem, textures, report);
        if (!files.writeWith(
                output, [&](const std::filesystem::path& path, std::string& reason) { return writeStream(*root, path, reason); },
                error)) {
            err << "norvo-import: cannot write '" << options.mOutput << "': " << error << "\n";
            return 2;
        }
    } catch (const std::exception& e) {
        err << "norvo-import: cannot convert '" << options.mModel << "': " << e.what() << "\n";
        return 2;
    }
    // Reached only after textures, conversion and stream have all succeeded. The earlier returns
    // leave files without a commit.
    files.commit();
    report.print(out, options.mOutput);
    return 0;
}

int runImport(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const ParsedOptions parsed = parseImportOptions(args);
    // Help is tested before the error and counts as success, with the usage on out rather than
    // err.
    if (parsed.mOptions.mHelp) {
        out << importUsage();
        return 0;
    }
    if (!parsed.mError.empty()) {
        err << "norvo-import: " << parsed.mError << "\n" << importUsage();
        return 1;
    }
    const ImportOptions& options = parsed.mOptions;
    // The child works on its own copy of memory, so nothing importModel changes is seen here
    // except the files, the two texts and the status.
    const ChildResult result = runInChild([&options](std::ostream& childOut, std::ostream& childErr) {
        return importModel(options, childOut, childErr);
    });
    out << result.mOut;
    err << result.mErr;
    // The function returned, so its status, 0 or 2, becomes the program's and its message is
    // already on err.
    if (result.mExited) {
        return result.mStatus;
    }
    // The child left no file under the output's name; it may have left its
    // temporary one.
    std::error_code ignored;
    // The temporary name is built from the child's process id, hence mPid. Finding no such file is
    // fine, so the error is ignored.
    std::filesystem::remove(OutputFiles::temporaryFor(options.mOutput, result.mPid), ignored);
    err << "norvo-import: cannot read '" << options.mModel << "': " << result.mFailure << "\n";
    return 2;
}

} // namespace norvo::importer
