/*
 * Gathers the device's identity, feature flags and limits in one plain record, which the renderer
 * keeps as a member and hands out read-only.
 */
#pragma once
// What the graphics device can do, as the renderer found it at initialisation.

#include "renderer/PackedVersion.h"

#include <cstdint>
#include <string>

namespace norvo::renderer {

// The defaults describe a device about which nothing is known: features are off and limits are 0,
// so a field that is never filled in reads as unsupported.
struct RenderCaps {
    std::string mVendor = "Unknown";
    // Compare it with packVersion results; 0 sorts below every real version and is also what
    // parseVersion returns for null or empty text.
    PackedVersion mVersion = 0;
    std::string mDescription = "Unknown";
    bool mMultisample = false;
    bool mFramebufferMultisample = false;
    std::int32_t mMaxSamples = 0;
    bool mDepthBoundsTest = false;
    bool mOcclusionQuery = false;
    bool mHardwareDevice = true; // nothing reads it
    std::int32_t mTextureUnits = 0;
    std::int32_t mMaxTextureSize = 0;
    bool mCubeMapTextures = false;
    bool mDepthTextures = false;
    bool mRectangleTextures = false;
    bool mShadingLanguage = false;
    bool mFloatTextures = false;
    float mMaxAnisotropy = 0.0f;
    bool mCompressedTextures = false;
    bool mS3TCTextures = false;
    bool mOtherCompressedTextures = false;
    std::int32_t mMaxLights = 0;
    PackedVersion mShadingLanguageVersion = 0;
    std::int32_t mMaxVertexAttribs = 0;
    std::int32_t mMaxVertexUniformComponents = 0;
    std::int32_t mMaxVaryingFloats = 0;
    std::int32_t mMaxFragmentUniformComponents = 0;
};

} // namespace norvo::renderer
