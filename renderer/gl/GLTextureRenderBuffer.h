#pragma once
// A render buffer that renders into a texture: a frame buffer attaches the
// texture's OpenGL texture object (level 0) instead of a render-buffer
// object. Width, height and format are the texture's.

#include "core/SmartPtr.h"
#include "renderer/RenderBuffer.h"
#include "renderer/gl/GLDispatch.h"

namespace norvo::texture {
class Texture;
}

namespace norvo::renderer::gl {

class GLRenderer;

class GLTextureRenderBuffer : public RenderBuffer {
public:
    static const ::core::Type sType;
    const ::core::Type& getType() const override { return sType; }

    // Throws core::IllegalArgumentException for a null texture.
    explicit GLTextureRenderBuffer(texture::Texture* texture);
    ~GLTextureRenderBuffer() override;

    texture::Texture* getTexture() const { return mTexture.get(); }
    // The texture's kind (Texture::kMode1D ...).
    std::int32_t getTextureMode() const;
    // The texture object of the texture on this renderer, uploading the
    // texture first when it has none there. Throws RenderException when the
    // texture cannot be put on the card.
    GLuint textureObject(GLRenderer& renderer) const;

private:
    ::core::SmartPtr<texture::Texture> mTexture;
};

} // namespace norvo::renderer::gl
