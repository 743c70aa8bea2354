/*
 * Tracks where one vertex attribute is drawn from and derives the OpenGL values that describe it.
 * An attribute starts at host memory, placeInBuffer records a copy in a buffer object, and commit
 * makes drawing use that copy; returnToHost leads back from either state. No OpenGL call is made
 * here, so creating, filling and deleting buffer objects is up to the caller.
 */
#include "renderer/gl/GLVertexAttribute.h"

namespace norvo::renderer::gl {

GLVertexAttribute::GLVertexAttribute(geometry::AttributeMapping mapping)
    : BufferAttribute(mapping), mTarget(mapping == geometry::INDEX ? GL_ELEMENT_ARRAY_BUFFER : GL_ARRAY_BUFFER) {
    deriveDeviceFields();
}

GLVertexAttribute::~GLVertexAttribute() = default;

void GLVertexAttribute::copyLayout(const geometry::VertexAttribute& source) {
    BufferAttribute::copyLayout(source);
    deriveDeviceFields();
}

void GLVertexAttribute::copyLayout(const BufferAttribute& source) {
    BufferAttribute::copyLayout(source);
    deriveDeviceFields();
}

// Must run after each change of format or usage, since both derived fields are stored rather than
// computed on request.
void GLVertexAttribute::deriveDeviceFields() {
    mBufferUsage = isStatic() ? GL_STATIC_DRAW : GL_DYNAMIC_DRAW;
    mGLType = glType(getFormat());
}

const void* GLVertexAttribute::getArrayPointer() const {
    // While the object is bound, OpenGL takes the pointer argument as a byte offset into it, so
    // the offset travels as a pointer value.
    if (mLocation == LOCATION_DEVICE) {
        return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(mOffset));
    }
    return getHostData();
}

bool GLVertexAttribute::isDrawable() const {
    if (mLocation == LOCATION_DEVICE) {
        return mBufferObject != 0;
    }
    return getHostData() != nullptr && getHostDataSize() >= getByteSize();
}

// Drawing still uses the host bytes until commit, so they must stay valid that long.
void GLVertexAttribute::placeInBuffer(GLuint bufferObject, std::uint64_t offset, std::uint64_t bytes) {
    mBufferObject = bufferObject;
    mOffset = offset;
    mDeviceBytes = bytes;
    mLocation = LOCATION_COPIED;
}

// Only forgets the object's name; the caller deletes the object if nobody else uses it.
void GLVertexAttribute::returnToHost() {
    mBufferObject = 0;
    mOffset = 0;
    mDeviceBytes = 0;
    mLocation = LOCATION_HOST;
}

bool GLVertexAttribute::commit() {
    if (mLocation != LOCATION_COPIED || mBufferObject == 0) {
        return false;
    }
    mLocation = LOCATION_DEVICE;
    return true;
}

void GLVertexAttribute::makeDynamic() {
    setUsage(geometry::VertexAttribute::USAGE_DYNAMIC);
    deriveDeviceFields();
}

GLenum GLVertexAttribute::glType(Format format) {
    switch (format) {
    case geometry::VertexAttribute::FORMAT_FLOAT32:
        return GL_FLOAT;
    case geometry::VertexAttribute::FORMAT_INT32:
        return GL_INT;
    case geometry::VertexAttribute::FORMAT_UINT32:
        return GL_UNSIGNED_INT;
    case geometry::VertexAttribute::FORMAT_INT16:
        return GL_SHORT;
    case geometry::VertexAttribute::FORMAT_UINT16:
        return GL_UNSIGNED_SHORT;
    case geometry::VertexAttribute::FORMAT_UINT8:
        return GL_UNSIGNED_BYTE;
    }
    return 0;
}

} // namespace norvo::renderer::gl
