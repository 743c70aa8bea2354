#pragma once
// The process-wide registry of textures by name, with the two built-in
// checkerboard textures and the resolvers that supply missing names. A name
// nothing can resolve draws with the error texture's renderer data.

#include "core/CKHashMap.h"
#include "core/CriticalSection.h"
#include "core/Singleton.h"
#include "core/SmartPtr.h"
#include "renderer/TextureData.h"
#include "texture/Texture.h"
#include "texture/TextureResolver.h"

#include <cstdint>
#include <vector>

namespace norvo::renderer {
class Renderer;
}

namespace norvo::texture {

class TexturePool : public ::core::CKHashMap<::core::SmartPtr<Texture>>,
                    public ::core::Singleton<TexturePool, 0, 0, ::core::Singleton_Singlethread_Policy> {
public:
    static constexpr const char* kDefaultTextureName = "norvo.default.texture";
    static constexpr const char* kErrorTextureName = "norvo.error.texture";

    // Builds both built-ins, uploads them when an initialised renderer
    // exists (otherwise the renderer uploads them once it is initialised, or
    // they are uploaded on first need) and registers them under their names.
    TexturePool();
    // Nothing in the system destroys the pool; see the messages it logs.
    ~TexturePool() override;

    // getOrInsert's value for a missing name: resolve(name).
    ::core::SmartPtr<Texture> getDefault(const char* name) override;
    // Only drops the reference it is given.
    void disposeValue(::core::SmartPtr<Texture> texture) override;

    // A new texture of that name, run through the resolvers; not registered.
    // Null when resolution throws.
    ::core::SmartPtr<Texture> resolve(const char* name);
    // Runs the resolvers over the texture; on failure the texture shares the
    // error texture's renderer data.
    bool resolveTexture(const char* name, Texture& texture);
    // Non-null and either its first surface holds a bitmap or it has
    // renderer data other than the error texture's (of any renderer).
    static bool isResolved(const Texture* texture);
    // True for renderer data the error texture has had, for this or an
    // earlier renderer: what unresolved textures borrow.
    bool isErrorTextureData(const renderer::TextureData* data) const;
    // The error texture's renderer data, or null when it has none. Data of a
    // renderer that no longer exists is dropped first, and a missing one is
    // uploaded when an initialised renderer exists.
    ::core::SmartPtr<renderer::TextureData> getErrorTextureData();

    Texture* getDefaultTexture() const { return mDefaultTexture.get(); }
    Texture* getErrorTexture() const { return mErrorTexture.get(); }

    // Appends a resolver (under the lock); null is ignored.
    void addResolver(TextureResolver* resolver);
    // True when the resolver was in the list.
    bool removeResolver(TextureResolver* resolver);
    std::size_t getResolverCount() const;

    // Uploads both built-ins to the renderer unless they already hold its
    // data. The renderer calls it once initialised; safe to call again.
    void uploadBuiltIns(renderer::Renderer& renderer);

    // Re-entrant; taken around lookup-then-register sequences.
    ::core::CriticalSection& getLock() { return mLock; }

    // The built-ins' checkerboard: the pixel (x, y) of 16 x 16 BF_RGB at
    // byte 3 (16 y + x); 4 x 4 cells, parity (x / 4 + y / 4) % 2, parity 1
    // the odd colour, so (0, 0) has the even (bright) colour.
    struct CheckerColors {
        std::uint8_t mOdd[2];  // red, green; blue is 0
        std::uint8_t mEven[2];
    };
    static ::core::SmartPtr<Texture> makeCheckerTexture(const char* name, CheckerColors colors);

private:
    std::vector<::core::SmartPtr<TextureResolver>> mResolvers;
    mutable ::core::CriticalSection mLock;
    ::core::SmartPtr<Texture> mDefaultTexture;
    ::core::SmartPtr<Texture> mErrorTexture;
    // Every renderer data the error texture has had, so that borrowers of an
    // earlier renderer's data are still known as unresolved. One per
    // renderer instance that uploaded it; a reference keeps the address
    // from being reused by other data.
    std::vector<::core::SmartPtr<renderer::TextureData>> mErrorTextureData;
};

} // namespace norvo::texture
