/*
 * Tracks where a vertex attribute is drawn from and translates its format and usage into OpenGL
 * constants. An attribute starts in host memory, placeInBuffer records a buffer object and range
 * for it, commit lets drawing use that range, and returnToHost undoes both from whatever state it
 * is in. Nothing here calls OpenGL: whoever places the attribute must already have filled the
 * buffer object and must delete it.
 */
#include "renderer/gl/GLVertexAttribute.h"

namespace norvo::renderer::gl {

// The target is fixed here and no later method changes it. The usage and type are derived at once,
// so they match the layout the base class starts with.
GLVertexAttribute::GLVertexAttribute(geometry::AttributeMapping mapping)
    : BufferAttribute(mapping), mTarget(mapping == geometry::INDEX ? GL_ELEMENT_ARRAY_BUFFER : GL_ARRAY_BUFFER) {
    deriveDeviceFields();
}

GLVertexAttribute::~GLVertexAttribute() = default;

void GLVertexAttribute::copyLayout(const geometry::VertexAttribute& source) {
    // The base copy must come first, because deriveDeviceFields reads the format and usage it has
    // just stored.
    BufferAttribute::copyLayout(source);
    deriveDeviceFields();
}

void GLVertexAttribute::copyLayout(const BufferAttribute& source) {
    BufferAttribute::copyLayout(source);
    deriveDeviceFields();
}

void GLVertexAttribute::deriveDeviceFields() {
    mBufferUsage = isStatic() ? GL_STATIC_DRAW : GL_DYNAMIC_DRAW;
    // Index values take the unsigned type of their size: FORMAT_INT16 gives GL_UNSIGNED_SHORT for
    // INDEX but GL_SHORT for other mappings.
    mGLType = getMapping() == geometry::INDEX ? indexType(getFormat()) : glType(getFormat());
}

const void* GLVertexAttribute::getArrayPointer() const {
    if (mLocation == LOCATION_DEVICE) {
        // With a buffer object bound, OpenGL reads the pointer argument as a byte offset into it,
        // so offset 1200 is passed as the address 1200 and must never be dereferenced.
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

void GLVertexAttribute::placeInBuffer(GLuint bufferObject, std::uint64_t offset, std::uint64_t bytes) {
    mBufferObject = bufferObject;
    mOffset = offset;
    mDeviceBytes = bytes;
    mLocation = LOCATION_COPIED;
}

void GLVertexAttribute::returnToHost() {
    mBufferObject = 0;
    mOffset = 0;
    mDeviceBytes = 0;
    mLocation = LOCATION_HOST;
}

bool GLVertexAttribute::commit() {
    // An attribute at host memory or already on the device is left alone, so a repeated commit
    // returns false and changes nothing.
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
    // 0 is no valid type constant here, and refusal relies on it to recognise an unknown format.
    return 0;
}

GLenum GLVertexAttribute::indexType(Format format) {
    switch (format) {
    case geometry::VertexAttribute::FORMAT_INT32:
    case geometry::VertexAttribute::FORMAT_UINT32:
        return GL_UNSIGNED_INT;
    case geometry::VertexAttribute::FORMAT_INT16:
    case geometry::VertexAttribute::FORMAT_UINT16:
        return GL_UNSIGNED_SHORT;
    case geometry::VertexAttribute::FORMAT_UINT8:
        return GL_UNSIGNED_BYTE;
    default:
        return 0;
    }
}

const char* GLVertexAttribute::refusal(geometry::AttributeMapping mapping, std::int32_t components,
                                       std::int32_t stride, Format format) {
    using VA = geometry::VertexAttribute;
    const bool isUnsigned =
        format == VA::FORMAT_UINT8 || format == VA::FORMAT_UINT16 || format == VA::FORMAT_UINT32;
    // This test comes first, so the cases below only see the six known formats.
    if (glType(format) == 0) {
        return "an unknown value format";
    }
    switch (mapping) {
    case geometry::POSITION:
        // glVertexPointer: 2 to 4 values of GL_SHORT, GL_INT or GL_FLOAT.
        if (components < 2) {
            return "fewer than 2 values per vertex";
        }
        return isUnsigned ? "unsigned values" : nullptr;
    case geometry::NORMAL:
        // glNormalPointer reads 3 values whatever the layout says.
        if (components != 3) {
            return "other than 3 values per vertex";
        }
        return isUnsigned ? "unsigned values" : nullptr;
    case geometry::COLOR:
        // glColorPointer: 3 or 4 values of any type.
        return components < 3 ? "fewer than 3 values per vertex" : nullptr;
    case geometry::INDEX:
        if (indexType(format) == 0) {
            return "float values";
        }
        // glDrawElements reads one value after the other, without a stride.
        if (components != 1 || stride != static_cast<std::int32_t>(elementSize(format))) {
            return "values that are not tightly packed";
        }
        return nullptr;
    default:
        if (mapping >= geometry::TEXCOORD0 && mapping <= geometry::TEXCOORD7) {
            // glTexCoordPointer: 1 to 4 values of GL_SHORT, GL_INT or GL_FLOAT.
            return isUnsigned ? "unsigned values" : nullptr;
        }
        return nullptr;
    }
}

} // namespace norvo::renderer::gl
