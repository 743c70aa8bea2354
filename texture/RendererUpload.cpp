// Renderer::uploadTexture needs the texture's fields, and renderer/ sits
// below texture/: the operation is defined here, with the textures.

#include "renderer/Renderer.h"
#include "texture/Texture.h"
#include "texture/TexturePool.h"

namespace norvo::renderer {

void Renderer::uploadTexture(texture::Texture& texture) {
    TextureData* data = texture.getTextureData();
    if (data != nullptr && data->isOf(this)) {
        return;
    }
    if (data != nullptr) {
        // Data of another (usually a destroyed) renderer names objects of a
        // context that is gone: never bind it, rebuild it.
        texture::TexturePool* pool = texture::TexturePool::peekInstance();
        if (pool != nullptr && &texture != pool->getErrorTexture() && pool->isErrorTextureData(data)) {
            // An unresolved texture borrowed the error texture's data: it
            // borrows this renderer's instead.
            texture.setTextureData(pool->getErrorTextureData().get());
            if (texture.getTextureData() != nullptr && texture.getTextureData()->isOf(this)) {
                return;
            }
        }
        texture.setTextureData(nullptr);
    }
    texture.computeMemorySize();
    createTextureData(texture);
    const std::uint64_t total = static_cast<std::uint64_t>(mTextureMemory) + texture.getMemorySize();
    mTextureMemory = total > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(total);
}

} // namespace norvo::renderer
