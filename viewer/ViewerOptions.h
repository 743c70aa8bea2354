#pragma once
// norvo-view's command line:
//   norvo-view SCENE --out IMAGE.png [--size WxH] [--camera NAME] [--textures DIR]... [--verbose]
// where "--" ends the options (a scene named "-x.norvo" goes after it).

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace norvo::viewer {

struct ViewerOptions {
    std::filesystem::path mScene;
    std::filesystem::path mOutput;
    std::uint32_t mWidth = 640;
    std::uint32_t mHeight = 480;
    // Empty: the first camera of the scene, else the default camera.
    std::string mCamera;
    // Searched in order for PNG textures; none given: the scene's folder.
    std::vector<std::filesystem::path> mTextureFolders;
    // The engine's warnings on the error stream too, not only its errors.
    bool mVerbose = false;
    bool mHelp = false;
};

// The largest image side norvo-view renders.
inline constexpr std::uint32_t kMaxImageSide = 8192;

// The options of args (the arguments after the program name). Returns an
// empty text on success, else what is wrong with the command line.
std::string parseViewerOptions(const std::vector<std::string>& args, ViewerOptions& options);

// "WxH" with each side 1 to kMaxImageSide; false for anything else.
bool parseImageSize(const std::string& text, std::uint32_t& width, std::uint32_t& height);

// The text of --help.
const char* viewerUsage();

} // namespace norvo::viewer
