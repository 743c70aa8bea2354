/*
 * Supplies textures by name from registered resolvers and falls back to a visible substitute when
 * they fail. If no resolver delivers a bitmap or renderer data, the texture borrows the renderer
 * data of the built-in error texture, provided the current renderer has some. The two built-ins
 * are 16 x 16 checkers made in the constructor and uploaded once an initialised renderer exists.
 * Error data of earlier renderers stays on record, so borrowed data is still recognised after a
 * change of renderer. mLock guards the resolver list.
 */
#include "texture/TexturePool.h"

#include "core/Logger.h"
#include "os/Windowing.h"
#include "renderer/Renderer.h"
#include "texture/TextureException.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace norvo::texture {

namespace {

// Uploads one built-in unless it holds data of that renderer; a failure
// leaves it without data (it is tried again on the next need).
void uploadBuiltIn(renderer::Renderer& renderer, Texture& texture) {
    // Data of another renderer does not count, so a change of renderer leads to a fresh upload,
    // while a repeated call for the same one does nothing.
    const renderer::TextureData* data = texture.getTextureData();
    if (data != nullptr && data->isOf(&renderer)) {
        return;
    }
    try {
        renderer.uploadTexture(texture);
    } catch (const ::core::Exception& exception) {
        logging::engineLog().error(exception, "Unable to upload built-in texture '%s'", texture.getName().c_str());
    }
}

renderer::Renderer* initialisedRenderer() {
    renderer::Renderer* renderer = renderer::Renderer::peekInstance();
    return renderer != nullptr && renderer->isInitialized() ? renderer : nullptr;
}

} // namespace

TexturePool::TexturePool() : CKHashMap(::core::SmartPtr<Texture>()) {
    // Each pair is red and green, with blue fixed at 0: the default texture alternates green 80
    // and 255, the error texture red 80 and 255.
    mDefaultTexture = makeCheckerTexture(kDefaultTextureName, {{0, 80}, {0, 255}});
    mDefaultTexture->setKeepHostData(true);
    mErrorTexture = makeCheckerTexture(kErrorTextureName, {{80, 0}, {255, 0}});
    mErrorTexture->setKeepHostData(true);
    // The renderer singleton is installed before it is initialised: without
    // a context there is nothing to upload into yet, and the renderer
    // uploads the built-ins itself once initialised.
    if (renderer::Renderer* renderer = initialisedRenderer()) {
        uploadBuiltIns(*renderer);
    }
    put(kDefaultTextureName, mDefaultTexture);
    put(kErrorTextureName, mErrorTexture);
}

TexturePool::~TexturePool() {
    logging::Logger& log = logging::engineLog();
    log.info("Detroying TexturePool");
    const renderer::Renderer* renderer = renderer::Renderer::peekInstance();
    // A wrong thread only causes a warning; the teardown goes on either way.
    if (renderer != nullptr &&
        os::Windowing::instance().currentThreadId() != renderer->getRenderThreadInfo().mRenderThreadId) {
        log.warning("Detroying TexturePool from outside RenderLoop");
    }
    mResolvers.clear();
    mDefaultTexture = nullptr;
    mErrorTexture = nullptr;
    mErrorTextureData.clear();
    // The map's destructor drops the references to the registered textures.
}

::core::SmartPtr<Texture> TexturePool::makeCheckerTexture(const char* name, CheckerColors colors) {
    ::core::SmartPtr<Texture> texture = Texture::createBuiltIn(name);
    BitMap* bitmap = texture->createDefaultSurface()->getFirstBitMap();
    std::uint8_t* pixels = bitmap != nullptr ? bitmap->getData() : nullptr;
    // Guards the raw writes below: the last pixel starts at 3 * (16 * 15 + 15) = 765 and ends at
    // byte 767 of 768.
    if (pixels == nullptr || bitmap->getDataSize() != 3 * 16 * 16) {
        throw TextureException("Built-in texture '%s' has no 16x16 BF_RGB pixels", name);
    }
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            // Cells are 4 x 4 pixels. At x = 5, y = 2 the sum is 1 + 0, odd; at x = 5, y = 6 it is
            // 1 + 1, even.
            const bool odd = ((x / 4 + y / 4) % 2) == 1;
            const std::uint8_t* color = odd ? colors.mOdd : colors.mEven;
            std::uint8_t* pixel = pixels + 3 * (16 * y + x);
            pixel[0] = color[0];
            pixel[1] = color[1];
            pixel[2] = 0;
        }
    }
    return texture;
}

::core::SmartPtr<Texture> TexturePool::getDefault(const char* name) {
    return resolve(name);
}

void TexturePool::disposeValue(::core::SmartPtr<Texture> /*texture*/) {
    // The reference goes with the argument; holders elsewhere keep theirs.
}

::core::SmartPtr<Texture> TexturePool::resolve(const char* name) {
    // Returns a texture even when nothing could be resolved, usually carrying the error data; null
    // comes back only after an exception. A null or empty name gets a plain texture without asking
    // the resolvers.
    logging::Logger& log = logging::engineLog();
    const char* text = name != nullptr ? name : "";
    ::core::SmartPtr<Texture> texture(new Texture(text));
    if (text[0] == '\0') {
        log.info("Resolving invalid texture name (lenght=0)");
        return texture;
    }
    try {
        log.info("Resolving texture '%s'", text);
        // The second test also rejects a texture that has bitmaps but still carries error data,
        // which resolveTexture alone would accept.
        if (!resolveTexture(text, *texture) || !isResolved(texture.get())) {
            log.warning("Unable to resolve texture '%s'", text);
        }
        return texture;
    } catch (const ::core::Exception& exception) {
        log.error(exception, "Unable to resolve texture '%s'", text);
    } catch (...) {
        log.error("Unable to resolve texture '%s'", text);
    }
    return nullptr;
}

bool TexturePool::resolveTexture(const char* name, Texture& texture) {
    bool found = false;
    {
        // Held while the resolvers run, so lookups from different threads take turns.
        std::lock_guard<::core::CriticalSection> lock(mLock);
        // A copy: a resolver may add or remove resolvers while it runs.
        const std::vector<::core::SmartPtr<TextureResolver>> resolvers = mResolvers;
        bool claimed = false;
        for (const auto& resolver : resolvers) {
            if (found) {
                break;
            }
            if (resolver->isEnabled() && resolver->canResolve(name)) {
                claimed = true;
                found = resolver->resolveTexture(name, texture);
            }
        }
        // The second round ignores canResolve, but runs only if no enabled resolver claimed the
        // name. When one claims it and fails, resolvers that did not claim it are never asked.
        if (!claimed) {
            for (const auto& resolver : resolvers) {
                if (found) {
                    break;
                }
                found = resolver->isEnabled() && resolver->resolveTexture(name, texture);
            }
        }
    }

    if (found) {
        // A resolver's success is not taken at its word: the texture must have a bitmap, or
        // renderer data other than the error texture's.
        if (texture.getFirstBitMap() != nullptr) {
            return true;
        }
        const renderer::TextureData* data = texture.getTextureData();
        if (data != nullptr && data != getErrorTextureData().get()) {
            return true;
        }
    }

    logging::engineLog().warning("Could not resolve over texture: %s", name);
    ::core::SmartPtr<renderer::TextureData> errorData = getErrorTextureData();
    if (errorData && texture.getTextureData() != errorData.get()) {
        texture.setTextureData(errorData.get());
    }
    return false;
}

bool TexturePool::isResolved(const Texture* texture) {
    if (texture == nullptr) {
        return false;
    }
    // A texture drawn with the error texture's data is unresolved, bitmaps or
    // not (a rebuild for a new renderer that found its pixels released).
    const renderer::TextureData* data = texture->getTextureData();
    const TexturePool* pool = peekInstance();
    // The error texture itself is exempt, since that data is its own. Without a pool there is
    // nothing to compare with, and any data counts as resolved.
    if (data != nullptr && pool != nullptr && texture != pool->getErrorTexture() && pool->isErrorTextureData(data)) {
        return false;
    }
    return texture->getFirstBitMap() != nullptr || data != nullptr;
}

bool TexturePool::isErrorTextureData(const renderer::TextureData* data) const {
    if (data == nullptr) {
        return false;
    }
    if (mErrorTexture && mErrorTexture->getTextureData() == data) {
        return true;
    }
    return std::any_of(mErrorTextureData.begin(), mErrorTextureData.end(),
                       [data](const auto& known) { return known.get() == data; });
}

::core::SmartPtr<renderer::TextureData> TexturePool::getErrorTextureData() {
    if (!mErrorTexture) {
        return nullptr;
    }
    renderer::TextureData* data = mErrorTexture->getTextureData();
    if (data == nullptr || !data->isOfCurrentRenderer()) {
        // Never lend data of a renderer that is gone: upload for the current
        // one when it can take uploads, otherwise lend nothing.
        if (renderer::Renderer* renderer = initialisedRenderer()) {
            uploadBuiltIns(*renderer);
        }
        // Fetched again because the upload may have replaced it. If the upload failed or could not
        // be tried, old data is still attached and null is returned instead.
        data = mErrorTexture->getTextureData();
        if (data != nullptr && !data->isOfCurrentRenderer()) {
            return nullptr;
        }
    }
    return data;
}

void TexturePool::uploadBuiltIns(renderer::Renderer& renderer) {
    uploadBuiltIn(renderer, *mDefaultTexture);
    uploadBuiltIn(renderer, *mErrorTexture);
    // Recorded once per data object. Holding a reference also keeps its address from being reused,
    // which the pointer comparisons in isErrorTextureData depend on.
    renderer::TextureData* data = mErrorTexture->getTextureData();
    if (data != nullptr && std::none_of(mErrorTextureData.begin(), mErrorTextureData.end(),
                                        [data](const auto& known) { return known.get() == data; })) {
        mErrorTextureData.emplace_back(data);
    }
}

void TexturePool::addResolver(TextureResolver* resolver) {
    // Keeps null out of the list, as the lookup loops call each entry unchecked. Duplicates are
    // accepted, and removeResolver takes out only the first match.
    if (resolver == nullptr) {
        return;
    }
    std::lock_guard<::core::CriticalSection> lock(mLock);
    mResolvers.emplace_back(resolver);
}

bool TexturePool::removeResolver(TextureResolver* resolver) {
    std::lock_guard<::core::CriticalSection> lock(mLock);
    // Compared by address: a temporary SmartPtr would delete an unheld resolver.
    auto it = std::find_if(mResolvers.begin(), mResolvers.end(),
                           [resolver](const auto& held) { return held.get() == resolver; });
    if (it == mResolvers.end()) {
        return false;
    }
    // This may drop the last reference and delete the resolver, so the caller needs its own
    // reference to go on using it.
    mResolvers.erase(it);
    return true;
}

std::size_t TexturePool::getResolverCount() const {
    std::lock_guard<::core::CriticalSection> lock(mLock);
    return mResolvers.size();
}

} // namespace norvo::texture
