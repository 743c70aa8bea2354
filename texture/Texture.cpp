/*
 * Creates textures, estimates their size and moves their sampling fields through streams while
 * keeping the shared pool in step. Both stream versions read the named part first, because the
 * name yields the pool key, and then meet in readFieldBlock. That step reads the whole record into
 * a Fields temporary, settles which texture has the name, and then either stores the values or
 * only reports how they differ. Pixels and renderer data are not streamed; a texture that nobody
 * holds yet after reading is handed to the pool's resolvers to obtain them.
 */
#include "texture/Texture.h"

#include "core/Logger.h"
#include "object/ObjectFactory.h"
#include "object/Serializer.h"
#include "object/Stream.h"
#include "renderer/Renderer.h"
#include "texture/TextureException.h"
#include "texture/TexturePool.h"

#include <mutex>

namespace norvo::texture {

NORVO_DEFINE_TYPE(Texture, "Texture", &core::NamedObject::sType)
NORVO_REGISTER_FACTORY(Texture)
NORVO_DEFINE_SERIALIZABLE(Texture, Texture::Deserializer_1, Texture::Deserializer_2)

// The twelve streamed fields, read into temporaries before anything is
// compared or stored.
struct Texture::Fields {
    bool mMipMap;
    std::int32_t mMipMapMin;
    std::int32_t mFiltering;
    std::int32_t mMode;
    std::int32_t mFormat;
    std::uint16_t mWrapping;
    float mBorderColor[4];
    std::int32_t mWidth;
    std::int32_t mHeight;
    std::int32_t mDepth;
    float mMaxAnisotropy;
    bool mKeepHostData;
};

namespace {

const char* boolText(bool value) {
    return value ? "true" : "false";
}

// Clamps to the 32-bit maximum, so a huge size does not wrap round to a small one: 4294967296
// would otherwise become 0.
std::uint32_t saturated(std::uint64_t value) {
    return value > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(value);
}

} // namespace

Texture::Texture(std::string name) : NamedObject(std::move(name)) {}

::core::SmartPtr<Texture> Texture::createBuiltIn(std::string name) {
    ::core::SmartPtr<Texture> texture(new Texture(std::move(name)));
    texture->mWidth = 16;
    texture->mHeight = 16;
    const renderer::Renderer* renderer = renderer::Renderer::peekInstance();
    texture->mMaxAnisotropy = renderer != nullptr ? renderer->getMaxAnisotropy() : 1.0f;
    return texture;
}

Texture::~Texture() = default;

// Data left by an earlier renderer stays attached and still comes back from getTextureData. It is
// filtered out here, so callers must expect null even for a texture that was uploaded once.
renderer::TextureData* Texture::getCurrentTextureData() const {
    renderer::TextureData* data = mTextureData.get();
    return data != nullptr && data->isOfCurrentRenderer() ? data : nullptr;
}

BitMap* Texture::getFirstBitMap() const {
    const Surface* surface = getFirstSurface();
    return surface != nullptr ? surface->getFirstBitMap() : nullptr;
}

void Texture::addSurface(Surface* surface) {
    // Null never enters mSurfaces, which lets computeMemorySize and releaseHostData dereference
    // each entry unchecked.
    if (surface != nullptr) {
        mSurfaces.emplace_back(surface);
    }
}

Surface* Texture::createDefaultSurface() {
    if (mWidth == 0 || mHeight == 0) {
        throw TextureException("Texture has not extents defined yet. Surface creation must be given width & height");
    }
    if (mFormat == BF_NONE) {
        throw TextureException("Cannot create default surface format (not yet defined)");
    }
    ::core::SmartPtr<Surface> surface(new Surface(mWidth, mFormat, mHeight));
    // The vector's reference keeps the surface alive once the local one ends, so the returned
    // pointer is good for as long as the surface stays in mSurfaces.
    mSurfaces.push_back(surface);
    return surface.get();
}

void Texture::setBorderColor(float red, float green, float blue, float alpha) {
    mBorderColor[0] = red;
    mBorderColor[1] = green;
    mBorderColor[2] = blue;
    mBorderColor[3] = alpha;
}

void Texture::setExtents(std::int32_t width, std::int32_t height, std::int32_t depth) {
    mWidth = width;
    mHeight = height;
    mDepth = depth;
}

// Sums in 64 bits and clamps before scaling. Example: the 16 x 16 BF_RGB built-in with its one
// surface holds 768 bytes; mip-mapping is on by default, so the result is 768 x 1.33 = 1021.44,
// cut to 1021.
void Texture::computeMemorySize() {
    std::uint64_t size = 0;
    if (mSurfaces.empty()) {
        // Extents come from streams: negative ones count as nothing.
        size = imageSize(mFormat, mWidth, mHeight);
    } else {
        for (const auto& surface : mSurfaces) {
            size += surface->getTotalSize();
        }
    }
    std::uint32_t memory = saturated(size);
    // Needs exactly one surface: a texture with six cube faces as surfaces, or one estimated from
    // its extents alone, keeps the unscaled size.
    if (mMipMap && mSurfaces.size() == 1 && mWidth != 1) {
        // The mip chain's share: the single-precision 1.33, multiplied in double.
        const double scaled = static_cast<double>(memory) * static_cast<double>(1.33f);
        // Compared before the cast, because converting a double beyond the 32-bit range is
        // undefined behaviour. 3300000000 bytes scale to about 4389000000 and so end at the
        // maximum.
        memory = scaled >= static_cast<double>(UINT32_MAX) ? UINT32_MAX : static_cast<std::uint32_t>(scaled);
    }
    mMemorySize = memory;
}

// getFirstBitMap can still return a bitmap afterwards, so a non-null result does not prove that
// pixels are present. mMemorySize keeps its earlier value.
void Texture::releaseHostData() {
    for (const auto& surface : mSurfaces) {
        surface->releaseData();
    }
}

// Order and widths here are the format: after the version id and the named part, readFieldBlock
// expects the same twelve fields in the same sequence. A change on one side alone shifts
// everything behind it.
void Texture::serialize(stream::Stream& stream, core::Serializer& serializer) const {
    checkSerialize(stream.writeSUID(kSerialVersionUID), "writeSUID");
    NamedObject::serialize(stream, serializer);
    checkSerialize(stream.writeBool(mMipMap), "Texture::mMipMap");
    checkSerialize(stream.writeInt32(mMipMapMin), "Texture::mMipMapMin");
    checkSerialize(stream.writeRaw4(&mFiltering), "Texture::mFiltering");
    checkSerialize(stream.writeRaw4(&mMode), "Texture::mMode");
    checkSerialize(stream.writeRaw4(&mFormat), "Texture::mFormat");
    checkSerialize(stream.writeInt16(static_cast<std::int16_t>(mWrapping.mFlags)), "Texture::mWrapping::mFlags");
    checkSerialize(stream.writeFloats(mBorderColor, 4), "Texture::mBorderColor");
    checkSerialize(stream.writeInt32(mWidth), "Texture::mWidth");
    checkSerialize(stream.writeInt32(mHeight), "Texture::mHeight");
    checkSerialize(stream.writeInt32(mDepth), "Texture::mDepth");
    checkSerialize(stream.writeFloat(mMaxAnisotropy), "Texture::mMaxAnisotropy");
    checkSerialize(stream.writeBool(mKeepHostData), "Texture::mKeepHostData");
}

void Texture::deserializeLegacy(stream::Stream& stream, core::Serializer& serializer) {
    // The Object part and the name, exactly as NamedObject's legacy layout.
    NamedObject::deserializeLegacy(stream, serializer);
    readFieldBlock(stream, serializer);
}

// Differs from the legacy path only in how the named part is read; the field block is the same in
// both versions.
void Texture::Deserializer_2::read(Texture& texture, stream::Stream& stream, core::Serializer& serializer) const {
    texture.NamedObject::deserialize(stream, serializer);
    texture.readFieldBlock(stream, serializer);
}

// A name mapper takes precedence over the prefix, and the string it fills in is the result
// whatever map returns; the return value only decides whether the mapper stays installed. Without
// a mapper, prefix "level" turns "wall" into "level/wall", while "/wall" is kept as it is and an
// empty name becomes "level/".
std::string Texture::poolName(core::Serializer& serializer, const std::string& name) {
    if (core::Serializer::NameMapper* mapper = serializer.getNameMapper()) {
        std::string mapped;
        if (mapper->map(serializer, name, sType, mapped)) {
            // A mapper that reports true has served its purpose.
            serializer.setNameMapper(nullptr);
        }
        return mapped;
    }
    const std::string& prefix = serializer.getNamePrefix();
    if (!prefix.empty() && (name.empty() || name.front() != '/')) {
        return prefix + "/" + name;
    }
    return name;
}

Texture::Fields Texture::fields() const {
    Fields f{};
    f.mMipMap = mMipMap;
    f.mMipMapMin = mMipMapMin;
    f.mFiltering = mFiltering;
    f.mMode = mMode;
    f.mFormat = mFormat;
    f.mWrapping = mWrapping.mFlags;
    for (int i = 0; i < 4; ++i) {
        f.mBorderColor[i] = mBorderColor[i];
    }
    f.mWidth = mWidth;
    f.mHeight = mHeight;
    f.mDepth = mDepth;
    f.mMaxAnisotropy = mMaxAnisotropy;
    f.mKeepHostData = mKeepHostData;
    return f;
}

void Texture::readFieldBlock(stream::Stream& stream, core::Serializer& serializer) {
    TexturePool& pool = *TexturePool::getInstance();
    // Worked out once and reused for every pool access below: the call may uninstall the mapper,
    // after which a second call could give a different key.
    const std::string name = poolName(serializer, mName);

    Fields read{};
    checkDeserialize(stream.readBool(read.mMipMap), "Texture::mMipMap");
    checkDeserialize(stream.readInt32(read.mMipMapMin), "Texture::mMipMapMin");
    checkDeserialize(stream.readRaw4(&read.mFiltering), "Texture::mFiltering");
    checkDeserialize(stream.readRaw4(&read.mMode), "Texture::mMode");
    checkDeserialize(stream.readRaw4(&read.mFormat), "Texture::mFormat");
    std::int16_t wrapping = 0;
    checkDeserialize(stream.readInt16(wrapping), "Texture::mWrapping::mFlags");
    read.mWrapping = static_cast<std::uint16_t>(wrapping);
    checkDeserialize(stream.readFloats(read.mBorderColor, 4), "Texture::mBorderColor");
    checkDeserialize(stream.readInt32(read.mWidth), "Texture::mWidth");
    checkDeserialize(stream.readInt32(read.mHeight), "Texture::mHeight");
    checkDeserialize(stream.readInt32(read.mDepth), "Texture::mDepth");
    checkDeserialize(stream.readFloat(read.mMaxAnisotropy), "Texture::mMaxAnisotropy");
    checkDeserialize(stream.readBool(read.mKeepHostData), "Texture::mKeepHostData");

    // Only a whole record takes the name: one cut short leaves the pooled
    // texture as it was.
    ::core::SmartPtr<Texture> existing;
    {
        std::lock_guard<::core::CriticalSection> lock(pool.getLock());
        existing = pool.get(name.c_str());
        // The reference in existing outlives the lock, so a displaced texture that nobody else
        // holds is destroyed only when this method returns.
        if (existing && existing.get() != this) {
            logging::engineLog().warning(
                "Another texture exists in the pool under the name '%s' and will get overwritten.", mName.c_str());
            pool.put(name.c_str(), ::core::SmartPtr<Texture>(this));
        }
    }

    // Stream values are stored both when the name was free and when another texture was displaced;
    // only a repeated read into the pooled instance leaves its fields alone.
    if (existing.get() == this) {
        // Read again: the instance in memory wins; report what disagrees.
        warnMismatches(read);
    } else {
        store(read);
    }

    std::unique_lock<::core::CriticalSection> lock(pool.getLock());
    // The serializer takes its reference only after the body: a count of 0
    // means nobody holds this texture yet.
    if (getRefCount() == 0) {
        // Registering first gives the texture an owner before resolvers run; otherwise a temporary
        // SmartPtr made by one of them could drop the count back to 0 and delete it.
        pool.put(name.c_str(), ::core::SmartPtr<Texture>(this));
        // Released early because resolveTexture does its own locking. Its result can be ignored:
        // on failure it has already logged and, where available, attached the error texture's
        // data.
        lock.unlock();
        (void)pool.resolveTexture(name.c_str(), *this);
    }
}

// Each difference gets its own warning and nothing is changed. In the messages, expected is the
// value in memory and found is the one just read.
void Texture::warnMismatches(const Fields& read) const {
    logging::Logger& log = logging::engineLog();
    const char* name = mName.c_str();
    if (read.mMipMap != mMipMap) {
        log.warning("Mip-map mismatch for texture '%s': %s(expected)!=%s(found) ", name, boolText(mMipMap),
                    boolText(read.mMipMap));
    }
    if (read.mMipMapMin != mMipMapMin) {
        log.warning("Mip-map min mismatch for texture '%s': %d(expected)!=%d(found) ", name, mMipMapMin,
                    read.mMipMapMin);
    }
    if (read.mFiltering != mFiltering) {
        log.warning("Filtering mismatch for texture '%s': %d(expected)!=%d(found) ", name, mFiltering,
                    read.mFiltering);
    }
    if (read.mMode != mMode) {
        log.warning("Mode mismatch for texture '%s': %d(expected)!=%d(found) ", name, mMode, read.mMode);
    }
    if (read.mFormat != mFormat) {
        log.warning("Format mismatch for texture '%s': %s(expected)!=%s(found) ", name, formatName(mFormat),
                    formatName(read.mFormat));
    }
    if (read.mWrapping != mWrapping.mFlags) {
        log.warning("Wrapping mismatch for texture '%s': %d(expected)!=%d(found) ", name,
                    static_cast<int>(mWrapping.mFlags), static_cast<int>(read.mWrapping));
    }
    const float* mine = mBorderColor;
    const float* theirs = read.mBorderColor;
    // Compared exactly, so 0.501 against 0.502 is reported although both print as 0.50.
    if (mine[0] != theirs[0] || mine[1] != theirs[1] || mine[2] != theirs[2] || mine[3] != theirs[3]) {
        log.warning("Border color mismatch for texture '%s': [%5.2f,%5.2f,%5.2f,%5.2f](expected)!=[%5.2f,%5.2f,%5.2f,"
                    "%5.2f](found) ",
                    name, static_cast<double>(mine[0]), static_cast<double>(mine[1]), static_cast<double>(mine[2]),
                    static_cast<double>(mine[3]), static_cast<double>(theirs[0]), static_cast<double>(theirs[1]),
                    static_cast<double>(theirs[2]), static_cast<double>(theirs[3]));
    }
    if (read.mWidth != mWidth || read.mHeight != mHeight) {
        log.warning("Size mismatch for texture '%s': %dx%d(expected)!=%dx%d(found) ", name, mWidth, mHeight,
                    read.mWidth, read.mHeight);
    }
    if (read.mDepth != mDepth) {
        log.warning("Depth mismatch for texture '%s': %d(expected)!=%d(found) ", name, mDepth, read.mDepth);
    }
    if (read.mMaxAnisotropy != mMaxAnisotropy) {
        log.warning("Anisotropy mismatch for texture '%s': %5.2f(expected)!=%5.2f(found) ", name,
                    static_cast<double>(mMaxAnisotropy), static_cast<double>(read.mMaxAnisotropy));
    }
    if (read.mKeepHostData != mKeepHostData) {
        log.warning("Keep host data mismatch for texture '%s': %s(expected)!=%s(found) ", name,
                    boolText(mKeepHostData), boolText(read.mKeepHostData));
    }
}

// Takes the values as read, without range checks, so getters may return modes or formats outside
// the named constants. Surfaces and mMemorySize are untouched; run computeMemorySize afterwards
// for an estimate that fits the new extents.
void Texture::store(const Fields& read) {
    mMipMap = read.mMipMap;
    mMipMapMin = read.mMipMapMin;
    mFiltering = read.mFiltering;
    mMode = read.mMode;
    mFormat = read.mFormat;
    mWrapping.mFlags = read.mWrapping;
    setBorderColor(read.mBorderColor[0], read.mBorderColor[1], read.mBorderColor[2], read.mBorderColor[3]);
    mWidth = read.mWidth;
    mHeight = read.mHeight;
    mDepth = read.mDepth;
    mMaxAnisotropy = read.mMaxAnisotropy;
    mKeepHostData = read.mKeepHostData;
}

} // namespace norvo::texture
