/*
 * Ties a range of mesh data to a material and a skin, and reads and writes the result as a stream
 * object in four layouts. The setters do more than store: each derives something from fields that
 * are already set, such as pick data from the index range or the major bone from range and mesh
 * data. The range therefore has to be in place before the mesh data, and the mesh data before the
 * skin, an order the stream readers follow. Changing the range later through its plain setters
 * leaves pick data and major bone as they were.
 */
#include "model/Mesh.h"

#include "core/Escape.h"
#include "core/Exception.h"
#include "core/Logger.h"
#include "geometry/MeshData.h"
#include "geometry/TriangleMeshData.h"
#include "model/Skin.h"
#include "object/ObjectFactory.h"
#include "object/Serializer.h"
#include "object/Stream.h"
#include "renderer/GeometryData.h"
#include "scene/UpdatePlan.h"
#include "shading/Material.h"
#include "shading/MaterialInfo.h"
#include "shading/MaterialManager.h"

#include <string>

namespace norvo::scene {

// One deserializer per stream layout. serialize writes only the layout that Deserializer_4 reads;
// the older ones keep earlier streams loadable, so their field order must stay as it is.
NORVO_DEFINE_TYPE(Mesh, "Mesh", &Frame::sType)
NORVO_REGISTER_FACTORY(Mesh)
NORVO_DEFINE_SERIALIZABLE(Mesh, Mesh::Deserializer_1, Mesh::Deserializer_2, Mesh::Deserializer_3,
                          Mesh::Deserializer_4)

namespace {
// A mesh keeps Frame's own update steps: the scene update steps it in place.
const bool sPlainUpdate = (UpdatePlan::registerPlainFrameClass(typeid(Mesh)), true);
} // namespace

namespace {

using geometry::VertexAttribute;

constexpr const char* kStandardMaterialName = "StandardMaterial";

// Bytes of one index as OpenGL reads the array.
std::int64_t indexSize(VertexAttribute::Format format) {
    // integerSize gives 0 for a format it has no size for; the fallback then takes one byte for
    // FORMAT_UINT8 and four for the rest.
    const std::size_t size = VertexAttribute::integerSize(format);
    if (size != 0) {
        return static_cast<std::int64_t>(size);
    }
    return format == VertexAttribute::FORMAT_UINT8 ? 1 : 4;
}

// Picking needs positions and indices in host memory, so data that gives up either copy does not
// qualify, nor does mesh data of another class.
bool keepsPickableData(const geometry::MeshData& meshData) {
    return dynamic_cast<const geometry::TriangleMeshData*>(&meshData) != nullptr &&
           meshData.getAttribute(geometry::POSITION).keepHostData() &&
           meshData.getAttribute(geometry::INDEX).keepHostData();
}

// The mesh's name as log lines show it: stream text, escaped.
std::string shownName(const Mesh& mesh) {
    return ::core::escapeControls(mesh.getName());
}

} // namespace

bool indexRangeFits(const geometry::MeshData* meshData, std::int64_t start, std::int64_t count) {
    // Null data and negative values fail here; an empty range still passes as long as its start is
    // not beyond the length.
    if (meshData == nullptr || start < 0 || count < 0) {
        return false;
    }
    const VertexAttribute& indices = meshData->getAttribute(geometry::INDEX);
    // Both operands are 32-bit values: the sum cannot overflow 64 bits.
    const std::int64_t end = start + count;
    // The end is exclusive, so it may equal the length: with 12 indices, start 6 and count 6 end
    // at 12 and fit, while count 9 ends at 15 and does not.
    if (end > indices.getLength()) {
        return false;
    }
    // With no host bytes to measure, the length check alone decides.
    if (indices.getHostData() == nullptr) {
        return true;
    }
    // The byte check catches a host buffer shorter than its stated length: an end of 12 with
    // two-byte indices needs 24 bytes.
    return end * indexSize(indices.getFormat()) <= static_cast<std::int64_t>(indices.getHostDataSize());
}

Mesh::Mesh(std::string name) : Frame(std::move(name)) {}

// The info goes before the material it belongs to (member order).
Mesh::~Mesh() = default;

bool Mesh::isIndexRangeValid() const {
    return indexRangeFits(mMeshData.get(), mIndexStart, getIndexCount());
}

void Mesh::setMeshData(geometry::MeshData* meshData) {
    // The data is stored first because the range check below reads mMeshData; it stays stored even
    // when pick data is refused.
    mMeshData = meshData;
    geometry::PickData& pick = getPickData();
    if (pick.getMeshData() != nullptr || meshData == nullptr || !keepsPickableData(*meshData)) {
        return;
    }
    // Picking reads these indices from the host copy: a range outside it
    // would read beyond the data.
    if (!isIndexRangeValid()) {
        logging::engineLog().warning("Index range of mesh '%s' (start %d, count %d) lies outside its %d indices. "
                                     "No pick data.",
                                     shownName(*this).c_str(), mIndexStart, getIndexCount(),
                                     meshData->getAttribute(geometry::INDEX).getLength());
        return;
    }
    pick.setMeshData(meshData);
    pick.setIndexOffset(mIndexStart);
    // Pick data counts in triangles as well as indices, three indices to each: start 6 and count
    // 12 give triangle offset 2 and triangle count 4.
    pick.setTriangleOffset(mIndexStart / 3);
    pick.setIndexCount(getIndexCount());
    pick.setTriangleCount(getIndexCount() / 3);
}

void Mesh::setMaterial(renderer::Material* material) {
    if (material == nullptr) {
        // The info is released while its material is still held.
        mMaterialInfo.reset();
        mMaterial = nullptr;
        return;
    }
    if (mMaterialInfo != nullptr && mMaterialInfo->mMaterial == material) {
        mMaterial = material;
        material->selectShader(*mMaterialInfo);
        return;
    }
    // The new info first: if the material cannot make one, the mesh keeps
    // what it had.
    std::unique_ptr<renderer::MaterialInfo> info(material->createInfo(this));
    // Holds the old material until the function returns, so that it outlives the old info, which
    // is destroyed only when mMaterialInfo is replaced two lines below.
    const ::core::SmartPtr<renderer::Material> previous = mMaterial;
    mMaterial = material;
    mMaterialInfo = std::move(info);
}

void Mesh::setSkin(geometry::Skin* skin) {
    mSkin = skin;
    if (skin == nullptr) {
        return;
    }
    geometry::Skin::MeshRange range;
    range.mMeshData = mMeshData.get();
    range.mIndexStart = mIndexStart;
    // The search covers the scan count, a different range value from the index count used for
    // drawing and picking.
    range.mIndexCount = getScanCount();
    // The search logs it: stream text, escaped.
    range.mName = shownName(*this);
    mMajorBone.reset(skin->findMajorBone(range));
}

core::Object* Mesh::clone(core::CloningOptions& options) const {
    return cloneAs<Mesh>(options, getName());
}

void Mesh::copyTo(core::Object& copy, core::CloningOptions& options) const {
    Frame::copyTo(copy, options);
    auto* target = dynamic_cast<Mesh*>(&copy);
    if (target == nullptr) {
        return;
    }
    // The pick data came with the frame part.
    target->mMeshData = mMeshData;
    target->mIndexStart = mIndexStart;
    target->mRangeValues = mRangeValues;
    target->mPrimitiveType = mPrimitiveType;
    target->mVersion3Value = mVersion3Value;
    target->mVersion4Flag = mVersion4Flag;
    // setSkin searches the copy's own mesh data and range for the major bone, so it has to follow
    // the assignments above.
    target->setSkin(mSkin.get());
    target->setMaterial(mMaterial.get());
}

// The order of writes is the format: readRange, readMaterial, readMeshDataAndSkin and
// Deserializer_4 take the fields back in the same sequence.
void Mesh::serialize(stream::Stream& stream, core::Serializer& serializer) const {
    checkSerialize(stream.writeSUID(kSerialVersionUID), "writeSUID");
    Frame::serialize(stream, serializer);
    checkSerialize(stream.writeInt32(mIndexStart));
    for (const std::int32_t value : mRangeValues) {
        checkSerialize(stream.writeInt32(value));
    }
    checkSerialize(stream.writeRaw4(&mPrimitiveType));
    checkSerialize(stream.writeInt32(mVersion3Value));
    // The flag tells readMaterial whether a material record follows; without one, the next bytes
    // already belong to the mesh data.
    checkSerialize(stream.writeBool(mMaterial != nullptr));
    if (mMaterial != nullptr) {
        core::writeObject(serializer, mMaterial.get(), stream, true);
    }
    core::writeObject(serializer, mMeshData.get(), stream, true);
    core::writeObject(serializer, mSkin.get(), stream, true);
    checkSerialize(stream.writeByte(mVersion4Flag));
}

void Mesh::readRange(stream::Stream& stream, bool withVersion3Value) {
    checkDeserialize(stream.readInt32(mIndexStart));
    for (std::int32_t& value : mRangeValues) {
        checkDeserialize(stream.readInt32(value));
    }
    checkDeserialize(stream.readRaw4(&mPrimitiveType));
    // Version 2 streams lack this value, and reading it there would shift every later field by
    // four bytes.
    if (withVersion3Value) {
        checkDeserialize(stream.readInt32(mVersion3Value));
    }
}

void Mesh::readOldMaterial(stream::Stream& stream, core::Serializer& serializer) {
    // The result is ignored, but the read is needed to move the stream past the record to the mesh
    // data.
    core::readObject(serializer, renderer::Material::sType, nullptr, stream);
    renderer::MaterialManager* manager = renderer::MaterialManager::getInstance();
    setMaterial(manager != nullptr ? manager->findByName(kStandardMaterialName)
                                   : renderer::Material::sDefaultMaterial.get());
}

void Mesh::readMaterial(stream::Stream& stream, core::Serializer& serializer) {
    logging::Logger& log = logging::engineLog();
    bool hasMaterial = false;
    checkDeserialize(stream.readBool(hasMaterial), "");
    if (hasMaterial) {
        try {
            renderer::Material* material = nullptr;
            if (renderer::MaterialManager* manager = renderer::MaterialManager::getInstance()) {
                material = manager->deserializeMaterial(stream, serializer);
            } else {
                log.warning("No MaterialManager exists yet. Trying direct deserialization!");
                // A record that fails inside is skipped to its end, so the
                // mesh data after it is read from its own bytes.
                material = dynamic_cast<renderer::Material*>(
                    core::readObjectRecovering(serializer, renderer::Material::sType, nullptr, stream));
            }
            // Null can also mean that the direct read produced an object of another class.
            // Throwing sends it down the same fallback as a failed read.
            if (material == nullptr) {
                throw ::core::IllegalStateException("NULL material deserialized");
            }
            // A material that loads but cannot make its info for this mesh throws here and ends in
            // the fallback too.
            setMaterial(material);
        } catch (const ::core::Exception& exception) {
            log.error(exception,
                      "Unable to deserialize material. Maybe there are missing material factories in the "
                      "MaterialManager?");
            try {
                setMaterial(renderer::Material::sDefaultMaterial.get());
            } catch (const ::core::Exception& fallbackFailure) {
                // The default material cannot serve this mesh either (its
                // shader cannot be made): the mesh goes without, and is not
                // drawn, rather than failing the stream.
                log.error(fallbackFailure, "Unable to use the default material for mesh '%s'",
                          shownName(*this).c_str());
                // A failed setMaterial keeps the earlier material, so it is cleared explicitly.
                setMaterial(nullptr);
            }
        }
    } else {
        log.warning("No material serialized for mesh '%s'. Skipping deserialization.", shownName(*this).c_str());
    }
    // Reached on every path: no record in the stream, or a fallback that left the mesh without a
    // material.
    if (mMaterial == nullptr) {
        log.error("Mesh '%s' has no material!", shownName(*this).c_str());
    }
}

// Callers must have read the range already, as both setters use it.
void Mesh::readMeshDataAndSkin(stream::Stream& stream, core::Serializer& serializer) {
    // The data first: the skin's major-bone search reads it.
    setMeshData(core::readObjectAs<geometry::MeshData>(serializer, stream));
    setSkin(core::readObjectAs<geometry::Skin>(serializer, stream));
}

void Mesh::readVersion2Fields(stream::Stream& stream, core::Serializer& serializer) {
    readRange(stream, false);
    readOldMaterial(stream, serializer);
    readMeshDataAndSkin(stream, serializer);
}

void Mesh::deserializeLegacy(stream::Stream& stream, core::Serializer& serializer) {
    Frame::deserializeLegacy(stream, serializer);
    readVersion2Fields(stream, serializer);
}

void Mesh::Deserializer_2::read(Mesh& object, stream::Stream& stream, core::Serializer& serializer) const {
    // The qualified call bypasses virtual dispatch, so just the frame part is read here and the
    // mesh fields follow separately.
    object.Frame::deserialize(stream, serializer);
    object.readVersion2Fields(stream, serializer);
}

void Mesh::Deserializer_3::read(Mesh& object, stream::Stream& stream, core::Serializer& serializer) const {
    object.Frame::deserialize(stream, serializer);
    object.readRange(stream, true);
    object.readMaterial(stream, serializer);
    object.readMeshDataAndSkin(stream, serializer);
}

void Mesh::Deserializer_4::read(Mesh& object, stream::Stream& stream, core::Serializer& serializer) const {
    // Version 4 only appends a byte to version 3, so a change to the version 3 reader affects both
    // layouts.
    Deserializer_3::read(object, stream, serializer);
    object.checkDeserialize(stream.readByte(object.mVersion4Flag));
}

renderer::GeometryData* Mesh::getGeometryData() const {
    // Render data is held as a plain object; the cast gives null when there is none or when it is
    // of another class.
    return dynamic_cast<renderer::GeometryData*>(mRenderData.get());
}

} // namespace norvo::scene
