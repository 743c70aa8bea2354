/*
 * Holds the settings of one texture unit and moves them to and from streams. serialize writes the
 * fields in a fixed order, then the texture's name and the texture's own record. Three reading
 * paths share readFields and readTexture and differ in how the Object part is read and whether a
 * meaning follows the matrix. readTexture uses the name to look in the texture pool before reading
 * the record, so that stages naming the same registered texture end up sharing one instance. That
 * lookup runs under the pool's lock.
 */
#include "texture/Stage.h"

#include "core/Logger.h"
#include "object/ObjectFactory.h"
#include "object/Serializer.h"
#include "object/Stream.h"
#include "texture/TexturePool.h"

#include <mutex>
#include <string>

namespace norvo::texture {

NORVO_DEFINE_TYPE(Stage, "Stage", &core::Object::sType)
NORVO_REGISTER_FACTORY(Stage)
NORVO_DEFINE_SERIALIZABLE(Stage, Stage::Deserializer_1, Stage::Deserializer_2, Stage::Deserializer_3)

Stage::Stage() = default;

Stage::~Stage() = default;

void Stage::copyFrom(const Stage& other) {
    mTexture = other.mTexture;
    mMode = other.mMode;
    mScale = other.mScale;
    mTexgen = other.mTexgen;
    mUVSet = other.mUVSet;
    mMatrixEnabled = other.mMatrixEnabled;
    // With the flag off, this stage's old matrix stays in place and comes back into view if the
    // flag is enabled later.
    if (mMatrixEnabled) {
        mMatrix = other.mMatrix;
    }
}

bool Stage::equals(const Stage& other) const {
    return mMode == other.mMode && mScale == other.mScale && mTexture == other.mTexture &&
           mTexgen == other.mTexgen && mUVSet == other.mUVSet && mMatrixEnabled == other.mMatrixEnabled;
}

// The order of the writes is the stream layout, and readFields with a meaning followed by
// readTexture must mirror it exactly. A new field therefore needs a new version and its own
// deserializer, or older streams would be read out of step.
void Stage::serialize(stream::Stream& stream, core::Serializer& serializer) const {
    core::writeSUID(*this, stream, kSerialVersionUID);
    Object::serialize(stream, serializer);
    core::checkWrite(*this, stream.writeRaw4(&mMode), "Stage::mMode");
    core::checkWrite(*this, stream.writeRaw4(&mScale), "Stage::mScale");
    core::checkWrite(*this, stream.writeInt32(static_cast<std::int32_t>(mTexgen.mFlags)), "Stage::mTexgen::mFlags");
    core::checkWrite(*this, stream.writeInt32(mUVSet), "Stage::mUVSet");
    core::checkWrite(*this, stream.writeBool(mMatrixEnabled), "Stage::mMatrixEnabled");
    core::checkWrite(*this, mMatrix.write(stream), "Stage::mMatrix");
    core::checkWrite(*this, stream.writeRaw4(&mMeaning), "Stage::mMeaning");
    const std::string name = mTexture ? mTexture->getName() : std::string();
    core::checkWrite(*this, stream.writeString(name), "Stage::texture name");
    core::writeObject(serializer, mTexture.get(), stream, true);
}

// The oldest layout has the same stage fields as version 2; what differs is the Object part, read
// here in its legacy form.
void Stage::deserializeLegacy(stream::Stream& stream, core::Serializer& serializer) {
    Object::deserializeLegacy(stream, serializer);
    readFields(stream, false);
    readTexture(stream, serializer);
}

void Stage::Deserializer_2::read(Stage& stage, stream::Stream& stream, core::Serializer& serializer) const {
    stage.Object::deserialize(stream, serializer);
    // Streams of this version carry no meaning, so mMeaning keeps the value the stage already had,
    // PM_NONE for a new one.
    stage.readFields(stream, false);
    stage.readTexture(stream, serializer);
}

void Stage::Deserializer_3::read(Stage& stage, stream::Stream& stream, core::Serializer& serializer) const {
    stage.Object::deserialize(stream, serializer);
    stage.readFields(stream, true);
    stage.readTexture(stream, serializer);
}

void Stage::readFields(stream::Stream& stream, bool withMeaning) {
    core::checkRead(*this, stream.readRaw4(&mMode), "Stage::mMode");
    core::checkRead(*this, stream.readRaw4(&mScale), "Stage::mScale");
    // The flags travel as a signed integer; casting back restores all 32 bits, the top one
    // included.
    std::int32_t texgen = 0;
    core::checkRead(*this, stream.readInt32(texgen), "Stage::mTexgen::mFlags");
    mTexgen.mFlags = static_cast<std::uint32_t>(texgen);
    core::checkRead(*this, stream.readInt32(mUVSet), "Stage::mUVSet");
    core::checkRead(*this, stream.readBool(mMatrixEnabled), "Stage::mMatrixEnabled");
    core::checkRead(*this, mMatrix.read(stream), "Stage::mMatrix");
    if (withMeaning) {
        core::checkRead(*this, stream.readRaw4(&mMeaning), "Stage::mMeaning");
    }
}

void Stage::readTexture(stream::Stream& stream, core::Serializer& serializer) {
    std::string textureName;
    // The stream's own record decides; a name that cannot be read is empty.
    (void)stream.readString(textureName);
    // This call can have a side effect: a name mapper that reports true is removed from the
    // serializer by poolName.
    const std::string name = Texture::poolName(serializer, textureName);

    // A stage without a texture writes an empty name and a null record: the
    // pool's entry for "" (an unnamed texture read earlier) is not its texture.
    if (textureName.empty()) {
        ::core::SmartPtr<Texture> texture(core::readObjectAs<Texture>(serializer, stream));
        setTexture(texture.get());
        return;
    }
    TexturePool& pool = *TexturePool::getInstance();
    // Held from the lookup until a new texture has been read, so that no other thread taking this
    // lock can register the same name in between.
    std::unique_lock<::core::CriticalSection> lock(pool.getLock());
    ::core::SmartPtr<Texture> registered = pool.get(name.c_str());
    ::core::SmartPtr<Texture> texture;
    if (registered) {
        // A registered texture needs no such protection: the smart pointer keeps it alive while
        // its record is read, and other threads can use the pool meanwhile.
        lock.unlock();
        Texture* read = core::readObjectAs<Texture>(serializer, stream, registered.get());
        // The record still has to be consumed to keep the stream in step, but whichever instance
        // it yields, the stage gets the registered one.
        if (read != registered.get()) {
            logging::engineLog().warning("Deserialized texture mismatch! (different texture instance read)");
        }
        texture = registered;
    } else {
        // Reading a new texture takes the same lock again on this thread; the
        // guard releases it on every path, exceptions included.
        texture = core::readObjectAs<Texture>(serializer, stream);
        lock.unlock();
    }
    setTexture(texture.get());
}

} // namespace norvo::texture
