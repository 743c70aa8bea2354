/*
 * Turns a texture name into pixels: resolveTexture reduces the name to a relative path, tries it
 * in each folder in order, decodes the first regular file it meets and hands the image to
 * fillTexture, which copies it into a new surface of the texture. A failed read is logged and
 * returns false, while an inconsistent image makes fillTexture throw a TextureException that
 * resolveTexture lets through. The image and file services are held by reference, so they must
 * outlive the resolver.
 */
#include "texture/PngTextureResolver.h"

#include "core/Logger.h"
#include "renderer/TextureBudget.h"
#include "texture/BitMap.h"
#include "texture/Texture.h"
#include "texture/TextureException.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

namespace norvo::texture {

NORVO_DEFINE_TYPE(PngTextureResolver, "PngTextureResolver", &TextureResolver::sType)

namespace {

bool endsWithPng(std::string_view name) {
    constexpr std::string_view kSuffix = ".png";
    if (name.size() < kSuffix.size()) {
        return false;
    }
    const std::string_view tail = name.substr(name.size() - kSuffix.size());
    for (std::size_t i = 0; i < kSuffix.size(); ++i) {
        const char c = tail[i];
        // Folds ASCII letters only, so the result does not depend on the locale.
        const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        if (lower != kSuffix[i]) {
            return false;
        }
    }
    return true;
}

} // namespace

PngTextureResolver::PngTextureResolver(std::vector<std::string> folders, os::Images& images,
                                       os::ImageLimits limits, os::Files& files)
    : mFolders(std::move(folders)), mImages(images), mLimits(limits), mFiles(files) {}

PngTextureResolver::~PngTextureResolver() = default;

void PngTextureResolver::addFolder(std::string folder) {
    mFolders.push_back(std::move(folder));
}

bool PngTextureResolver::canResolve(const char* name) {
    return name != nullptr && endsWithPng(name);
}

std::optional<std::string> PngTextureResolver::relativePath(std::string_view name) {
    // Names come from scene files: a drive ("C:x.png"), a stream
    // ("x.png:y") or a root must not pick a file outside the folders.
    if (name.empty() || name.front() == '/' || name.front() == '\\' || name.find(':') != std::string_view::npos) {
        return std::nullopt;
    }
    std::string relative;
    std::size_t start = 0;
    // The bound includes name.size() because a trailing separator leaves start there, where substr
    // yields an empty part. For "maps//./wall.png" the parts are "maps", "", "." and "wall.png",
    // and the result joins the first and the last.
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("/\\", start);
        if (end == std::string_view::npos) {
            end = name.size();
        }
        const std::string_view part = name.substr(start, end - start);
        // Whole parts are compared, so "a..b.png" passes, while "a/../b.png" is refused even
        // though it would stay inside the folder.
        if (part == "..") {
            return std::nullopt;
        }
        if (!part.empty() && part != ".") {
            relative = relative.empty() ? std::string(part) : os::Files::join(relative, part);
        }
        start = end + 1;
    }
    // Names made only of "." parts and separators, such as "./", name no file.
    if (relative.empty()) {
        return std::nullopt;
    }
    return relative;
}

void PngTextureResolver::fillTexture(const os::Image& image, Texture& texture) {
    const std::int32_t format = image.mChannels == 4 ? BF_RGBA : BF_RGB;
    // The row copies below rely on this size check to stay inside mPixels. Other channel counts
    // were given BF_RGB above, but are refused here before the format is used.
    if ((image.mChannels != 3 && image.mChannels != 4) || image.mWidth <= 0 || image.mHeight <= 0 ||
        image.mPixels.size() != image.rowSize() * static_cast<std::size_t>(image.mHeight)) {
        throw TextureException("Image for texture '%s' has no consistent %dx%d pixels of %d channels",
                               texture.getName().c_str(), image.mWidth, image.mHeight, image.mChannels);
    }
    texture.setMode(Texture::kMode2D);
    texture.setFormat(format);
    texture.setExtents(image.mWidth, image.mHeight, 0);
    BitMap* bitmap = texture.createDefaultSurface()->getFirstBitMap();
    std::uint8_t* pixels = bitmap != nullptr ? bitmap->getData() : nullptr;
    // The sizes must match exactly, since the loop writes as many bytes as the image holds.
    if (pixels == nullptr || bitmap->getDataSize() != image.mPixels.size()) {
        throw TextureException("Texture '%s' has no room for %dx%d %s pixels", texture.getName().c_str(),
                               image.mWidth, image.mHeight, formatName(format));
    }
    // Bottom row first: OpenGL's first texel row is at t = 0.
    const std::size_t rowSize = image.rowSize();
    // With three rows, texture row 0 takes image row 2, row 1 takes row 1 and row 2 takes row 0.
    for (std::int32_t y = 0; y < image.mHeight; ++y) {
        const std::size_t from = rowSize * static_cast<std::size_t>(image.mHeight - 1 - y);
        std::memcpy(pixels + rowSize * static_cast<std::size_t>(y), image.mPixels.data() + from, rowSize);
    }
    texture.computeMemorySize();
}

bool PngTextureResolver::resolveTexture(const char* name, Texture& texture) {
    logging::Logger& log = logging::engineLog();
    if (name == nullptr) {
        return false;
    }
    // Existing pixels count as success, so a repeated call neither reads the file again nor adds a
    // surface.
    if (texture.getFirstBitMap() != nullptr) {
        return true;
    }
    if (texture.getFirstSurface() != nullptr) {
        // Another surface would come second and never be drawn.
        log.warning("Texture '%s' already has a surface without pixels; not loading its file", name);
        return false;
    }
    const std::optional<std::string> relative = relativePath(name);
    if (!relative) {
        log.warning("Texture name '%s' is not a path inside the texture folders", name);
        return false;
    }
    for (const std::string& folder : mFolders) {
        const std::string path = os::Files::join(folder, *relative);
        if (!mFiles.isRegularFile(path)) {
            continue;
        }
        os::Image image;
        std::string error;
        // Bounded by the process's texture budget too, before anything is
        // decoded. The pixels and their upload live at the same time: 4
        // bytes a pixel (as the limits count them) and 16/3 for the storage
        // with its mip-maps, so the limits get 3/7 of what is left.
        os::ImageLimits limits = mLimits;
        const std::uint64_t left = renderer::TextureBudget::instance().remaining(BitMap::liveBytes());
        // With 7 MiB left the decoded image may take 3 MiB, and its upload with mip-maps 4/3 of
        // that, 4 MiB, which together use all 7. Dividing before multiplying keeps a large
        // remainder from overflowing.
        limits.mMaxBytes = std::min(limits.mMaxBytes, left / 7 * 3);
        if (!mImages.readPng(path, image, error, limits)) {
            log.warning("%s", error.c_str());
            // Only when the budget's bound, not the resolver's own, refused it.
            const std::string budgetReason = " exceeds the limit of " + std::to_string(limits.mMaxBytes) + " bytes";
            // The cause is recognised by the ending of the error text, so this depends on the
            // wording readPng uses; if that changes, the second warning silently disappears. When
            // the resolver's own limit is the smaller or equal one, the first condition already
            // skips it.
            if (limits.mMaxBytes < mLimits.mMaxBytes && error.size() >= budgetReason.size() &&
                error.compare(error.size() - budgetReason.size(), budgetReason.size(), budgetReason) == 0) {
                log.warning("Texture '%s' is not loaded: %llu KiB are left of the texture budget of %llu MiB", name,
                            static_cast<unsigned long long>(left >> 10),
                            static_cast<unsigned long long>(renderer::TextureBudget::instance().limit() >> 20));
            }
            // Returning here, not continuing, keeps a file of the same name in a later folder from
            // standing in for the unreadable one.
            return false;
        }
        fillTexture(image, texture);
        log.info("Texture '%s' loaded from '%s' (%dx%d %s)", name, path.c_str(), image.mWidth,
                 image.mHeight, formatName(texture.getFormat()));
        return true;
    }
    // Reached only when no folder has a regular file at that path, or when there are no folders.
    log.info("No file for texture '%s' in %zu texture folder(s)", name, mFolders.size());
    return false;
}

} // namespace norvo::texture
