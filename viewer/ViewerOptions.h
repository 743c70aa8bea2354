#pragma once
// norvo-view's command line:
//   norvo-view SCENE --out IMAGE.png [--size WxH] [--camera NAME] [--fit] [--textures DIR]... [--verbose]
//   norvo-view SCENE --window [--out IMAGE.png] [--frames N] [--size WxH] ...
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
    // A camera placed to show the whole scene instead of the file's.
    bool mFit = false;
    // A window the user turns the scene around in, drawn until closed.
    bool mWindow = false;
    // With --window: close after this many frames (0: when the user does).
    // --out then gets the last frame shown.
    std::uint32_t mFrames = 0;
    bool mHelp = false;
};

// The largest image side norvo-view renders.
inline constexpr std::uint32_t kMaxImageSide = 8192;
// The most frames --frames takes.
inline constexpr std::uint32_t kMaxFrames = 1000000;

// The options of args (the arguments after the program name). Returns an
// empty text on success, else what is wrong with the command line.
std::string parseViewerOptions(const std::vector<std::string>& args, ViewerOptions& options);

// "WxH" with each side 1 to kMaxImageSide; false for anything else.
bool parseImageSize(const std::string& text, std::uint32_t& width, std::uint32_t& height);

// The text of --help.
const char* viewerUsage();

} // namespace norvo::viewer
