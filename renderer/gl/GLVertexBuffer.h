#pragma once
// The OpenGL vertex buffer of mesh data: one GLVertexAttribute per mapping,
// packed into vertex-buffer objects where the driver allows it (static data,
// dynamic data and indices each in a buffer object of their own) and drawn
// from host memory otherwise. A skinned mesh gets a derived buffer that
// shares the unskinned attributes and owns copies of the ones the CPU
// rewrites.

#include "core/SmartPtr.h"
#include "geometry/VertexBuffer.h"
#include "renderer/gl/GLHeaders.h"
#include "renderer/gl/GLVertexAttribute.h"

#include <cstdint>

namespace norvo::geometry {
class MeshData;
}

namespace norvo::renderer::gl {

class GLRenderer;
struct GLDispatch;
struct BufferObjectEntries;

class GLVertexBuffer : public VertexBuffer {
public:
    // The attributes of every mapping in the mesh data's mask whose layout
    // can be drawn, placed into buffer objects where possible. Throws
    // core::Exception "Unable to download attribute data to device VBO"
    // when a copy into a buffer object fails.
    static ::core::SmartPtr<GLVertexBuffer> fromMeshData(GLRenderer& renderer, geometry::MeshData& mesh);
    // Shares the source's attributes of the mappings outside privateMask;
    // those inside get dynamic private copies, packed into buffer objects
    // of this buffer.
    static ::core::SmartPtr<GLVertexBuffer> derivedFrom(GLRenderer& renderer, GLVertexBuffer& source,
                                                        std::uint32_t privateMask);

    // Deletes the buffer objects only this buffer uses (while the renderer
    // that made them lives).
    ~GLVertexBuffer() override;

    GLVertexAttribute* getGLAttribute(geometry::AttributeMapping mapping) const {
        return static_cast<GLVertexAttribute*>(getAttribute(mapping));
    }
    // Whether renderer made this buffer's objects in its current initialisation.
    bool isOf(const GLRenderer& renderer) const;
    // Set once any attribute is drawn from a buffer object.
    bool hasDeviceData() const { return mDeviceData; }
    // True when a vertex, normal or colour array drawn from host memory has
    // lost its bytes (the mesh data reallocated or freed them): OpenGL still
    // holds the old address until the arrays are set up again.
    bool hasExpiredHostArrays() const;

    // Copies the source's bytes into the attribute's host data and, when the
    // attribute lives in a buffer object, into that (which stays bound).
    void uploadAttribute(geometry::AttributeMapping mapping, const BufferAttribute& source) override;
    // Rebuilds the attributes from the mesh data and takes a new version.
    virtual void refresh(geometry::MeshData& mesh);
    // Attributes copied into buffer objects are drawn from there.
    void commit();
    // The mesh data freed these host bytes: the attributes no longer point at them.
    void forgetHostData(std::uint32_t mask);

    static constexpr std::uint32_t kAllMappings = (1u << geometry::kAttributeCount) - 1;
    static constexpr std::uint32_t kIndexMask = 1u << geometry::INDEX;

protected:
    explicit GLVertexBuffer(GLRenderer& renderer);

private:
    // The attributes of the mesh data's mask, then the three packs.
    void build(geometry::MeshData& mesh);
    // Static, dynamic and index attributes among mask, each group released
    // and packed into a buffer object of its own.
    void packGroups(std::uint32_t mask);
    void pack(std::uint32_t mask);
    void releaseDeviceData(std::uint32_t mask, bool destroying = false);
    // Attributes whose buffer object stays for other users (a skinned buffer
    // shares it, or a neighbour's bytes live there only) take their new host
    // bytes in place, or are packed anew when their size changed.
    void refreshDeviceCopies(std::uint32_t mask);
    // Leaves the mapping empty; its buffer object goes with it unless another
    // attribute (or another buffer holding it) still draws from there.
    void dropAttribute(geometry::AttributeMapping mapping);
    // Every attribute of this buffer drawn from bufferObject returns to host memory.
    void returnToHost(GLuint bufferObject);
    std::uint32_t maskOf(bool staticData, std::uint32_t among) const;
    // The renderer while it is the one that made this buffer's objects.
    GLRenderer* liveRenderer() const;
    const BufferObjectEntries* bufferEntries(const GLRenderer& renderer) const;

    GLRenderer* mRenderer;
    std::uint64_t mRendererGeneration;
    bool mDeviceData = false;
};

} // namespace norvo::renderer::gl
