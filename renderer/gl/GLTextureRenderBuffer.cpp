/*
 * Lets a texture serve as a render target by taking its size and format at construction and
 * finding its OpenGL object on demand. textureObject looks the object up on each call instead of
 * storing it, so it follows a texture whose data was replaced, and it uploads the texture when
 * this renderer has no data of the texture's own.
 */
#include "renderer/gl/GLTextureRenderBuffer.h"

#include "core/Exception.h"
#include "renderer/RenderException.h"
#include "renderer/gl/GLRenderer.h"
#include "renderer/gl/GLTextureData.h"
#include "texture/Texture.h"

#include <algorithm>

namespace norvo::renderer::gl {

NORVO_DEFINE_TYPE(GLTextureRenderBuffer, "TextureRenderBuffer", &RenderBuffer::sType)

namespace {

texture::Texture& checked(texture::Texture* texture) {
    if (texture == nullptr) {
        throw ::core::IllegalArgumentException("A TextureRenderBuffer needs a texture");
    }
    return *texture;
}

// A negative size becomes 0; a plain cast would turn -1 into 4294967295.
std::uint32_t extent(std::int32_t value) {
    return static_cast<std::uint32_t>(std::max(value, 0));
}

} // namespace

GLTextureRenderBuffer::GLTextureRenderBuffer(texture::Texture* texture)
    : RenderBuffer(checked(texture).getFormat(), extent(texture->getWidth()), extent(texture->getHeight())),
      mTexture(texture) {}

GLTextureRenderBuffer::~GLTextureRenderBuffer() = default;

std::int32_t GLTextureRenderBuffer::getTextureMode() const {
    return mTexture->getMode();
}

GLuint GLTextureRenderBuffer::textureObject(GLRenderer& renderer) const {
    texture::Texture& texture = *mTexture;
    const auto ownData = [&]() -> const GLTextureData* {
        const TextureData* data = texture.getCurrentTextureData();
        if (data == nullptr || !data->getType().isA(GLTextureData::sType)) {
            return nullptr;
        }
        const auto* glData = static_cast<const GLTextureData*>(data);
        // A texture that could not be resolved borrows the error texture's
        // data: rendering into that would paint over every missing texture.
        return glData->getTexture() == &texture && glData->isOf(&renderer) ? glData : nullptr;
    };
    const GLTextureData* data = ownData();
    if (data == nullptr) {
        renderer.uploadTexture(texture);
        // Looked up and tested afresh, because the upload may have left the texture with borrowed
        // data.
        data = ownData();
    }
    // Object name 0 is OpenGL's default texture, not an object made for this texture, so it counts
    // as a failure.
    if (data == nullptr || data->getTextureObject() == 0) {
        throw RenderException("Unable to put the texture of a TextureRenderBuffer on the card");
    }
    return data->getTextureObject();
}

} // namespace norvo::renderer::gl
