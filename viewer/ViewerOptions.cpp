/*
 * Turns the argument list into a ViewerOptions and supplies the help text. parseViewerOptions
 * walks the arguments once, left to right, and hands numbers to small strict parsers that accept a
 * text only if the whole of it is a number in range. Problems come back as a text for the user,
 * and an empty text means success. Checks that involve several options wait until the walk is
 * over, so options and scene may come in any order.
 */
#include "viewer/ViewerOptions.h"

#include <charconv>

namespace norvo::viewer {

namespace {

// Reads one image side. from_chars skips no blanks and stops at the first character that is no
// digit, so the test on end turns away "640px", and a number too large for 32 bits comes back as
// an error. side may already hold a rejected value such as 9000 when this returns false, so
// callers use it only after true.
bool parseSide(std::string_view text, std::uint32_t& side) {
    if (text.empty() || text.front() == '+' || text.front() == '-') {
        return false;
    }
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), side);
    return error == std::errc{} && end == text.data() + text.size() && side >= 1 && side <= kMaxImageSide;
}

// Arguments are UTF-8; a path made from a plain string would read it in the
// ANSI code page on Windows.
std::filesystem::path pathOf(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// Same strict reading as parseSide, with kMaxFrames as the upper bound. Zero is refused, which
// leaves 0 in mFrames free to mean that no limit was given.
bool parseCount(std::string_view text, std::uint32_t& count) {
    if (text.empty() || text.front() == '+' || text.front() == '-') {
        return false;
    }
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
    return error == std::errc{} && end == text.data() + text.size() && count >= 1 && count <= kMaxFrames;
}

} // namespace

// Splits at the first x of either case: "800X600" gives 800 and 600, while "640x480x2" fails
// because "480x2" is not a whole number. A missing side, as in "x480", fails as empty text.
bool parseImageSize(const std::string& text, std::uint32_t& width, std::uint32_t& height) {
    const std::size_t x = text.find_first_of("xX");
    if (x == std::string::npos) {
        return false;
    }
    // Parsed into locals first, so width and height keep their old values unless both sides are
    // good.
    std::uint32_t w = 0;
    std::uint32_t h = 0;
    if (!parseSide(std::string_view(text).substr(0, x), w) || !parseSide(std::string_view(text).substr(x + 1), h)) {
        return false;
    }
    width = w;
    height = h;
    return true;
}

// options is reset first, so nothing survives from an earlier call. After an error it holds
// whatever was read up to that point and should not be used. A repeated option overwrites the
// earlier value, except --textures, which adds a folder each time.
std::string parseViewerOptions(const std::vector<std::string>& args, ViewerOptions& options) {
    options = ViewerOptions{};
    bool haveScene = false;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // After "--" every argument is a file name, even "-x.norvo".
        if (optionsEnded || arg == "--") {
            // Only the first "--" is swallowed as the marker; a second one is taken as a file
            // name.
            if (!optionsEnded) {
                optionsEnded = true;
                continue;
            }
            // A scene named before the "--" counts too, so "a.norvo -- b.norvo" is refused.
            if (haveScene) {
                return "only one scene file, got '" + options.mScene.string() + "' and '" + arg + "'";
            }
            options.mScene = arg;
            haveScene = true;
            continue;
        }
        // Takes the next argument as the option's value and moves i past it, so the loop doesn't
        // see it again. The value isn't checked for a leading dash: "--camera --fit" asks for a
        // camera named "--fit". False means the command line ended here, and into is left as it
        // was.
        const auto value = [&](std::string& into) {
            if (i + 1 >= args.size()) {
                return false;
            }
            into = args[++i];
            return true;
        };
        std::string text;
        if (arg == "--help" || arg == "-h") {
            // Help ends the walk with success, before the checks below, so mScene may be empty
            // here. Callers must look at mHelp before using the rest. A mistake earlier on the
            // line is still reported instead.
            options.mHelp = true;
            return {};
        } else if (arg == "--out" || arg == "-o") {
            if (!value(text) || text.empty()) {
                return "--out needs the PNG file to write";
            }
            options.mOutput = pathOf(text);
        } else if (arg == "--size") {
            if (!value(text) || !parseImageSize(text, options.mWidth, options.mHeight)) {
                // text is empty when the value was missing, and then there is nothing to quote
                // back to the user.
                return "--size needs WIDTHxHEIGHT, each from 1 to " + std::to_string(kMaxImageSide) +
                       (text.empty() ? std::string() : " (got '" + text + "')");
            }
        } else if (arg == "--camera") {
            if (!value(text) || text.empty()) {
                return "--camera needs a camera name";
            }
            options.mCamera = text;
        } else if (arg == "--textures") {
            if (!value(text) || text.empty()) {
                return "--textures needs a folder";
            }
            options.mTextureFolders.push_back(pathOf(text));
        } else if (arg == "--fit") {
            options.mFit = true;
        } else if (arg == "--window") {
            options.mWindow = true;
        } else if (arg == "--frames") {
            if (!value(text) || !parseCount(text, options.mFrames)) {
                return "--frames needs a number of frames from 1 to " + std::to_string(kMaxFrames) +
                       (text.empty() ? std::string() : " (got '" + text + "')");
            }
        } else if (arg == "--verbose" || arg == "-v") {
            options.mVerbose = true;
        } else if (arg.size() > 1 && arg.front() == '-') {
            // Reached only by arguments that matched no option above. A lone "-" is too short for
            // this test and goes on to be taken as the scene name.
            return "unknown option '" + arg + "'";
        } else if (haveScene) {
            return "only one scene file, got '" + options.mScene.string() + "' and '" + arg + "'";
        } else {
            options.mScene = pathOf(arg);
            haveScene = true;
        }
    }
    if (!haveScene) {
        return "no scene file given";
    }
    // mFrames can be non-zero only if --frames was given. This has to wait for the end of the
    // walk, since --window may follow --frames.
    if (options.mFrames != 0 && !options.mWindow) {
        return "--frames counts the frames of a --window";
    }
    if (options.mOutput.empty() && !options.mWindow) {
        return "no --out IMAGE.png given";
    }
    return {};
}

// The text is a string literal, so the pointer stays valid and must not be freed. Its numbers are
// written by hand: the default size has to follow mWidth and mHeight in ViewerOptions, and the
// exit statuses the constants in Viewer.h.
const char* viewerUsage() {
    return "usage: norvo-view SCENE --out IMAGE.png [--size WxH] [--camera NAME] [--fit] [--textures DIR]...\n"
           "                  [--verbose] [--] [SCENE]\n"
           "       norvo-view SCENE --window [--out IMAGE.png] [--frames N] [--size WxH] [--camera NAME]\n"
           "                  [--fit] [--textures DIR]... [--verbose] [--] [SCENE]\n"
           "\n"
           "Reads an object-stream file, updates its frames, draws every mesh with the named\n"
           "camera (else the first camera in the file, else \"<default.camera>\") into an\n"
           "off-screen frame buffer and writes it as a PNG image. The camera's picture is\n"
           "widened or narrowed to the image's proportions.\n"
           "\n"
           "  --out IMAGE.png   the image to write (replaced); with --window, the last frame shown\n"
           "  --size WxH        image size in pixels (default 640x480)\n"
           "  --camera NAME     the camera to view from\n"
           "  --textures DIR    a folder to look up .png textures in; repeat for more, searched\n"
           "                    in order (default: the scene file's folder)\n"
           "  --fit             view from a camera placed to show the whole scene (the window\n"
           "                    starts so when the file has no camera)\n"
           "  --window          draw in a window until it is closed: drag to turn the scene, wheel,\n"
           "                    + and - (or Page Up/Down) to zoom, arrows to turn, F to frame the\n"
           "                    whole scene, R to reset, W wireframe, L lights, Escape to quit\n"
           "  --frames N        with --window: close after N frames\n"
           "  --verbose         also show the engine's warnings (missing textures and the like)\n"
           "  --                the end of the options: what follows is the scene file\n"
           "\n"
           "Exit status: 0 drawn and written, 1 bad command line or no such camera,\n"
           "2 the scene file cannot be read, 3 no OpenGL renderer or the image cannot be written,\n"
           "4 the scene has nothing to draw (no meshes, or none could be drawn; no image written).\n";
}

} // namespace norvo::viewer
