/*
 * Manages nine texture stages that the property creates itself and keeps for its whole life.
 * Cloning, applying and reading fill existing stages rather than replace them, so a pointer from
 * getStage still refers to the same stage afterwards. The stream holds only stages with a texture,
 * each preceded by its index, so gaps survive a round trip.
 */
#include "scene/properties/TextureProperty.h"

#include "object/ObjectFactory.h"
#include "object/Serializer.h"
#include "object/Stream.h"
#include "renderer/ShaderParameter.h"
#include "renderer/State.h"

#include <algorithm>

namespace norvo::scene::properties {

NORVO_DEFINE_TYPE(TextureProperty, "TextureProperty", &Property::sType)
NORVO_REGISTER_FACTORY(TextureProperty)
NORVO_DEFINE_SERIALIZABLE(TextureProperty, TextureProperty::Deserializer_1, TextureProperty::Deserializer_2)

namespace {
constexpr const char* kCountLabel = "TextureProperty::stage count";
constexpr const char* kIndexLabel = "TextureProperty::mStages[]::index";
constexpr const char* kStageLabel = "TextureProperty::mStages[]";
// An entry is at least its index and a null object record.
constexpr std::size_t kMinEntrySize = 4 + 12;
} // namespace

TextureProperty::TextureProperty(std::string name) : Property(KIND_TEXTURE, std::move(name)) {
    // All nine stages are created here, and the other methods dereference them without a null
    // check. The meanings are consecutive, so stage 3 gets PM_TEXTURE_STAGE_FIRST + 3.
    for (std::int32_t i = 0; i < kStageCount; ++i) {
        mStages[i] = new texture::Stage();
        mStages[i]->setMode(texture::Stage::kModeModulate);
        mStages[i]->setMeaning(renderer::PM_TEXTURE_STAGE_FIRST + i);
    }
}

TextureProperty::~TextureProperty() = default;

texture::Stage* TextureProperty::getStage(std::int32_t index) const {
    return index >= 0 && index < kStageCount ? mStages[index].get() : nullptr;
}

void TextureProperty::copyTo(core::Object& copy, core::CloningOptions& options) const {
    Property::copyTo(copy, options);
    if (auto* target = dynamic_cast<TextureProperty*>(&copy)) {
        for (std::int32_t i = 0; i < kStageCount; ++i) {
            texture::Stage& stage = *target->mStages[i];
            stage.copyFrom(*mStages[i]);
            // Matrix and meaning are set after copyFrom, so the clone ends with this stage's
            // values whatever copyFrom does with them. applyTo makes no such calls.
            stage.setMatrix(mStages[i]->getMatrix());
            stage.setMeaning(mStages[i]->getMeaning());
        }
    }
}

void TextureProperty::applyTo(renderer::StateSet& states) const {
    renderer::TextureState& textures = states.getTextureState();
    // With 4 units, stages 4 to 8 are not applied; with 16, units 9 to 15 are left as they are.
    const std::int32_t units = std::min(textures.getUnitCount(), kStageCount);
    for (std::int32_t i = 0; i < units; ++i) {
        if (texture::Stage* requested = textures.getStage(i)) {
            requested->copyFrom(*mStages[i]);
        }
    }
}

void TextureProperty::writeFields(stream::Stream& stream, core::Serializer& serializer) const {
    stream::CountedList list(stream);
    checkSerialize(list.placeholderWritten(), kCountLabel);
    std::int32_t count = 0;
    for (std::int32_t i = 0; i < kStageCount; ++i) {
        // A stage without a texture is left out with all its settings, so reading leaves that
        // stage as it was. With textures on stages 0 and 3, the count is 2 and the entries carry
        // indices 0 and 3.
        if (mStages[i]->getTexture() == nullptr) {
            continue;
        }
        checkSerialize(stream.writeInt32(i), kIndexLabel);
        core::writeObject(serializer, mStages[i].get(), stream, false);
        ++count;
    }
    // finish fills in the count reserved above, now that the textured stages have been counted.
    checkSerialize(list.finish(count), kCountLabel);
}

// Mirrors writeFields: a count, then pairs of index and stage record. Entries may come in any
// order, and a repeated index reads into the same stage again.
void TextureProperty::readFields(stream::Stream& stream, core::Serializer& serializer) {
    std::int32_t count = 0;
    checkDeserialize(stream.readCount(count, kMinEntrySize), kCountLabel);
    for (std::int32_t entry = 0; entry < count; ++entry) {
        std::int32_t index = 0;
        checkDeserialize(stream.readInt32(index), kIndexLabel);
        // The index picks the stage the record is read into.
        checkDeserialize(index >= 0 && index < kStageCount, kIndexLabel);
        texture::Stage* stage = mStages[index].get();
        // Read into the stage itself: a back-reference naming another object
        // would leave the stage unread while claiming success.
        core::Serializable* read = core::readObject(serializer, stage->getType(), stage, stream);
        // A null result is accepted and reading goes on with the next entry; any object other than
        // the chosen stage fails the check.
        checkDeserialize(read == nullptr || read == stage, kStageLabel);
    }
}

} // namespace norvo::scene::properties
