/*
 * Resizes the context's own copy of the settings; the aspect is divided in double before
 * narrowing, and this base version always reports success.
 */
#include "renderer/RenderContext.h"

namespace norvo::renderer {

bool RenderContext::setSize(std::uint32_t width, std::uint32_t height) {
    mSettings.mViewport.mWidth = width;
    mSettings.mViewport.mHeight = height;
    mSettings.mViewport.mAspect = static_cast<float>(static_cast<double>(width) / static_cast<double>(height));
    return true;
}

} // namespace norvo::renderer
