#pragma once
// What a person asks about the OpenGL renderer beyond the report's fields:
// the driver's own texts, and why the report carries fallbacks when it does.

#include <cstdint>
#include <string>

namespace norvo::app {

struct RendererDetails {
    // False when the renderer could not be initialised: the texts are then
    // empty and mFallbackReason says why.
    bool mInitialized = false;
    std::string mVendor;   // GL_VENDOR
    std::string mRenderer; // GL_RENDERER
    std::string mVersion;  // GL_VERSION
    // Names in GL_EXTENSIONS (the window system's own list, WGL or GLX, not counted).
    std::uint32_t mExtensionCount = 0;
    // The description of the exception that stopped initialisation.
    std::string mFallbackReason;
};

} // namespace norvo::app
