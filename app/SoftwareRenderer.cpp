#include "app/SoftwareRenderer.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace norvo::app {

namespace {

// Lower case; matched anywhere in the renderer text.
constexpr std::string_view kSoftwareRenderers[] = {
    "llvmpipe",            // Mesa, LLVM-compiled rasteriser
    "softpipe",            // Mesa reference rasteriser
    "software rasterizer", // Mesa swrast (classic and DRI)
    "swr (",               // OpenSWR: "SWR (LLVM ..., 256 bits)"
    "gdi generic",         // Windows' built-in OpenGL 1.1
    "basic render driver", // Microsoft Basic Render Driver
    "swiftshader",
};

std::string lower(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

} // namespace

bool isSoftwareRenderer(std::string_view renderer) {
    const std::string text = lower(renderer);
    for (std::string_view name : kSoftwareRenderers) {
        if (text.find(name) != std::string::npos) {
            return true;
        }
    }
    return false;
}

} // namespace norvo::app
