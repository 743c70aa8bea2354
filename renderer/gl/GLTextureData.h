#pragma once
// A texture's OpenGL texture object: made and filled from the texture's
// surfaces and bitmaps when the renderer uploads it, deleted with its last
// reference while the renderer that made it still exists.

#include "renderer/TextureData.h"
#include "renderer/gl/GLHeaders.h"

#include <cstdint>

namespace norvo::texture {
class BitMap;
class Surface;
class Texture;
} // namespace norvo::texture

namespace norvo::renderer::gl {

class GLRenderer;

class GLTextureData : public TextureData {
public:
    static const ::core::Type sType;
    const ::core::Type& getType() const override { return sType; }

    // Generates the texture object, uploads every surface, sets the sampling
    // parameters and restores the target's previous binding. Throws
    // TextureException, before anything is made, when the storage does not
    // fit into the texture budget (renderer/TextureBudget.h). On a
    // TextureException the object is deleted and the binding restored too.
    GLTextureData(texture::Texture& texture, GLRenderer& renderer);
    ~GLTextureData() override;

    // Uploads bitmap[level] of every surface that has one at that level;
    // false for a negative level, when some surface has none, or when the
    // data's renderer is gone. The previous binding is restored.
    bool uploadLevel(std::int32_t level) override;

    GLuint getTextureObject() const { return mTextureObject; }
    GLenum getTarget() const { return mTarget; }
    std::uint32_t getSize() const { return mSize; }
    texture::Texture* getTexture() const { return mTexture; }

private:
    struct Image;

    void uploadImages();
    void upload(const texture::Surface* surface, const texture::BitMap* bitmap, std::int32_t level);
    void uploadUncompressed(const Image& image, GLenum faceTarget);
    void uploadCompressed(const Image& image, GLenum faceTarget);
    void uploadFloatOrDepth(const Image& image);
    void uploadLuminance(const Image& image);
    void setSamplingParameters();
    bool isMipMapped() const;
    // Throws TextureException when OpenGL reports an error for the call.
    void checkError(const char* call) const;
    // The renderer when it still exists (this data's maker is the singleton).
    GLRenderer* liveRenderer() const;
    // Charges the process-wide texture budget with the upload's storage;
    // TextureException when it does not fit. Given back with the data.
    void reserveBudget();

    GLRenderer* mRenderer;
    GLuint mTextureObject = 0;
    GLenum mTarget = 0;
    std::uint32_t mSize = 0;
    texture::Texture* mTexture;
    std::uint64_t mBudgetBytes = 0;
};

} // namespace norvo::renderer::gl
