/*
 * Stamps renderer-built data with its maker's serial and generation; the validity test compares
 * the generation alone.
 */
#include "renderer/TextureData.h"

#include "renderer/Renderer.h"

namespace norvo::renderer {

NORVO_DEFINE_TYPE(TextureData, "TextureData", &core::Object::sType)

RenderData::RenderData(const Renderer* owner)
    : mRendererSerial(owner != nullptr ? owner->getSerial() : 0),
      mGeneration(owner != nullptr ? owner->getGeneration() : 0) {}

RenderData::~RenderData() = default;

bool RenderData::isOf(const Renderer* renderer) const {
    // Generation 0 marks data made without an owner, so it matches no renderer.
    return renderer != nullptr && mGeneration != 0 && renderer->getGeneration() == mGeneration;
}

bool RenderData::isOfCurrentRenderer() const {
    return isOf(Renderer::peekInstance());
}

TextureData::~TextureData() = default;

} // namespace norvo::renderer
