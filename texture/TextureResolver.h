#pragma once
// A source of textures by name, consulted by the TexturePool in list order.

#include "object/Object.h"

namespace norvo::texture {

class Texture;

class TextureResolver : public core::Object {
public:
    static const ::core::Type sType;
    const ::core::Type& getType() const override { return sType; }

    TextureResolver() = default;
    ~TextureResolver() override;

    // Whether this resolver claims the name: once one claims it, the pool
    // does not offer the name to resolvers that did not.
    virtual bool canResolve(const char* name) = 0;
    // Fills the texture (surfaces and bitmaps, or renderer data) for the name.
    virtual bool resolveTexture(const char* name, Texture& texture) = 0;

    bool isEnabled() const { return mEnabled; }
    void setEnabled(bool enabled) { mEnabled = enabled; }

private:
    bool mEnabled = true;
};

} // namespace norvo::texture
