#pragma once
// Renderer creation parameters, copied whole into the renderer and into each
// render context, and the viewport record they carry.

#include <cstdint>

namespace norvo::renderer {

struct Viewport {
    std::int32_t mX = 0;
    std::int32_t mY = 0; // from the top of the target
    std::uint32_t mWidth = 800;
    std::uint32_t mHeight = 600;
    float mAspect = 4.0f / 3.0f;
    bool mRotated = false; // output turned by 90 degrees

    friend bool operator==(const Viewport&, const Viewport&) = default;
};

struct RendererSettings {
    bool mFullscreen = false;
    float mGamma = 1.0f;
    bool mVSync = false;
    Viewport mViewport;
    std::uint8_t mRedBits = 8;
    std::uint8_t mGreenBits = 8;
    std::uint8_t mBlueBits = 8;
    std::uint8_t mAlphaBits = 8;
    std::uint8_t mDepthBits = 24;
    std::uint8_t mStencilBits = 8;
    std::uint32_t mSamples = 0; // 0: no multisampling
    // Bytes of texture memory for the whole process (see TextureBudget);
    // 0: NORVO_TEXTURE_BUDGET_MB, else 512 MiB.
    std::uint64_t mTextureBudget = 0;

    friend bool operator==(const RendererSettings&, const RendererSettings&) = default;
};

} // namespace norvo::renderer
