#pragma once
// The bitmaps of one texture image, one per mip level (level 0 first), and
// the cube face the image belongs to. Only the Object part is serialized.

#include "core/SmartPtr.h"
#include "object/Object.h"
#include "texture/BitMap.h"

#include <cstdint>
#include <vector>

namespace norvo::texture {

class Surface : public core::Object {
public:
    static const ::core::Type sType;
    const ::core::Type& getType() const override { return sType; }

    // 0 = not a cube face; 1..6 = +X, -X, +Y, -Y, +Z, -Z.
    static constexpr std::int32_t kMaxFace = 6;

    // With a positive width and height, creates BitMap(format, width,
    // height) as mip level 0; otherwise the surface has no bitmap.
    // (The order width, format, height is the engine's.)
    Surface(std::int32_t width, std::int32_t format, std::int32_t height);
    Surface() : Surface(0, 0, 0) {}
    ~Surface() override;

    std::int32_t getWidth() const { return mWidth; }
    std::int32_t getHeight() const { return mHeight; }
    std::int32_t getFace() const { return mFace; }
    // A face outside 0..6 throws TextureException.
    void setFace(std::int32_t face);

    const std::vector<::core::SmartPtr<BitMap>>& getBitMaps() const { return mBitMaps; }
    std::size_t getBitMapCount() const { return mBitMaps.size(); }
    // Level 0, or null without bitmaps.
    BitMap* getFirstBitMap() const { return mBitMaps.empty() ? nullptr : mBitMaps.front().get(); }
    // Appends the next mip level (null is ignored).
    void addBitMap(BitMap* bitmap);

    // Sum of the bitmaps' data sizes.
    std::uint64_t getTotalSize() const;
    // Frees every bitmap's pixels; the bitmaps stay.
    void releaseData();

private:
    std::int32_t mWidth;
    std::int32_t mHeight;
    std::int32_t mFace = 0;
    std::vector<::core::SmartPtr<BitMap>> mBitMaps;
};

} // namespace norvo::texture
