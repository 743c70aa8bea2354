/*
 * Names the ids under which supported features are recorded, so that callers can pass a constant
 * to GLExtensions::isSupported instead of a number.
 */
#pragma once
// Identifiers of the optional OpenGL features in the extension table.

#include <cstdint>

namespace norvo::renderer::gl {

// The table in GLExtensions::features() repeats these values as literals, so a changed value has
// to change there too, or isSupported answers for another feature.
enum GLFeature : std::int32_t {
    kFeatureSwapControl = 1,
    kFeatureDrawBuffers = 2,
    kFeatureVertexBufferObject = 3,
    kFeatureVertexProgram = 4,
    kFeatureMultitexture = 5,
    kFeatureTextureCompression = 6,
    kFeatureShadingLanguage100 = 7,
    kFeatureShaderObjects = 8,
    kFeatureTextureFilterAnisotropic = 9,
    kFeatureFramebufferObject = 10,
    kFeatureVertexBlend = 11,
    kFeatureTextureRectangle = 12,
    kFeatureTextureFloat = 13,
    kFeatureDepthTexture = 14,
    kFeatureTextureCubeMap = 15,
    kFeatureTextureCompressionS3TC = 16,
    kFeatureMultisample = 17,
    kFeatureFramebufferMultisample = 18,
    kFeatureDepthBoundsTest = 19,
    kFeaturePixelFormat = 20,
    kFeatureTexture3D = 21,
    kFeatureFramebufferBlit = 22,
    kFeatureShadow = 23,
    kFeatureOcclusionQuery = 24,
};

} // namespace norvo::renderer::gl
