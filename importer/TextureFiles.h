#pragma once
// The textures a model's materials name, written as PNG files beside the
// output: embedded ones extracted, other formats decoded and converted.

#include "core/SmartPtr.h"
#include "importer/ImportReport.h"
#include "importer/OutputFiles.h"
#include "texture/Texture.h"

#include <filesystem>
#include <map>
#include <set>
#include <string>

struct aiScene;

namespace norvo::importer {

class TextureFiles {
public:
    TextureFiles(const aiScene& scene, std::filesystem::path modelFolder, std::filesystem::path outputFolder,
                 std::string stem, OutputFiles& files, ImportReport& report);

    // The texture for a path as a material gives it, the same object for
    // the same path; null when its image cannot be read or written (the
    // reason goes to the report's dropped kinds).
    ::core::SmartPtr<texture::Texture> textureFor(const std::string& materialPath);

    // A file name the PNG resolver accepts: no separators, no ':', no "..".
    static std::string safeName(const std::string& text);

private:
    ::core::SmartPtr<texture::Texture> convert(const std::string& materialPath);
    std::string uniqueName(const std::string& base);

    const aiScene& mScene;
    std::filesystem::path mModelFolder;
    std::filesystem::path mOutputFolder;
    std::string mStem;
    OutputFiles& mFiles;
    ImportReport& mReport;
    std::map<std::string, ::core::SmartPtr<texture::Texture>> mByPath;
    std::set<std::string> mNames;
};

} // namespace norvo::importer
