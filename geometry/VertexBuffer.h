#pragma once
// The renderer's vertex buffer made from mesh data: one attribute per
// mapping, shared between buffers through the attribute's owner count, and
// a version that changes whenever the buffer is built or refreshed (drawing
// sets up its vertex arrays again only then).

#include "geometry/AttributeMapping.h"
#include "geometry/BufferAttribute.h"
#include "object/Object.h"

#include <array>
#include <cstdint>

namespace norvo::renderer {

class VertexBuffer : public core::Object {
public:
    // Takes a fresh version.
    VertexBuffer();
    VertexBuffer(const VertexBuffer&) = delete;
    VertexBuffer& operator=(const VertexBuffer&) = delete;
    // Drops this buffer's hold on every attribute; an attribute held by no
    // buffer any more is deleted.
    ~VertexBuffer() override;

    // The attribute of a mapping, or null (also for a mapping outside 0..15).
    BufferAttribute* getAttribute(geometry::AttributeMapping mapping) const;
    // The mask bits of the mappings that have an attribute.
    std::uint32_t getAttributeMask() const;

    // Never 0; every buffer built or refreshed takes the next number of one
    // process-wide counter.
    std::uint32_t getVersion() const { return mVersion; }

    // Tells the buffer that the attribute at mapping changed: source holds
    // the new bytes (it may be that attribute itself). Here the bytes are
    // copied into the attribute's host data when they are another
    // attribute's of the same size; the renderer's buffers also copy them
    // into their device buffers.
    virtual void uploadAttribute(geometry::AttributeMapping mapping, const BufferAttribute& source);

    // Holds attribute at mapping (adding an owner) in place of the previous
    // one (removing an owner; deleted at 0). Null empties the slot. A slot
    // that changes takes a new version, so drawing sets its arrays up anew.
    // A mapping outside 0..15 is ignored.
    void setAttribute(geometry::AttributeMapping mapping, BufferAttribute* attribute);
    // A new attribute at the source's mapping with the source's layout and a
    // private copy of its bytes, held in place of the previous one. Throws
    // IllegalArgumentException for a mapping outside 0..15.
    BufferAttribute& setAttributeCopy(const geometry::VertexAttribute& source);

protected:
    void takeNewVersion();

private:
    std::array<BufferAttribute*, geometry::kAttributeCount> mAttributes{};
    std::uint32_t mVersion;
};

} // namespace norvo::renderer
