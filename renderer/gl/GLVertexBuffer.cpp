/*
 * Builds the drawable attributes of a mesh and manages the buffer objects they are packed into.
 * Both factory functions end in packGroups, which releases old objects, updates the ones that must
 * stay and packs the rest; commit then has to run before drawing reads from the new objects.
 * Several attributes can share one object, and an attribute can belong to several buffers, so
 * owner counts and object names are compared before anything is deleted. Where buffer objects are
 * unavailable or cannot be allocated, attributes stay in host memory, but a failed copy into an
 * allocated object throws.
 */
#include "renderer/gl/GLVertexBuffer.h"

#include "core/Exception.h"
#include "core/Logger.h"
#include "geometry/MeshData.h"
#include "renderer/Renderer.h"
#include "renderer/gl/GLEntryPoints.h"
#include "renderer/gl/GLFeature.h"
#include "renderer/gl/GLRenderer.h"

#include <vector>

namespace norvo::renderer::gl {

namespace {

using geometry::AttributeMapping;
using geometry::VertexAttribute;

// Errors left by earlier calls must not be taken for the binding's own.
void drainErrors(const GLDispatch& gl) {
    // The loop is bounded because glGetError can keep reporting an error when no context is
    // current.
    for (int i = 0; i < 64 && gl.GetError() != GL_NO_ERROR; ++i) {
    }
}

AttributeMapping mappingOf(std::int32_t m) {
    return static_cast<AttributeMapping>(m);
}

// Host bytes that hold the attribute's whole layout.
bool hasHostBytes(const GLVertexAttribute& attribute) {
    return attribute.getHostData() != nullptr && attribute.getHostDataSize() >= attribute.getByteSize();
}

} // namespace

// The generation is stored beside the pointer, so a renderer that was initialised again no longer
// counts as the maker of this buffer's objects.
GLVertexBuffer::GLVertexBuffer(GLRenderer& renderer) : mRenderer(&renderer), mRendererGeneration(renderer.getGeneration()) {}

::core::SmartPtr<GLVertexBuffer> GLVertexBuffer::fromMeshData(GLRenderer& renderer, geometry::MeshData& mesh) {
    ::core::SmartPtr<GLVertexBuffer> buffer(new GLVertexBuffer(renderer));
    buffer->build(mesh);
    return buffer;
}

::core::SmartPtr<GLVertexBuffer> GLVertexBuffer::derivedFrom(GLRenderer& renderer, GLVertexBuffer& source,
                                                             std::uint32_t privateMask) {
    ::core::SmartPtr<GLVertexBuffer> buffer(new GLVertexBuffer(renderer));
    // Collects only the mappings copied below. Shared attributes stay out of it, so packGroups
    // leaves the source's buffer objects alone.
    std::uint32_t privateInUse = 0;
    for (std::int32_t m = 0; m < geometry::kAttributeCount; ++m) {
        GLVertexAttribute* attribute = source.getGLAttribute(mappingOf(m));
        if (attribute == nullptr) {
            continue;
        }
        if ((privateMask & geometry::attributeMask(m)) == 0) {
            buffer->setAttribute(mappingOf(m), attribute);
            continue;
        }
        auto* copy = new GLVertexAttribute(mappingOf(m));
        copy->copyLayout(*attribute);
        copy->copyHostData(attribute->getHostData(), attribute->getHostDataSize());
        // Must follow copyLayout, which takes over the source's usage, and precede packGroups,
        // which sorts attributes by usage. The copy thus lands in the dynamic group even when its
        // source is static.
        copy->makeDynamic();
        buffer->setAttribute(mappingOf(m), copy);
        privateInUse |= geometry::attributeMask(m);
    }
    buffer->packGroups(privateInUse);
    return buffer;
}

GLVertexBuffer::~GLVertexBuffer() {
    // Passing true lifts the demand for host bytes, since nothing will be drawn from this buffer
    // again. Objects that a shared attribute uses still survive for the other holder.
    releaseDeviceData(kAllMappings, true);
    for (std::int32_t m = 0; m < geometry::kAttributeCount; ++m) {
        GLVertexAttribute* attribute = getGLAttribute(mappingOf(m));
        // An attribute that another buffer also holds keeps its host pointer, because that buffer
        // may still draw from it.
        if (attribute != nullptr && attribute->getOwnerCount() == 1 && !attribute->ownsHostCopy()) {
            attribute->forgetHostData();
        }
    }
}

bool GLVertexBuffer::hasExpiredHostArrays() const {
    for (const geometry::AttributeMapping mapping : {geometry::POSITION, geometry::NORMAL, geometry::COLOR}) {
        const GLVertexAttribute* attribute = getGLAttribute(mapping);
        // An attribute of length 0 never had bytes to lose, and one that owns its copy does not
        // depend on the mesh, so neither counts as expired.
        if (attribute != nullptr && attribute->getLocation() == GLVertexAttribute::LOCATION_HOST &&
            !attribute->ownsHostCopy() && attribute->getLength() > 0 && attribute->getHostData() == nullptr) {
            return true;
        }
    }
    return false;
}

bool GLVertexBuffer::isOf(const GLRenderer& renderer) const {
    return mRenderer == &renderer && renderer.getGeneration() == mRendererGeneration;
}

GLRenderer* GLVertexBuffer::liveRenderer() const {
    // The serial, not the address: a new renderer may live where the old one did.
    const Renderer* current = Renderer::peekInstance();
    return current == mRenderer && current != nullptr && current->getGeneration() == mRendererGeneration ? mRenderer
                                                                                                  : nullptr;
}

// A null result stands for no usable buffer objects: the feature is unsupported or one of its
// entry points was not found. Callers then keep to host memory and make no buffer call.
const BufferObjectEntries* GLVertexBuffer::bufferEntries(const GLRenderer& renderer) const {
    if (!renderer.getExtensions().isSupported(kFeatureVertexBufferObject)) {
        return nullptr;
    }
    const BufferObjectEntries& entries = renderer.getExtensions().entries().mBufferObjects;
    return allFound(entries) ? &entries : nullptr;
}

// Runs for a new buffer and again on refresh, where attributes that exist already are reused, so
// other buffers sharing them see the new layout too.
void GLVertexBuffer::build(geometry::MeshData& mesh) {
    logging::Logger& log = logging::engineLog();
    for (std::int32_t m = 0; m < geometry::kAttributeCount; ++m) {
        if ((mesh.getMask() & geometry::attributeMask(m)) == 0) {
            continue;
        }
        VertexAttribute& source = mesh.getAttribute(mappingOf(m));
        GLVertexAttribute* attribute = getGLAttribute(mappingOf(m));
        if (source.getHostData() == nullptr && source.getLength() == 0 && attribute != nullptr &&
            attribute->getLocation() != GLVertexAttribute::LOCATION_HOST) {
            // The mesh freed its copy after the upload (which leaves length
            // 0): the device copy and its layout are all there is.
            continue;
        }
        // A source without host bytes passes on its layout alone; with bytes, they must cover
        // length times stride. The product is taken in 64 bits, since 100,000,000 vertices of
        // stride 32 need 3,200,000,000 bytes, more than a signed 32-bit value holds.
        const bool drawable =
            BufferAttribute::isDrawableLayout(source.getLength(), source.getComponents(), source.getStride(),
                                              source.getFormat()) &&
            (source.getHostData() == nullptr ||
             source.getHostDataSize() >= static_cast<std::uint64_t>(source.getLength()) *
                                             static_cast<std::uint64_t>(source.getStride()));
        if (!drawable) {
            log.warning("Vertex attribute %d has a layout that cannot be drawn (length %d, %d components, stride "
                        "%d, format %d) and is left out",
                        m, source.getLength(), source.getComponents(), source.getStride(),
                        static_cast<int>(source.getFormat()));
            // Keeping an attribute from an earlier build would pair old data with the mesh's new
            // arrays, so the mapping is emptied.
            dropAttribute(mappingOf(m));
            continue;
        }
        if (attribute == nullptr) {
            attribute = new GLVertexAttribute(mappingOf(m));
            setAttribute(mappingOf(m), attribute);
        }
        const bool ownsCopy = attribute->ownsHostCopy();
        attribute->copyLayout(source);
        if (ownsCopy) {
            // A private copy never starts sharing the mesh's bytes.
            attribute->copyHostData(source.getHostData(), source.getHostDataSize());
        } else {
            attribute->watchHostData(source);
        }
    }
    packGroups(kAllMappings);
}

std::uint32_t GLVertexBuffer::maskOf(bool staticData, std::uint32_t among) const {
    std::uint32_t mask = 0;
    for (std::int32_t m = 0; m < geometry::kAttributeCount; ++m) {
        const GLVertexAttribute* attribute = getGLAttribute(mappingOf(m));
        // Indices are left out of both usage masks because they need a different buffer target;
        // packGroups gives them a group of their own.
        if (m != geometry::INDEX && attribute != nullptr && attribute->isStatic() == staticData) {
            mask |= geometry::attributeMask(m);
        }
    }
    return mask & among;
}

// The order within a group matters. Release first returns attributes to host memory where their
// object can go, refresh then rewrites the objects that had to stay, and pack places what is left
// without a device copy. The groups are separate because one buffer object gets a single target
// and usage hint.
void GLVertexBuffer::packGroups(std::uint32_t mask) {
    const std::uint32_t groups[] = {maskOf(true, mask), maskOf(false, mask),
                                    getGLAttribute(geometry::INDEX) != nullptr ? (mask & kIndexMask) : 0u};
    for (std::uint32_t group : groups) {
        if (group == 0) {
            continue;
        }
        releaseDeviceData(group);
        refreshDeviceCopies(group);
        pack(group);
    }
}

// Places the eligible attributes of one group back to back in a new buffer object. It first looks
// for the largest set that can be allocated, then copies each attribute and records its offset.
// Attributes that do not fit stay in host memory, so a group may end up split between the two.
void GLVertexBuffer::pack(std::uint32_t mask) {
    // Only attributes with host bytes take part: the others keep their
    // device copy, and no copy ever reads from null.
    const auto eligible = [&](std::int32_t m) -> GLVertexAttribute* {
        GLVertexAttribute* attribute = getGLAttribute(mappingOf(m));
        if (attribute == nullptr || (mask & geometry::attributeMask(m)) == 0 || !attribute->isStoredInHardware() ||
            attribute->getLocation() == GLVertexAttribute::LOCATION_DEVICE || attribute->getByteSize() == 0 ||
            !hasHostBytes(*attribute)) {
            return nullptr;
        }
        return attribute;
    };
    bool anyToPlace = false;
    for (std::int32_t m = 0; m < geometry::kAttributeCount && !anyToPlace; ++m) {
        anyToPlace = eligible(m) != nullptr;
    }
    if (!anyToPlace) {
        // Nothing to place: no name to make and delete again.
        return;
    }

    logging::Logger& log = logging::engineLog();
    GLRenderer* renderer = liveRenderer();
    const BufferObjectEntries* entries = renderer != nullptr ? bufferEntries(*renderer) : nullptr;
    GLuint name = 0;
    if (entries != nullptr) {
        entries->GenBuffers(1, &name);
    }
    // The name is 0 when the renderer is gone, when buffer objects are unusable, or when
    // GenBuffers gave none. All three end in drawing from host memory.
    if (name == 0) {
        log.warning("Can't create VBO. Vertex attributes will be streamed from host memory");
        return;
    }
    const GLDispatch& gl = renderer->gl();
    // From here on GetError decides whether to shrink, give up or throw, so an older error would
    // lead to the wrong branch.
    drainErrors(gl);

    GLenum error = GL_OUT_OF_MEMORY;
    GLenum target = 0;
    // Any try may have left the name bound, also when the last found no target.
    GLenum boundTarget = 0;
    bool anyEligible = false;
    std::int32_t n = geometry::kAttributeCount;
    bool allocated = false;
    // Each round considers mappings 0 to n - 1, so a failed try gives up the highest mapping
    // first. If mappings 0, 1 and 2 need 1200, 1200 and 800 bytes and 3200 cannot be allocated,
    // the next round asks for 2400 and mapping 2 stays in host memory.
    for (; n > 0; --n) {
        std::uint64_t total = 0;
        GLenum usage = 0;
        target = 0;
        anyEligible = false;
        for (std::int32_t m = 0; m < n; ++m) {
            const GLVertexAttribute* attribute = eligible(m);
            if (attribute == nullptr) {
                continue;
            }
            if (!anyEligible) {
                // The first eligible attribute decides target and usage for the whole object,
                // which holds for the others because packGroups passes attributes of one kind.
                target = attribute->getTarget();
                usage = attribute->getBufferUsage();
                anyEligible = true;
            }
            total += attribute->getByteSize();
        }
        // A total beyond what a buffer object may hold is tried smaller, as
        // an allocation that does not fit.
        if (target == 0 || total == 0 || total > BufferAttribute::kMaxBufferBytes) {
            continue;
        }
        entries->BindBuffer(target, name);
        boundTarget = target;
        const GLenum bindError = gl.GetError();
        // A failed bind has nothing to do with size, so fewer attributes would not help and the
        // search ends.
        if (bindError != GL_NO_ERROR) {
            log.warning("Error binding VBO (%d)", static_cast<int>(bindError));
            error = bindError;
            break;
        }
        // A null data pointer reserves the storage without filling it; the attributes are copied
        // in one by one below.
        entries->BufferData(target, static_cast<GLsizeiptr>(total), nullptr, usage);
        error = gl.GetError();
        if (error == GL_NO_ERROR) {
            allocated = true;
            break;
        }
        // Only running out of memory is worth another round with fewer attributes.
        if (error != GL_OUT_OF_MEMORY) {
            break;
        }
    }
    if (!allocated) {
        // The name is given back here, as no attribute refers to it yet.
        entries->DeleteBuffers(1, &name);
        if (boundTarget != 0) {
            entries->BindBuffer(boundTarget, 0);
        }
        if (anyEligible) {
            log.warning("Unable to bind VBO (%d). Geometry data will be streamed from host memory",
                        static_cast<int>(error));
        }
        return;
    }

    // Each attribute starts where the previous one ended: with 1200 and 800 bytes the offsets are
    // 0 and 1200. The loop must use the n that was allocated for, or the copies would run past the
    // end of the storage.
    std::uint64_t offset = 0;
    bool copied = false;
    for (std::int32_t m = 0; m < n; ++m) {
        GLVertexAttribute* attribute = eligible(m);
        if (attribute == nullptr) {
            continue;
        }
        const std::uint64_t bytes = attribute->getByteSize();
        entries->BufferSubData(target, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(bytes),
                               attribute->getHostData());
        if (gl.GetError() != GL_NO_ERROR) {
            // Leave nothing pointing at the half-filled buffer.
            entries->BindBuffer(target, 0);
            entries->DeleteBuffers(1, &name);
            // Attributes copied before the failing one already carry this name and would otherwise
            // keep a deleted object. They go back to host memory before the exception leaves.
            returnToHost(name);
            throw ::core::Exception("Unable to download attribute data to device VBO");
        }
        // The attribute is only marked as copied, so its array pointer remains the host address
        // until commit.
        attribute->placeInBuffer(name, offset, bytes);
        offset += bytes;
        copied = true;
    }
    // While a buffer stays bound, OpenGL takes array pointers as offsets into it, which would
    // break arrays drawn from host memory.
    entries->BindBuffer(target, 0);
    if (!copied) {
        entries->DeleteBuffers(1, &name);
        log.warning("No device attributes were generated in VBO");
    }
}

// Handles attributes that still name a buffer object after releaseDeviceData, because someone else
// needs that object.
void GLVertexBuffer::refreshDeviceCopies(std::uint32_t mask) {
    GLRenderer* renderer = liveRenderer();
    const BufferObjectEntries* entries = renderer != nullptr ? bufferEntries(*renderer) : nullptr;
    for (std::int32_t m = 0; m < geometry::kAttributeCount; ++m) {
        GLVertexAttribute* attribute = getGLAttribute(mappingOf(m));
        if (attribute == nullptr || (mask & geometry::attributeMask(m)) == 0 || attribute->getBufferObject() == 0 ||
            !hasHostBytes(*attribute)) {
            // Without host bytes the device copy is all there is.
            continue;
        }
        const std::uint64_t bytes = attribute->getByteSize();
        // The range sits between its neighbours, so only an equal size can be written in place. A
        // range of 1200 bytes cannot take 1600 without overwriting what follows.
        if (entries == nullptr || bytes != attribute->getDeviceBytes()) {
            // The object kept for its other users has no room for the new
            // layout: this attribute is packed anew.
            attribute->returnToHost();
            continue;
        }
        entries->BindBuffer(attribute->getTarget(), attribute->getBufferObject());
        entries->BufferSubData(attribute->getTarget(), static_cast<GLintptr>(attribute->getOffset()),
                               static_cast<GLsizeiptr>(bytes), attribute->getHostData());
        entries->BindBuffer(attribute->getTarget(), 0);
    }
}

void GLVertexBuffer::dropAttribute(geometry::AttributeMapping mapping) {
    GLVertexAttribute* attribute = getGLAttribute(mapping);
    if (attribute == nullptr) {
        return;
    }
    const GLuint object = attribute->getBufferObject();
    // A second owner means another buffer draws from the same attribute, so its object must stay
    // whatever the loop finds.
    bool othersUseIt = attribute->getOwnerCount() != 1;
    for (std::int32_t m = 0; m < geometry::kAttributeCount && object != 0 && !othersUseIt; ++m) {
        const GLVertexAttribute* other = getGLAttribute(mappingOf(m));
        // Attributes packed together share one name. Dropping the normals must not delete the
        // object that the positions are drawn from.
        othersUseIt = m != mapping && other != nullptr && other->getBufferObject() == object;
    }
    GLRenderer* renderer = liveRenderer();
    const BufferObjectEntries* entries = renderer != nullptr ? bufferEntries(*renderer) : nullptr;
    if (object != 0 && !othersUseIt && entries != nullptr) {
        entries->DeleteBuffers(1, &object);
    }
    // Comes last, since giving up the attribute may destroy it and its object name is needed
    // above.
    setAttribute(mapping, nullptr);
}

void GLVertexBuffer::returnToHost(GLuint bufferObject) {
    for (std::int32_t m = 0; m < geometry::kAttributeCount; ++m) {
        GLVertexAttribute* attribute = getGLAttribute(mappingOf(m));
        if (attribute != nullptr && attribute->getBufferObject() == bufferObject) {
            attribute->returnToHost();
        }
    }
}

// Deletes the objects behind the masked attributes where nobody else needs them. Attributes with
// another owner are skipped, as their device copy is not this buffer's to take away.
void GLVertexBuffer::releaseDeviceData(std::uint32_t mask, bool destroying) {
    GLRenderer* renderer = liveRenderer();
    const BufferObjectEntries* entries = renderer != nullptr ? bufferEntries(*renderer) : nullptr;
    for (std::int32_t m = 0; m < geometry::kAttributeCount; ++m) {
        GLVertexAttribute* attribute = getGLAttribute(mappingOf(m));
        if (attribute == nullptr || (mask & geometry::attributeMask(m)) == 0 || attribute->getOwnerCount() != 1 ||
            attribute->getLocation() == GLVertexAttribute::LOCATION_HOST) {
            continue;
        }
        const GLuint object = attribute->getBufferObject();
        // No buffer object stands behind the attribute, so resetting its state is enough.
        if (object == 0) {
            attribute->returnToHost();
            continue;
        }
        // The object goes only when every attribute drawn from it is this
        // buffer's alone and, unless the buffer dies, can be drawn from host
        // bytes again: a shared attribute, or one whose host copy the mesh
        // freed, keeps it.
        bool releasable = true;
        // This looks at all mappings, not just those in mask, because an attribute outside it may
        // live in the same object.
        for (std::int32_t other = 0; other < geometry::kAttributeCount; ++other) {
            const GLVertexAttribute* user = getGLAttribute(mappingOf(other));
            if (user != nullptr && user->getBufferObject() == object &&
                (user->getOwnerCount() != 1 || (!destroying && !hasHostBytes(*user)))) {
                releasable = false;
            }
        }
        if (!releasable && entries != nullptr) {
            continue;
        }
        // Without the renderer that made it the name belongs to a dead
        // context: forget it, never delete it in another.
        if (entries != nullptr) {
            entries->DeleteBuffers(1, &object);
        }
        // Resets every attribute that used the object, so later rounds find them at host memory
        // and skip them. If two attributes share object 5, the first round deletes it and the
        // second does not try again.
        returnToHost(object);
    }
}

void GLVertexBuffer::commit() {
    for (std::int32_t m = 0; m < geometry::kAttributeCount; ++m) {
        GLVertexAttribute* attribute = getGLAttribute(mappingOf(m));
        if (attribute != nullptr && attribute->commit()) {
            // Nothing in this class clears the flag again, so it stays set even when the
            // attributes later return to host memory.
            mDeviceData = true;
        }
    }
}

void GLVertexBuffer::refresh(geometry::MeshData& mesh) {
    build(mesh);
    // The new version makes drawing set up its arrays again, although the buffer object it sees is
    // the same; the old pointers and offsets may no longer hold after build.
    takeNewVersion();
}

void GLVertexBuffer::forgetHostData(std::uint32_t mask) {
    for (std::int32_t m = 0; m < geometry::kAttributeCount; ++m) {
        GLVertexAttribute* attribute = getGLAttribute(mappingOf(m));
        // Private copies are passed over because their bytes belong to the attribute and outlive
        // the mesh's.
        if (attribute != nullptr && (mask & geometry::attributeMask(m)) != 0 && !attribute->ownsHostCopy()) {
            attribute->forgetHostData();
        }
    }
}

void GLVertexBuffer::uploadAttribute(geometry::AttributeMapping mapping, const BufferAttribute& source) {
    // The base class updates the host side first. An attribute without a buffer object needs no
    // more than that.
    VertexBuffer::uploadAttribute(mapping, source);
    GLVertexAttribute* attribute = getGLAttribute(mapping);
    if (attribute == nullptr || attribute->getBufferObject() == 0) {
        return;
    }
    GLRenderer* renderer = liveRenderer();
    const BufferObjectEntries* entries = renderer != nullptr ? bufferEntries(*renderer) : nullptr;
    // Taken after the base call and compared with the source below, so that the write covers
    // exactly the attribute's range and leaves its neighbours in the object untouched.
    const std::uint64_t bytes = attribute->getByteSize();
    // Only bytes that cover the attribute's range replace it; without them
    // the device copy stays as it is.
    if (entries == nullptr || source.getHostData() == nullptr || source.getByteSize() != bytes ||
        source.getHostDataSize() < bytes) {
        return;
    }
    entries->BindBuffer(attribute->getTarget(), attribute->getBufferObject());
    entries->BufferSubData(attribute->getTarget(), static_cast<GLintptr>(attribute->getOffset()),
                           static_cast<GLsizeiptr>(bytes), source.getHostData());
}

} // namespace norvo::renderer::gl
