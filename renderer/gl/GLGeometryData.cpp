#include "renderer/gl/GLGeometryData.h"

#include "core/Exception.h"
#include "core/Logger.h"
#include "geometry/MeshData.h"
#include "model/Mesh.h"
#include "model/Skin.h"
#include "model/SkinData.h"
#include "model/SkinPartition.h"
#include "model/SkinPartitionList.h"
#include "renderer/ShaderParameter.h"
#include "renderer/gl/GLFeature.h"
#include "renderer/gl/GLRenderer.h"
#include "shading/Material.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace norvo::renderer::gl {

NORVO_DEFINE_TYPE(GLGeometryData, "GLGeometryData", &GeometryData::sType)

namespace {

using geometry::AttributeMapping;

// Mappings a shader needs for skinning: blend weights and blend indices.
constexpr std::uint32_t kShaderSkinningMask =
    geometry::attributeMask(geometry::BLEND_WEIGHT) | geometry::attributeMask(geometry::BLEND_INDEX);

// The largest of the indices [first, end) of an index attribute's host
// bytes. Tightly packed values take a loop the compiler vectorises: a mesh
// of a million indices is checked in well under a millisecond.
template <typename T>
std::uint64_t largestOf(const std::uint8_t* bytes, std::size_t stride, std::int64_t first, std::int64_t end) {
    // Starting from 0 means an empty interval also yields 0, which can't be told from a real index
    // 0; validateRanges therefore asks only for ranges that hold something.
    T largest = 0;
    if (stride == sizeof(T)) {
        for (std::int64_t i = first; i < end; ++i) {
            T value;
            // Copying the bytes avoids a misaligned or wrongly typed read, as the host data is a
            // plain byte array.
            std::memcpy(&value, bytes + static_cast<std::size_t>(i) * sizeof(T), sizeof(T));
            largest = value > largest ? value : largest;
        }
    } else {
        // Here the indices lie further apart than their own size, so each is found by the stride:
        // with a stride of 8, index 3 starts at byte 24.
        for (std::int64_t i = first; i < end; ++i) {
            T value;
            std::memcpy(&value, bytes + static_cast<std::size_t>(i) * stride, sizeof(T));
            largest = value > largest ? value : largest;
        }
    }
    return largest;
}

// The largest of count tightly packed index values (OpenGL reads them
// packed; the array checks refuse any other layout). Signed values are
// read unsigned: a negative one comes out above every signed maximum.
std::uint64_t largestIndex(const GLVertexAttribute& indices, const std::uint8_t* bytes, std::int64_t count) {
    const auto stride = static_cast<std::size_t>(indices.getStride());
    switch (indices.getFormat()) {
    case geometry::VertexAttribute::FORMAT_UINT8:
        return largestOf<std::uint8_t>(bytes, stride, 0, count);
    case geometry::VertexAttribute::FORMAT_INT16:
    case geometry::VertexAttribute::FORMAT_UINT16:
        return largestOf<std::uint16_t>(bytes, stride, 0, count);
    default:
        return largestOf<std::uint32_t>(bytes, stride, 0, count);
    }
}

// The largest value a signed index format holds; none for unsigned ones.
std::uint64_t signedMaximum(geometry::VertexAttribute::Format format) {
    switch (format) {
    case geometry::VertexAttribute::FORMAT_INT16:
        return 0x7FFF;
    case geometry::VertexAttribute::FORMAT_INT32:
        return 0x7FFFFFFF;
    default:
        return std::numeric_limits<std::uint64_t>::max();
    }
}

const char* arrayName(std::int32_t mapping) {
    switch (mapping) {
    case geometry::POSITION:
        return "position";
    case geometry::NORMAL:
        return "normal";
    case geometry::COLOR:
        return "colour";
    case geometry::INDEX:
        return "index";
    default:
        return "texture-coordinate";
    }
}

} // namespace

GLGeometryData::GLGeometryData(scene::Mesh& mesh, GLRenderer& renderer) : GeometryData(&renderer), mRenderer(&renderer) {
    construct(mesh, false);
}

GLGeometryData::~GLGeometryData() = default;

// The table follows the order of the mesh's primitive types: 0 gives GL_TRIANGLES and 7 gives
// GL_POINTS. An unknown type gives 0, the same value as GL_POINTS, so a caller has to check the
// type beforehand.
GLenum GLGeometryData::primitiveOf(std::int32_t type) {
    static constexpr GLenum kPrimitives[] = {GL_TRIANGLES,      GL_QUADS,          GL_LINES,      GL_TRIANGLE_STRIP,
                                             GL_TRIANGLE_FAN,   GL_QUAD_STRIP,     GL_LINE_STRIP, GL_POINTS};
    return type >= 0 && type < 8 ? kPrimitives[type] : 0;
}

void GLGeometryData::rebuild(scene::Mesh& mesh) {
    construct(mesh, true);
    // The refresh rebinds and unbinds buffer targets behind the array set-up
    // (the index target among them), whichever buffer version is drawn next.
    mRenderer->markArraysDirty();
}

// Works only with a single range, since one count can't be shared out among several skin
// partitions; a mesh whose range was dropped is refused too. A refused call leaves the old count
// in place.
bool GLGeometryData::setIndexCount(std::int32_t count) {
    if (mRanges.size() != 1 || count < 0) {
        return false;
    }
    Range& range = mRanges.front();
    const GLVertexAttribute* indices = mVertexBuffer ? mVertexBuffer->getGLAttribute(geometry::INDEX) : nullptr;
    // Added in 64 bits so that a large count can't overflow. With 36 indices and a first index of
    // 6, a count of 30 is accepted and 31 is refused.
    if (indices != nullptr &&
        static_cast<std::int64_t>(range.mFirst) + count > static_cast<std::int64_t>(indices->getLength())) {
        return false;
    }
    range.mCount = count;
    return true;
}

// Without skin data there is nothing to deform, so the answer is true and the CPU path stays off.
// Otherwise every condition has to hold: partitions for this mesh's index start, enough bone
// matrices, blend weights and indices in the mesh data, and a material that uses both. Reads the
// mesh data unchecked, so construct rejects a mesh without it first.
bool GLGeometryData::canSkinOnTheGPU(const scene::Mesh& mesh) const {
    const geometry::Skin* skin = mesh.getSkin();
    const geometry::SkinData* data = skin != nullptr ? skin->getSkinData() : nullptr;
    if (data == nullptr) {
        return true;
    }
    const geometry::SkinPartitionList* partitions = data->findPartitionList(mesh.getIndexStart());
    if (partitions == nullptr || partitions->getPartitions().empty()) {
        return false;
    }
    const auto* bones = GlobalParameters::instance().getAs<ShaderParameterMatrix4>(PM_BONE_MATRICES);
    // The negative test comes first because the cast to unsigned would turn -1 into a huge bone
    // count.
    if (bones == nullptr || data->getMaxBonesPerPartition() < 0 ||
        bones->getCapacity() < static_cast<std::uint32_t>(data->getMaxBonesPerPartition())) {
        return false;
    }
    if ((mesh.getMeshData()->getMask() & kShaderSkinningMask) != kShaderSkinningMask) {
        return false;
    }
    Material* material = mesh.getMaterial();
    MaterialInfo* info = mesh.getMaterialInfo();
    return material != nullptr && info != nullptr && material->usesAttribute(*info, geometry::BLEND_INDEX) &&
           material->usesAttribute(*info, geometry::BLEND_WEIGHT);
}

void GLGeometryData::construct(scene::Mesh& mesh, bool refresh) {
    geometry::MeshData* data = mesh.getMeshData();
    if (data == nullptr) {
        throw ::core::IllegalArgumentException("Mesh '%s' has no mesh data", mesh.getName().c_str());
    }

    // 1. The mesh data's own buffer; one of another renderer names dead objects.
    auto* meshBuffer = dynamic_cast<GLVertexBuffer*>(data->getVertexBuffer());
    bool newBuffer = false;
    if (meshBuffer == nullptr || !meshBuffer->isOf(*mRenderer)) {
        ::core::SmartPtr<GLVertexBuffer> built = GLVertexBuffer::fromMeshData(*mRenderer, *data);
        data->setVertexBuffer(built.get());
        meshBuffer = built.get();
        newBuffer = true;
    } else if (refresh) {
        meshBuffer->refresh(*data);
    }

    // 2. Who skins.
    mSoftwareSkinning = !canSkinOnTheGPU(mesh);

    // 3. The skin's derived buffer.
    geometry::Skin* skin = mesh.getSkin();
    mSkin = skin;
    mSkinData = skin != nullptr ? skin->getSkinData() : nullptr;
    mVertexBuffer = meshBuffer;
    if (skin != nullptr) {
        auto* skinned = dynamic_cast<GLVertexBuffer*>(skin->getSkinnedVertexBuffer());
        // A rebuild derives the skinned buffer anew from the refreshed one:
        // its private copies have the old sizes and bytes, and its version
        // would not tell the array set-up that anything moved.
        if (skinned == nullptr || !skinned->isOf(*mRenderer) || refresh) {
            const std::uint32_t privateMask =
                mSoftwareSkinning ? (skin->getDeformedMask() & meshBuffer->getAttributeMask()) : 0u;
            if (mSoftwareSkinning) {
                // The CPU skins from these host copies.
                skin->markDeformedAttributes(*data);
            }
            ::core::SmartPtr<GLVertexBuffer> derived = GLVertexBuffer::derivedFrom(*mRenderer, *meshBuffer, privateMask);
            skin->setSkinnedVertexBuffer(derived.get());
            skinned = derived.get();
            // The new private copies are the undeformed source.
            skin->setPaletteDirty(true);
        }
        mVertexBuffer = skinned;
    }

    // 4. Ranges.
    mRanges.clear();
    const geometry::SkinPartitionList* partitions =
        mSkinData ? mSkinData->findPartitionList(mesh.getIndexStart()) : nullptr;
    if (skin != nullptr && !mSoftwareSkinning && partitions != nullptr) {
        for (const auto& partition : partitions->getPartitions()) {
            mRanges.push_back(
                {GL_TRIANGLES, partition->getTriangleIndexStart(), partition->getTriangleIndexCount(), partition.get()});
        }
    } else {
        const std::int32_t type = mesh.getPrimitiveType();
        // GL_POINTS is 0 too: the type itself says whether it is known.
        if (type < scene::Mesh::PRIMITIVE_TRIANGLES || type > scene::Mesh::PRIMITIVE_POINTS) {
            logging::engineLog().warning("Mesh '%s' has an unknown primitive type %d and is not drawn",
                                         mesh.getName().c_str(), static_cast<int>(mesh.getPrimitiveType()));
        } else {
            mRanges.push_back({primitiveOf(type), mesh.getIndexStart(), mesh.getIndexCount(), nullptr});
        }
    }
    checkArrays(mesh);
    validateRanges(mesh);

    // 5. Commit, and let the mesh data free what now lives on the device only.
    meshBuffer->commit();
    mVertexBuffer->commit();
    if (newBuffer) {
        std::uint32_t onDevice = 0;
        for (std::int32_t m = 0; m < geometry::kAttributeCount; ++m) {
            const GLVertexAttribute* attribute = meshBuffer->getGLAttribute(static_cast<AttributeMapping>(m));
            if (attribute != nullptr && attribute->getLocation() == GLVertexAttribute::LOCATION_DEVICE) {
                onDevice |= geometry::attributeMask(m);
            }
        }
        // Bytes that did not reach a buffer object are still drawn from.
        meshBuffer->forgetHostData(data->releaseHostData(onDevice));
    }
}

void GLGeometryData::validateRanges(const scene::Mesh& mesh) {
    const GLVertexAttribute* indices = mVertexBuffer->getGLAttribute(geometry::INDEX);
    if (indices == nullptr) {
        // Drawing skips a mesh without indices, with its own warning.
        return;
    }
    // The fewest vertices any vertex array holds.
    std::int64_t vertices = std::numeric_limits<std::int64_t>::max();
    for (std::int32_t m = 0; m < geometry::kAttributeCount; ++m) {
        const GLVertexAttribute* attribute = mVertexBuffer->getGLAttribute(static_cast<AttributeMapping>(m));
        if (m != geometry::INDEX && attribute != nullptr) {
            vertices = std::min<std::int64_t>(vertices, attribute->getLength());
        }
    }
    logging::Logger& log = logging::engineLog();
    std::vector<Range> kept;
    std::vector<std::uint8_t> bytes;
    for (std::size_t r = 0; r < mRanges.size(); ++r) {
        const Range& range = mRanges[r];
        const std::int64_t end = static_cast<std::int64_t>(range.mFirst) + range.mCount;
        if (range.mFirst < 0 || range.mCount < 0 || end > indices->getLength()) {
            log.warning("Range %d of mesh '%s' (first %d, count %d) reaches past its %d indices and is not drawn",
                        static_cast<int>(r), mesh.getName().c_str(), range.mFirst, range.mCount,
                        indices->getLength());
            continue;
        }
        if (vertices != std::numeric_limits<std::int64_t>::max() && end > range.mFirst) {
            // Another mesh of the same mesh data may have let the host
            // bytes go: the values are then read back from the device.
            if (!readIndices(*indices, range.mFirst, end, bytes)) {
                log.warning("Range %d of mesh '%s' has indices that cannot be read to check them and is not drawn",
                            static_cast<int>(r), mesh.getName().c_str());
                continue;
            }
            const std::uint64_t vertex = largestIndex(*indices, bytes.data(), end - range.mFirst);
            if (vertex > signedMaximum(indices->getFormat())) {
                log.warning("Range %d of mesh '%s' names a negative vertex and is not drawn", static_cast<int>(r),
                            mesh.getName().c_str());
                continue;
            }
            if (vertex >= static_cast<std::uint64_t>(vertices)) {
                log.warning("Range %d of mesh '%s' names vertex %llu of %lld and is not drawn", static_cast<int>(r),
                            mesh.getName().c_str(), static_cast<unsigned long long>(vertex),
                            static_cast<long long>(vertices));
                continue;
            }
        }
        kept.push_back(range);
    }
    mRanges = std::move(kept);
}

bool GLGeometryData::readIndices(const GLVertexAttribute& indices, std::int64_t first, std::int64_t end,
                                 std::vector<std::uint8_t>& bytes) const {
    const auto stride = static_cast<std::uint64_t>(indices.getStride());
    const std::uint64_t from = static_cast<std::uint64_t>(first) * stride;
    const std::uint64_t size = static_cast<std::uint64_t>(end - first) * stride;
    if (indices.getHostData() != nullptr && indices.getHostDataSize() >= indices.getByteSize()) {
        bytes.assign(indices.getHostData() + from, indices.getHostData() + from + size);
        return true;
    }
    const GLExtensions& extensions = mRenderer->getExtensions();
    const BufferObjectEntries& entries = extensions.entries().mBufferObjects;
    if (indices.getBufferObject() == 0 || indices.getDeviceBytes() < indices.getByteSize() ||
        !extensions.isSupported(kFeatureVertexBufferObject) || entries.BindBuffer == nullptr ||
        entries.GetBufferSubData == nullptr) {
        return false;
    }
    const GLDispatch& gl = mRenderer->gl();
    // Errors left by others would be taken for the read's own.
    for (int i = 0; i < 16 && gl.GetError() != GL_NO_ERROR; ++i) {
    }
    bytes.assign(static_cast<std::size_t>(size), 0);
    // Drawing binds its own buffers anew after a geometry is made.
    entries.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices.getBufferObject());
    entries.GetBufferSubData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLintptr>(indices.getOffset() + from),
                             static_cast<GLsizeiptr>(size), bytes.data());
    entries.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    return gl.GetError() == GL_NO_ERROR;
}

void GLGeometryData::checkArrays(const scene::Mesh& mesh) {
    logging::Logger& log = logging::engineLog();
    bool drawable = true;
    for (const std::int32_t m : {geometry::POSITION, geometry::NORMAL, geometry::COLOR, geometry::INDEX,
                                 geometry::TEXCOORD0, geometry::TEXCOORD1, geometry::TEXCOORD2, geometry::TEXCOORD3}) {
        const GLVertexAttribute* attribute = mVertexBuffer->getGLAttribute(static_cast<AttributeMapping>(m));
        if (attribute == nullptr) {
            continue;
        }
        if (const char* reason = attribute->refusal()) {
            log.warning("The %s array of mesh '%s' has %s, which OpenGL does not take: it is left out", arrayName(m),
                        mesh.getName().c_str(), reason);
            drawable = drawable && m != geometry::POSITION && m != geometry::INDEX;
        }
    }
    if (mVertexBuffer->getGLAttribute(geometry::POSITION) == nullptr) {
        log.warning("Mesh '%s' has no positions and is not drawn", mesh.getName().c_str());
        drawable = false;
    }
    if (!drawable) {
        mRanges.clear();
    }
}

} // namespace norvo::renderer::gl
