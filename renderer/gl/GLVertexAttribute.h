#pragma once
// A vertex-buffer attribute with what OpenGL draws it from: host memory, or
// a range of a vertex-buffer object.

#include "geometry/BufferAttribute.h"
#include "renderer/gl/GLHeaders.h"

#include <cstdint>

namespace norvo::renderer::gl {

class GLVertexAttribute : public BufferAttribute {
public:
    enum Location : std::int32_t {
        // Drawn from host memory.
        LOCATION_HOST = 1,
        // Copied into a buffer object, not yet drawn from there.
        LOCATION_COPIED = 2,
        // Drawn from the buffer object.
        LOCATION_DEVICE = 4,
    };

    // Empty, at host memory: the target follows from the mapping.
    explicit GLVertexAttribute(geometry::AttributeMapping mapping);
    ~GLVertexAttribute() override;

    // Also recompute the OpenGL type and buffer usage.
    void copyLayout(const geometry::VertexAttribute& source) override;
    void copyLayout(const BufferAttribute& source) override;

    Location getLocation() const { return mLocation; }
    GLuint getBufferObject() const { return mBufferObject; }
    GLenum getTarget() const { return mTarget; }
    GLenum getBufferUsage() const { return mBufferUsage; }
    std::uint64_t getOffset() const { return mOffset; }
    // Bytes of the attribute's range in its buffer object (0 without one).
    std::uint64_t getDeviceBytes() const { return mDeviceBytes; }
    GLenum getGLType() const { return mGLType; }
    // What OpenGL is given: the offset at LOCATION_DEVICE, the host bytes
    // otherwise (null once they are gone).
    const void* getArrayPointer() const;
    // Drawable from where it is: from the device, or from host bytes that
    // hold the whole layout.
    bool isDrawable() const;

    // Bytes copied into a buffer object at an offset: LOCATION_COPIED.
    void placeInBuffer(GLuint bufferObject, std::uint64_t offset, std::uint64_t bytes);
    // Back to host memory, without a buffer object.
    void returnToHost();
    // LOCATION_COPIED becomes LOCATION_DEVICE; true when it did.
    bool commit();
    // Makes the attribute dynamic data (the private attributes of skinned buffers).
    void makeDynamic();

    // The OpenGL type of a format 1 to 6; 0 otherwise.
    static GLenum glType(Format format);
    // The type glDrawElements is given for index values of a format: the
    // unsigned type of the same size (signed values are checked to be
    // non-negative before they are drawn), 0 for floats and unknown formats.
    static GLenum indexType(Format format);
    // Why OpenGL's call for the mapping refuses this layout (or reads more
    // than it holds: normals are always 3 values, indices tightly packed);
    // null when it accepts it. Mappings without a fixed-function array are
    // never refused here.
    static const char* refusal(geometry::AttributeMapping mapping, std::int32_t components, std::int32_t stride,
                               Format format);
    const char* refusal() const { return refusal(getMapping(), getComponents(), getStride(), getFormat()); }

private:
    void deriveDeviceFields();

    Location mLocation = LOCATION_HOST;
    GLuint mBufferObject = 0;
    GLenum mTarget;
    GLenum mBufferUsage = GL_STATIC_DRAW;
    std::uint64_t mOffset = 0;
    std::uint64_t mDeviceBytes = 0;
    GLenum mGLType = GL_FLOAT;
};

} // namespace norvo::renderer::gl
