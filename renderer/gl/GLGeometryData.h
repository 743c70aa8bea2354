#pragma once
// The OpenGL geometry of a mesh: the vertex buffer it is drawn from (the
// mesh data's, or its skin's for a skinned mesh) and the index ranges, one
// per skin partition when a shader skins the mesh.

#include "core/SmartPtr.h"
#include "renderer/GeometryData.h"
#include "renderer/gl/GLHeaders.h"
#include "renderer/gl/GLVertexBuffer.h"

#include <cstdint>
#include <vector>

namespace norvo::geometry {
class Skin;
class SkinData;
class SkinPartition;
} // namespace norvo::geometry

namespace norvo::renderer::gl {

class GLRenderer;

class GLGeometryData : public GeometryData {
public:
    static const ::core::Type sType;
    const ::core::Type& getType() const override { return sType; }

    struct Range {
        GLenum mPrimitive;
        std::int32_t mFirst;
        std::int32_t mCount;
        // The partition whose bones a shader loads for this range; none
        // unless the mesh is skinned in a shader.
        const geometry::SkinPartition* mPartition;
    };

    // Builds the mesh data's vertex buffer on first use, the skin's derived
    // buffer, and the ranges. Throws core::IllegalArgumentException for a
    // mesh without mesh data, and what building the buffers throws.
    GLGeometryData(scene::Mesh& mesh, GLRenderer& renderer);
    ~GLGeometryData() override;

    void rebuild(scene::Mesh& mesh) override;
    // Also false for a count that is negative or reaches past the indices.
    bool setIndexCount(std::int32_t count) override;

    GLRenderer* getRenderer() const { return mRenderer; }
    const std::vector<Range>& getRanges() const { return mRanges; }
    GLVertexBuffer* getVertexBuffer() const { return mVertexBuffer.get(); }
    const void* getVertexSource() const override { return mVertexBuffer.get(); }
    geometry::Skin* getSkin() const { return mSkin.get(); }
    bool isSoftwareSkinned() const { return mSoftwareSkinning; }

    // The set of lights (GLLightSets) the mesh's light list with this
    // revision held when the renderer last described its pass; a record
    // of another revision or generation means nothing.
    struct LightsSeen {
        std::uint64_t mRevision = 0;
        std::uint32_t mGeneration = 0;
        std::uint32_t mSet = 0;
    };
    LightsSeen& lightsSeen() { return mLightsSeen; }

    // OpenGL's primitive for a mesh primitive type 0 to 7 (GL_POINTS, also 0,
    // for any other value).
    static GLenum primitiveOf(std::int32_t type);

private:
    void construct(scene::Mesh& mesh, bool refresh);
    bool canSkinOnTheGPU(const scene::Mesh& mesh) const;
    // Drops ranges that would read past the indices or whose indices name a
    // vertex past the vertex arrays, each with a warning.
    void validateRanges(const scene::Mesh& mesh);
    // Warns about each array OpenGL refuses (drawing leaves it out) and
    // drops every range when the positions or the indices are refused or
    // the positions are missing: nothing of such a mesh can be drawn.
    void checkArrays(const scene::Mesh& mesh);
    // Index values [first, end) of the range, from host memory, else read
    // back from the buffer object; false when neither can be read.
    bool readIndices(const GLVertexAttribute& indices, std::int64_t first, std::int64_t end,
                     std::vector<std::uint8_t>& bytes) const;

    GLRenderer* mRenderer;
    std::vector<Range> mRanges;
    ::core::SmartPtr<GLVertexBuffer> mVertexBuffer;
    // Held, so the ranges' partitions live as long as the geometry.
    ::core::SmartPtr<geometry::Skin> mSkin;
    ::core::SmartPtr<geometry::SkinData> mSkinData;
    bool mSoftwareSkinning = false;
    LightsSeen mLightsSeen;
};

} // namespace norvo::renderer::gl
