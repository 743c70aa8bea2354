/*
 * Turns the texture paths of a model's materials into PNG files and engine textures that refer to
 * them by name. textureFor answers from a cache and hands new paths to convert, which takes the
 * image from the scene's embedded textures or from disk, brings it to 8-bit RGB or RGBA, picks an
 * unused file name, writes the PNG and fills in a texture. A failure on the way adds a dropped
 * kind to the report and yields null. The scene, output files and report are held by reference and
 * must outlive the object.
 */
#include "importer/TextureFiles.h"

#include "os/Images.h"
#include "texture/PixelFormat.h"

#include <assimp/scene.h>
#include <stb_image.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <vector>

namespace norvo::importer {

namespace {

// Larger files are not textures this engine can draw.
constexpr std::uintmax_t kMaxTextureFileBytes = 256u << 20;

// Pixel buffers come from the decoder's own allocator, so unique_ptr must release them through
// stbi_image_free, not delete.
struct StbPixels {
    void operator()(unsigned char* pixels) const { stbi_image_free(pixels); }
};

// Rows are packed without padding: once filled, mPixels holds mWidth * mHeight * mChannels bytes,
// with mChannels 3 or 4.
struct Decoded {
    std::vector<std::uint8_t> mPixels;
    int mWidth = 0;
    int mHeight = 0;
    int mChannels = 0;
};

// Any format the decoder knows (PNG, JPEG, BMP, TGA, PSD, GIF, HDR, PNM) as
// RGB, or RGBA where the image has alpha.
bool decode(const std::uint8_t* bytes, std::size_t size, Decoded& out, std::string& reason) {
    // The decoder takes the length as an int; a larger size would not survive the casts below.
    if (size > static_cast<std::size_t>(INT32_MAX)) {
        reason = "file too large";
        return false;
    }
    int width = 0, height = 0, channels = 0;
    if (!stbi_info_from_memory(bytes, static_cast<int>(size), &width, &height, &channels)) {
        reason = stbi_failure_reason() != nullptr ? stbi_failure_reason() : "unknown image format";
        return false;
    }
    // Grey with alpha (2) and RGBA (4) become 4 channels, grey (1) and RGB (3) become 3. The load
    // below overwrites channels with the file's own count, so wanted is what describes the pixels.
    const int wanted = (channels == 2 || channels == 4) ? 4 : 3;
    std::unique_ptr<unsigned char, StbPixels> pixels(
        stbi_load_from_memory(bytes, static_cast<int>(size), &width, &height, &channels, wanted));
    if (!pixels) {
        reason = stbi_failure_reason() != nullptr ? stbi_failure_reason() : "cannot decode";
        return false;
    }
    out.mWidth = width;
    out.mHeight = height;
    out.mChannels = wanted;
    const std::size_t length = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                               static_cast<std::size_t>(wanted);
    out.mPixels.assign(pixels.get(), pixels.get() + length);
    return true;
}

bool readFile(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    // The error_code overloads report a missing path instead of throwing. The size is checked
    // before a buffer of that size is allocated.
    if (error || size > kMaxTextureFileBytes || !std::filesystem::is_regular_file(path, error)) {
        return false;
    }
    std::ifstream file(path, std::ios::binary);
    bytes.resize(static_cast<std::size_t>(size));
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
    // A file that cannot be opened or ends early leaves the stream failed, so a partial read gives
    // false.
    return static_cast<bool>(file);
}

std::string withoutExtension(const std::string& name) {
    // Only the last extension goes: "wood.v2.png" gives "wood.v2", while ".png" stays whole so
    // that the result is not empty.
    const std::size_t dot = name.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

std::string baseName(std::string path) {
    // Model files may carry Windows paths on any platform: "C:\art\wood.png" gives "wood.png".
    std::replace(path.begin(), path.end(), '\\', '/');
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

TextureFiles::TextureFiles(const aiScene& scene, std::filesystem::path modelFolder,
                           std::filesystem::path outputFolder, std::string stem, OutputFiles& files,
                           ImportReport& report)
    : mScene(scene), mModelFolder(std::move(modelFolder)), mOutputFolder(std::move(outputFolder)),
      mStem(std::move(stem)), mFiles(files), mReport(report) {}

std::string TextureFiles::safeName(const std::string& text) {
    std::string name;
    for (const char c : text) {
        // Bytes are tested one by one, so a two-byte UTF-8 letter becomes "__"; a dot becomes '_'
        // as well.
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '_' || c == '-';
        name += plain ? c : '_';
    }
    return name.empty() ? "texture" : name;
}

std::string TextureFiles::uniqueName(const std::string& base) {
    std::string name = mStem + "." + safeName(base) + ".png";
    // Different bases can meet after safeName: with the stem "car", "wood 1" and "wood_1" give
    // "car.wood_1.png" and then "car.wood_1-2.png".
    for (int n = 2; mNames.count(name) != 0; ++n) {
        name = mStem + "." + safeName(base) + "-" + std::to_string(n) + ".png";
    }
    mNames.insert(name);
    return name;
}

::core::SmartPtr<texture::Texture> TextureFiles::textureFor(const std::string& materialPath) {
    const auto found = mByPath.find(materialPath);
    if (found != mByPath.end()) {
        return found->second;
    }
    ::core::SmartPtr<texture::Texture> texture = convert(materialPath);
    // A null is stored too, so a path that failed is neither tried nor reported again.
    mByPath[materialPath] = texture;
    if (texture) {
        ++mReport.mTextures;
    }
    return texture;
}

::core::SmartPtr<texture::Texture> TextureFiles::convert(const std::string& materialPath) {
    Decoded image;
    std::string reason;
    std::string base;
    if (const aiTexture* embedded = mScene.GetEmbeddedTexture(materialPath.c_str())) {
        // An embedded texture without a file name is named after its reference: "*0" gives
        // "embedded0".
        base = embedded->mFilename.length > 0 ? withoutExtension(baseName(embedded->mFilename.C_Str()))
                                              : "embedded" + materialPath.substr(materialPath.empty() ? 0 : 1);
        if (embedded->pcData == nullptr) {
            mReport.drop("textures that are empty");
            return {};
        }
        if (embedded->mHeight == 0) {
            // Compressed: mWidth is the byte count of a file in memory.
            if (!decode(reinterpret_cast<const std::uint8_t*>(embedded->pcData), embedded->mWidth, image, reason)) {
                mReport.drop("textures that cannot be decoded");
                return {};
            }
        } else {
            image.mWidth = static_cast<int>(embedded->mWidth);
            image.mHeight = static_cast<int>(embedded->mHeight);
            image.mChannels = 4;
            const std::size_t texels = static_cast<std::size_t>(embedded->mWidth) * embedded->mHeight;
            image.mPixels.reserve(texels * 4);
            for (std::size_t i = 0; i < texels; ++i) {
                // The members are copied by name because aiTexel lies in memory as b, g, r, a.
                const aiTexel& t = embedded->pcData[i];
                image.mPixels.insert(image.mPixels.end(), {t.r, t.g, t.b, t.a});
            }
        }
    } else {
        std::string relative = materialPath;
        std::replace(relative.begin(), relative.end(), '\\', '/');
        // "textures/wood.png" is looked for under the model's folder with that path first, then as
        // plain "wood.png" beside the model.
        std::vector<std::filesystem::path> candidates{mModelFolder / relative,
                                                      mModelFolder / baseName(materialPath)};
        if (std::filesystem::path(relative).is_absolute()) {
            candidates.insert(candidates.begin(), relative);
        }
        std::vector<std::uint8_t> bytes;
        bool read = false;
        for (const std::filesystem::path& candidate : candidates) {
            if (readFile(candidate, bytes)) {
                read = true;
                break;
            }
        }
        if (!read) {
            mReport.drop("textures whose file is missing");
            return {};
        }
        // The first readable file decides: if it does not decode, later candidates are not tried.
        if (!decode(bytes.data(), bytes.size(), image, reason)) {
            mReport.drop("textures that cannot be decoded");
            return {};
        }
        base = withoutExtension(baseName(materialPath));
    }

    // The name is taken only now, so an image that failed to decode uses none up.
    const std::string name = uniqueName(base);
    std::vector<std::uint8_t> png;
    const os::ImageRows rows{image.mPixels.data(), image.mWidth, image.mHeight,
                             static_cast<std::int64_t>(image.mWidth) * image.mChannels, image.mChannels};
    if (!os::Images::instance().encodePng(rows, png, reason) || !mFiles.writeBytes(mOutputFolder / name, png, reason)) {
        mReport.drop("textures that cannot be written");
        return {};
    }
    // Only the name and sampling are stored; the pixels come from the PNG
    // file through the texture pool's resolvers when the scene is read.
    ::core::SmartPtr<texture::Texture> texture(new texture::Texture(name));
    texture->setMode(texture::Texture::kMode2D);
    texture->setFormat(image.mChannels == 4 ? texture::BF_RGBA : texture::BF_RGB);
    texture->setExtents(image.mWidth, image.mHeight);
    texture->setFiltering(texture::Texture::kFilteringLinear);
    texture->setMipMap(true);
    return texture;
}

} // namespace norvo::importer
