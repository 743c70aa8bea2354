#pragma once
// Renderer-side data: what a renderer builds from an engine object (a
// texture, a mesh) and attaches to it. The data remembers which renderer
// instance made it, because objects such as the texture pool's outlive
// renderers: data of a renderer that is gone (or of another one) names
// device objects of a dead context and must be rebuilt, never bound.

#include "object/Object.h"

#include <cstdint>

namespace norvo::renderer {

class Renderer;

class RenderData : public core::Object {
public:
    // owner may be null: data that belongs to no renderer is never current.
    explicit RenderData(const Renderer* owner);
    ~RenderData() override;

    // The serial of the renderer that made this data (Renderer::getSerial), 0 for none.
    std::uint64_t getRendererSerial() const { return mRendererSerial; }
    // The renderer initialisation the data was made in (Renderer::getGeneration).
    std::uint64_t getGeneration() const { return mGeneration; }
    // True when renderer is the very instance that made this data, in the
    // same initialisation: after a reinitialisation its names are of a
    // context that is gone.
    bool isOf(const Renderer* renderer) const;
    // True while the renderer that made this data is the renderer singleton.
    bool isOfCurrentRenderer() const;

private:
    std::uint64_t mRendererSerial;
    std::uint64_t mGeneration;
};

// A texture's renderer-side copy (for OpenGL one texture object).
class TextureData : public RenderData {
public:
    static const ::core::Type sType;
    const ::core::Type& getType() const override { return sType; }

    explicit TextureData(const Renderer* owner) : RenderData(owner) {}
    ~TextureData() override;

    // Uploads mip level `level` of every surface of the texture; false when
    // some surface has no such level (or the level is negative).
    virtual bool uploadLevel(std::int32_t level) = 0;
};

} // namespace norvo::renderer
