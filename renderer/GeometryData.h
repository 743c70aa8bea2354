#pragma once
// A mesh's renderer-side geometry: its vertex buffer and the index ranges
// to draw, made on the mesh's first draw.

#include "renderer/TextureData.h"

#include <cstdint>

namespace norvo::scene {
class Mesh;
}

namespace norvo::renderer {

class GeometryData : public RenderData {
public:
    static const ::core::Type sType;
    const ::core::Type& getType() const override { return sType; }

    explicit GeometryData(const Renderer* owner) : RenderData(owner) {}
    ~GeometryData() override;

    // Builds the geometry again from the mesh, refreshing its vertex buffer.
    virtual void rebuild(scene::Mesh& mesh) = 0;
    // With exactly one range, sets its index count and returns true; false
    // (and nothing changed) otherwise.
    virtual bool setIndexCount(std::int32_t count) = 0;
    // What identifies the vertex arrays drawing sets up (equal for geometries
    // that share them); this geometry unless a renderer knows better.
    virtual const void* getVertexSource() const { return this; }
};

} // namespace norvo::renderer
