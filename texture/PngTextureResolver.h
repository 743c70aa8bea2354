#pragma once
// Textures from PNG files: claims names ending in ".png" (any case) and
// loads the first file of that name found in an ordered list of folders.
//
// Folders and the file names built from them are UTF-8 (see os/Files.h).
// A name is a path relative to every folder, with '/' or '\' between its
// parts; names that could leave the folders (absolute, "..", a drive or a
// ':' anywhere) are refused. The image becomes the texture's first surface
// as BF_RGB, or BF_RGBA when the file has transparency, with the bottom
// image row first, so that texture coordinate t = 0 is the image's bottom
// edge as OpenGL samples it. The first folder holding the name decides: an
// unreadable file there is a failure, not a reason to take another folder's
// file of that name.

#include "os/Files.h"
#include "os/Images.h"
#include "texture/TextureResolver.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace norvo::texture {

class PngTextureResolver : public TextureResolver {
public:
    static const ::core::Type sType;
    const ::core::Type& getType() const override { return sType; }

    explicit PngTextureResolver(std::vector<std::string> folders = {}, os::Images& images = os::Images::instance(),
                                os::ImageLimits limits = {}, os::Files& files = os::Files::instance());
    ~PngTextureResolver() override;

    bool canResolve(const char* name) override;
    // Leaves a texture that already has pixels as it is.
    bool resolveTexture(const char* name, Texture& texture) override;

    // Searched after the folders already given.
    void addFolder(std::string folder);
    const std::vector<std::string>& getFolders() const { return mFolders; }

    // The name as a path below a folder (its parts joined by the system's
    // separator), or nothing for a name that could leave it.
    static std::optional<std::string> relativePath(std::string_view name);
    // The image as the texture's pixels (format, extents, one surface).
    static void fillTexture(const os::Image& image, Texture& texture);

private:
    std::vector<std::string> mFolders;
    os::Images& mImages;
    os::ImageLimits mLimits;
    os::Files& mFiles;
};

} // namespace norvo::texture
