#include "renderer/gl/GLRenderer.h"

#include "core/SmartPtr.h"
#include "renderer/gl/GLTextureData.h"
#include "texture/Texture.h"

namespace norvo::renderer::gl {

void GLRenderer::createTextureData(texture::Texture& texture) {
    // Held while the texture swaps its reference; a throw leaves the
    // texture's previous data in place.
    const ::core::SmartPtr<GLTextureData> data(new GLTextureData(texture, *this));
    texture.setTextureData(data.get());
}

} // namespace norvo::renderer::gl
