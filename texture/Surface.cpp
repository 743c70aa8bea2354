/*
 * Keeps the mip levels of one image as counted references to bitmaps. The constructor creates
 * level 0 when both extents are positive, and addBitMap appends further levels in call order.
 */
#include "texture/Surface.h"

#include "object/ObjectFactory.h"
#include "texture/TextureException.h"

namespace norvo::texture {

NORVO_DEFINE_TYPE(Surface, "Surface", &core::Object::sType)
NORVO_REGISTER_FACTORY(Surface)

Surface::Surface(std::int32_t width, std::int32_t format, std::int32_t height) : mWidth(width), mHeight(height) {
    mBitMaps.reserve(1);
    // Zero or negative extents give a surface without bitmaps, yet mWidth and mHeight keep the
    // numbers passed in.
    if (width > 0 && height > 0) {
        mBitMaps.emplace_back(new BitMap(format, width, height));
    }
}

Surface::~Surface() = default;

void Surface::setFace(std::int32_t face) {
    // Checked before storing, so a refused face such as 7 leaves the previous one.
    if (face < 0 || face > kMaxFace) {
        throw TextureException("Invalid cube face %d (0 to %d)", face, kMaxFace);
    }
    mFace = face;
}

void Surface::addBitMap(BitMap* bitmap) {
    if (bitmap != nullptr) {
        mBitMaps.emplace_back(bitmap);
    }
}

std::uint64_t Surface::getTotalSize() const {
    std::uint64_t total = 0;
    for (const auto& bitmap : mBitMaps) {
        total += bitmap->getDataSize();
    }
    return total;
}

void Surface::releaseData() {
    for (const auto& bitmap : mBitMaps) {
        bitmap->releaseData();
    }
}

} // namespace norvo::texture
