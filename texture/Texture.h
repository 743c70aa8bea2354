#pragma once
// A named image with its sampling parameters. Pixels live in host memory as
// surfaces and bitmaps until a renderer uploads the texture and attaches its
// renderer data; textures are shared by name through the TexturePool.

#include "core/SmartPtr.h"
#include "object/NamedObject.h"
#include "renderer/TextureData.h"
#include "texture/PixelFormat.h"
#include "texture/Surface.h"

#include <cstdint>
#include <string>
#include <vector>

namespace norvo::texture {

class Texture : public core::NamedObject {
    NORVO_DECLARE_SERIALIZABLE(2)

public:
    // Texture kinds (mMode).
    static constexpr std::int32_t kMode1D = 1;
    static constexpr std::int32_t kMode2D = 2;
    static constexpr std::int32_t kModeCube = 3;
    static constexpr std::int32_t kMode3D = 4;
    // mFiltering: 1 linear, anything else nearest.
    static constexpr std::int32_t kFilteringLinear = 1;

    // Two bits per coordinate: S bits 0-1, T 2-3, R 4-5; 2 clamp to edge,
    // 3 clamp to border, 0 or 1 repeat. 21 repeats on all three.
    struct Wrapping {
        static constexpr std::uint16_t kRepeatAll = 21;
        static constexpr std::int32_t kRepeat = 1;
        static constexpr std::int32_t kClampToEdge = 2;
        static constexpr std::int32_t kClampToBorder = 3;
        std::uint16_t mFlags = kRepeatAll;
        // The two bits of coordinate 0 (S), 1 (T) or 2 (R).
        std::int32_t of(std::int32_t coordinate) const { return (mFlags >> (2 * coordinate)) & 3; }
    };

    // The plain texture: no extents (what the pool's resolve creates).
    explicit Texture(std::string name = {});
    // The built-in kind: 16 x 16 BF_RGB, anisotropy from the renderer
    // singleton's default (1.0 without a renderer).
    static ::core::SmartPtr<Texture> createBuiltIn(std::string name);
    ~Texture() override;

    renderer::TextureData* getTextureData() const { return mTextureData.get(); }
    // Replaces the renderer data, dropping the reference to the previous one.
    void setTextureData(renderer::TextureData* data) { mTextureData = data; }
    // Renderer data made by the current renderer singleton (null otherwise).
    renderer::TextureData* getCurrentTextureData() const;

    const std::vector<::core::SmartPtr<Surface>>& getSurfaces() const { return mSurfaces; }
    // The first surface, or null without surfaces.
    Surface* getFirstSurface() const { return mSurfaces.empty() ? nullptr : mSurfaces.front().get(); }
    // The first surface's first bitmap, or null.
    BitMap* getFirstBitMap() const;
    void addSurface(Surface* surface);
    // Surface(mWidth, mFormat, mHeight) appended to the surfaces and returned.
    // TextureException without extents or without a format.
    Surface* createDefaultSurface();

    bool getMipMap() const { return mMipMap; }
    void setMipMap(bool mipMap) { mMipMap = mipMap; }
    std::int32_t getMipMapMin() const { return mMipMapMin; }
    void setMipMapMin(std::int32_t level) { mMipMapMin = level; }
    std::int32_t getFiltering() const { return mFiltering; }
    void setFiltering(std::int32_t filtering) { mFiltering = filtering; }
    std::int32_t getMode() const { return mMode; }
    void setMode(std::int32_t mode) { mMode = mode; }
    // As stored; may be any value when read from a stream (see PixelFormat.h
    // for the lookups that accept any value).
    std::int32_t getFormat() const { return mFormat; }
    void setFormat(std::int32_t format) { mFormat = format; }
    const Wrapping& getWrapping() const { return mWrapping; }
    void setWrapping(std::uint16_t flags) { mWrapping.mFlags = flags; }
    // R, G, B, A.
    const float* getBorderColor() const { return mBorderColor; }
    void setBorderColor(float red, float green, float blue, float alpha);
    std::int32_t getWidth() const { return mWidth; }
    std::int32_t getHeight() const { return mHeight; }
    std::int32_t getDepth() const { return mDepth; }
    void setExtents(std::int32_t width, std::int32_t height, std::int32_t depth = 0);
    // Values of 1 or less stand for the renderer's default at upload.
    float getMaxAnisotropy() const { return mMaxAnisotropy; }
    void setMaxAnisotropy(float anisotropy) { mMaxAnisotropy = anisotropy; }
    bool getKeepHostData() const { return mKeepHostData; }
    void setKeepHostData(bool keep) { mKeepHostData = keep; }
    std::uint32_t getMemorySize() const { return mMemorySize; }

    // Estimates the bytes the texture takes: the surfaces' sizes, or the
    // extents times the bytes per pixel without surfaces; x 1.33 for a
    // mip-mapped single-surface texture wider than 1. Saturates at 4 GiB - 1.
    void computeMemorySize();
    // Frees the pixels of every bitmap; surfaces and bitmaps stay.
    void releaseHostData();

    // The labels and the layout of the field block.
    void serialize(stream::Stream& stream, core::Serializer& serializer) const override;
    void deserializeLegacy(stream::Stream& stream, core::Serializer& serializer) override;

    class Deserializer_1 : public core::LegacyDeserializer {};
    class Deserializer_2 : public core::TypedDeserializer<Texture> {
    protected:
        void read(Texture& texture, stream::Stream& stream, core::Serializer& serializer) const override;
    };

    // The name a texture of this name is kept under in the pool while
    // reading through that serializer: its name mapper, its prefix, or the
    // name itself.
    static std::string poolName(core::Serializer& serializer, const std::string& name);

private:
    struct Fields;
    // Steps shared by both stream versions once the name is known.
    void readFieldBlock(stream::Stream& stream, core::Serializer& serializer);
    Fields fields() const;
    void warnMismatches(const Fields& read) const;
    void store(const Fields& read);

    ::core::SmartPtr<renderer::TextureData> mTextureData;
    std::vector<::core::SmartPtr<Surface>> mSurfaces;
    bool mMipMap = true;
    std::int32_t mMipMapMin = 0;
    std::int32_t mFiltering = kFilteringLinear;
    std::int32_t mMode = kMode2D;
    std::int32_t mFormat = BF_RGB;
    Wrapping mWrapping;
    float mBorderColor[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    std::int32_t mWidth = 0;
    std::int32_t mHeight = 0;
    std::int32_t mDepth = 0;
    float mMaxAnisotropy = 0.0f;
    bool mKeepHostData = false;
    std::uint32_t mMemorySize = 0;
};

} // namespace norvo::texture
