// Renderer::uploadTexture needs the texture's fields, and renderer/ sits
// below texture/: the operation is defined here, with the textures.

#include "core/Logger.h"
#include "renderer/Renderer.h"
#include "texture/BitMap.h"
#include "texture/Surface.h"
#include "texture/Texture.h"
#include "texture/TexturePool.h"

namespace norvo::renderer {

namespace {

// True when some bitmap's pixels were released after an upload: a rebuild
// from them would make an empty texture.
bool lostHostPixels(const texture::Texture& texture) {
    for (const auto& surface : texture.getSurfaces()) {
        for (const auto& bitmap : surface->getBitMaps()) {
            if (bitmap != nullptr && bitmap->getData() == nullptr) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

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
        // The pool (made now if need be) holds the error texture to lend.
        texture::TexturePool* lender = lostHostPixels(texture) ? texture::TexturePool::getInstance() : nullptr;
        if (lender != nullptr && &texture != lender->getErrorTexture()) {
            // The pixels went with the first upload (host data not kept):
            // the texture is unresolved from now on and borrows the error
            // texture's data. Said once: the next upload finds the borrowed
            // data and lends this renderer's without a word.
            logging::engineLog().warning(
                "Texture '%s' kept no pixels for a new renderer and is drawn with the error texture",
                texture.getName().c_str());
            texture.setTextureData(lender->getErrorTextureData().get());
            return;
        }
    }
    texture.computeMemorySize();
    createTextureData(texture);
    const std::uint64_t total = static_cast<std::uint64_t>(mTextureMemory) + texture.getMemorySize();
    mTextureMemory = total > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(total);
}

} // namespace norvo::renderer
