// Reading back what was drawn, so that applications need no OpenGL of
// their own for it.

#include "renderer/gl/GLRenderer.h"

#include <algorithm>

namespace norvo::renderer::gl {

PixelImage GLRenderer::readPixels() {
    PixelImage image;
    image.mWidth = mViewport.mWidth;
    image.mHeight = mViewport.mHeight;
    const std::size_t rowBytes = image.rowBytes();
    std::vector<std::uint8_t> bottomFirst(rowBytes * image.mHeight);
    if (bottomFirst.empty()) {
        return image;
    }
    // Rows tightly packed whatever alignment the application left set.
    GLint alignment = 4;
    mGL.GetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    mGL.PixelStorei(GL_PACK_ALIGNMENT, 1);
    mGL.ReadPixels(mViewport.mX, mViewport.mY, static_cast<GLsizei>(image.mWidth),
                   static_cast<GLsizei>(image.mHeight), GL_RGBA, GL_UNSIGNED_BYTE, bottomFirst.data());
    mGL.PixelStorei(GL_PACK_ALIGNMENT, alignment);
    // OpenGL gives the bottom row first.
    image.mPixels.resize(bottomFirst.size());
    for (std::uint32_t row = 0; row < image.mHeight; ++row) {
        std::copy_n(bottomFirst.data() + (image.mHeight - 1 - row) * rowBytes, rowBytes,
                    image.mPixels.data() + row * rowBytes);
    }
    return image;
}

} // namespace norvo::renderer::gl
