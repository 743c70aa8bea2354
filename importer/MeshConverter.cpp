/*
 * Copies a library mesh into the engine's vertex and index arrays and, when it has bones, builds a
 * skin in which each vertex follows a single bone. convertMesh fills the attributes, collects
 * their mask bits, sets the counts and creates the frame, and only then calls addSkin, which
 * extends that mask and relies on the same positions and indices. countMesh and hasTriangles look
 * at the source mesh alone, so the caller can count a mesh once yet convert it for several nodes.
 */
#include "importer/MeshConverter.h"

#include "geometry/AttributeMapping.h"
#include "geometry/TriangleMeshData.h"
#include "geometry/VertexAttribute.h"
#include "importer/Transforms.h"
#include "model/BoneFrames.h"
#include "model/Skin.h"
#include "model/SkinData.h"
#include "model/SkinPartitionList.h"

#include <assimp/mesh.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace norvo::importer {

namespace {

using geometry::VertexAttribute;

// The engine's fixed-function texture units take this many coordinate sets.
constexpr unsigned kTexCoordSets = 8;
// Bone indices are stored one byte per vertex.
constexpr unsigned kMaxBones = 256;

// Lays the attribute out as tightly packed entries and copies the values in. Twelve floats with 3
// components become 4 entries of 12 bytes. The number of values must be a multiple of components,
// and components must not be zero.
template <typename T>
void fill(VertexAttribute& attribute, std::int32_t components, VertexAttribute::Format format,
          const std::vector<T>& values) {
    const auto length = static_cast<std::int32_t>(values.size() / static_cast<std::size_t>(components));
    attribute.setLayout(length, components, static_cast<std::int32_t>(sizeof(T)) * components, format);
    // An empty vector may hand out a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (!values.empty()) {
        std::memcpy(attribute.getHostData(), values.data(), values.size() * sizeof(T));
    }
}

// Keeps the corners of the faces that have exactly three, in file order. The result's size is
// therefore a multiple of 3, which addSkin relies on when it numbers triangles.
std::vector<std::uint32_t> triangleIndices(const aiMesh& mesh) {
    std::vector<std::uint32_t> indices;
    indices.reserve(static_cast<std::size_t>(mesh.mNumFaces) * 3);
    for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
        const aiFace& face = mesh.mFaces[f];
        if (face.mNumIndices != 3) {
            continue;
        }
        // One index past the vertex array drops the whole triangle, since a lone missing corner
        // would shift the corners of all later ones.
        bool valid = true;
        for (unsigned c = 0; c < 3; ++c) {
            valid = valid && face.mIndices[c] < mesh.mNumVertices;
        }
        if (valid) {
            indices.insert(indices.end(), face.mIndices, face.mIndices + 3);
        }
    }
    return indices;
}

// Centres the sphere on the bounding box and reaches to the box's corners, so it encloses the
// points without being the smallest such sphere. Points (0,0,0) and (2,0,0) give centre (1,0,0)
// and radius 1. No points give a default sphere, as happens for a bone that no vertex follows.
scene::Sphere boundOf(const std::vector<float>& positions) {
    scene::Sphere bound;
    if (positions.empty()) {
        return bound;
    }
    float lo[3] = {positions[0], positions[1], positions[2]};
    float hi[3] = {lo[0], lo[1], lo[2]};
    for (std::size_t i = 0; i < positions.size(); i += 3) {
        for (std::size_t c = 0; c < 3; ++c) {
            lo[c] = std::min(lo[c], positions[i + c]);
            hi[c] = std::max(hi[c], positions[i + c]);
        }
    }
    float half[3];
    for (std::size_t c = 0; c < 3; ++c) {
        bound.mCentre[c] = (lo[c] + hi[c]) * 0.5f;
        half[c] = (hi[c] - lo[c]) * 0.5f;
    }
    bound.mRadius = std::sqrt(half[0] * half[0] + half[1] * half[1] + half[2] * half[2]);
    return bound;
}

// The sphere around the points, given by index, in a bone's rest space.
scene::Sphere boneBound(const std::vector<float>& positions, const std::vector<std::int32_t>& vertices,
                        const scene::Transform& skinToBone) {
    std::vector<float> moved;
    moved.reserve(vertices.size() * 3);
    for (const std::int32_t v : vertices) {
        const std::size_t i = static_cast<std::size_t>(v) * 3;
        const std::array<float, 3> point =
            scene::transformPoint(skinToBone, {positions[i], positions[i + 1], positions[i + 2]});
        moved.insert(moved.end(), point.begin(), point.end());
    }
    return boundOf(moved);
}

// Needs 1 to 256 bones, which convertMesh checks: bone 0 must exist as the fallback, and bone
// numbers must fit a byte. The data's mask must already be set, because a bit is added to it here.
void addSkin(const aiMesh& mesh, scene::Mesh& frame, geometry::MeshData& data, const std::vector<float>& positions,
             std::size_t indexCount, scene::Node& holder, const std::map<std::string, scene::Node*>& nodesByName,
             ImportReport& report) {
    const unsigned bones = mesh.mNumBones;
    const unsigned vertices = mesh.mNumVertices;
    // The one bone each vertex follows: the one with its largest weight.
    std::vector<std::int32_t> chosen(vertices, -1);
    // Starts below any accepted weight, so the first positive one always wins.
    std::vector<float> best(vertices, -1.0f);
    std::vector<std::uint8_t> weightCount(vertices, 0);
    for (unsigned b = 0; b < bones; ++b) {
        const aiBone* bone = mesh.mBones[b];
        for (unsigned w = 0; bone != nullptr && w < bone->mNumWeights; ++w) {
            const aiVertexWeight& weight = bone->mWeights[w];
            // Written as a negated comparison so that a NaN weight is skipped along with zero and
            // negative ones.
            if (weight.mVertexId >= vertices || !(weight.mWeight > 0.0f)) {
                continue;
            }
            // Stops at 2, as only "more than one" matters; a plain byte counter would wrap to 0
            // after 256 weights.
            weightCount[weight.mVertexId] = static_cast<std::uint8_t>(std::min(weightCount[weight.mVertexId] + 1, 2));
            // Strictly greater, so on a tie the earlier bone stays. Weights 0.3 for bone 2, 0.5
            // for bone 4 and 0.2 for bone 7 choose bone 4 and count the vertex as multi-weight.
            if (weight.mWeight > best[weight.mVertexId]) {
                best[weight.mVertexId] = weight.mWeight;
                chosen[weight.mVertexId] = static_cast<std::int32_t>(b);
            }
        }
    }
    std::int64_t unweighted = 0;
    for (unsigned v = 0; v < vertices; ++v) {
        if (weightCount[v] > 1) {
            ++report.mMultiWeightVertices;
        }
        if (chosen[v] < 0) {
            // Follows the first bone rather than staying behind in skin space.
            chosen[v] = 0;
            ++unweighted;
        }
    }
    report.drop("skinned vertices without a bone weight (made to follow the first bone)", unweighted);

    ::core::SmartPtr<geometry::BoneFrames> boneFrames(new geometry::BoneFrames);
    boneFrames->setCount(static_cast<std::int32_t>(bones));
    ::core::SmartPtr<geometry::SkinData> skinData(new geometry::SkinData);
    skinData->setBoneCount(static_cast<std::int32_t>(bones));
    skinData->setMaxBonesPerVertex(1);
    skinData->setMaxBonesPerPartition(static_cast<std::int32_t>(bones));
    // The same choice stored both ways: a bone number for each vertex, and a vertex list for each
    // bone. The lists supply the weights and bounds below.
    std::vector<std::vector<std::int32_t>> boneVertices(bones);
    std::vector<std::uint8_t> boneIndices(vertices);
    for (unsigned v = 0; v < vertices; ++v) {
        boneIndices[v] = static_cast<std::uint8_t>(chosen[v]);
        boneVertices[static_cast<std::size_t>(chosen[v])].push_back(static_cast<std::int32_t>(v));
    }
    for (unsigned b = 0; b < bones; ++b) {
        const aiBone* bone = mesh.mBones[b];
        geometry::SkinData::BoneData& boneData = skinData->getBone(static_cast<std::int32_t>(b));
        // A null bone keeps its slot, so the numbers in boneIndices still match the bone data and
        // frames.
        if (bone != nullptr) {
            // The library's offset matrix takes mesh space, which is the
            // holder's and so the skin's, into the bone's rest space.
            boneData.mSkinToBone = toTransform(bone->mOffsetMatrix);
            const auto node = nodesByName.find(bone->mName.C_Str());
            if (node != nodesByName.end()) {
                boneFrames->setFrame(static_cast<std::int32_t>(b), node->second);
            } else {
                report.drop("bones without a node of their name");
            }
        }
        for (const std::int32_t v : boneVertices[b]) {
            // The weight is 1 whatever the file said, because the chosen bone carries the vertex
            // alone.
            boneData.mVertexData.push_back({v, 1.0f});
        }
        // Must follow the assignment of mSkinToBone, which moves the vertices into the bone's
        // space before they are measured.
        boneData.mBound = boneBound(positions, boneVertices[b], boneData.mSkinToBone);
    }
    VertexAttribute& indexAttribute = skinData->getBoneIndices();
    fill(indexAttribute, 1, VertexAttribute::FORMAT_UINT8, boneIndices);
    indexAttribute.setMapping(geometry::BLEND_INDEX);
    indexAttribute.setStorageMask(VertexAttribute::STORAGE_KEEP_HOST);
    // One partition with every bone and triangle, for shader skinning.
    auto partitions = std::make_unique<geometry::SkinPartitionList>(0);
    geometry::SkinPartition& partition = partitions->addPartition();
    // Partition bone i is skin bone i, so the stored vertex bone numbers need no remapping.
    for (unsigned b = 0; b < bones; ++b) {
        partition.getBoneIndexList().values().push_back(static_cast<std::int32_t>(b));
    }
    // The list holds triangle numbers while the count below is in indices: 12 indices list
    // triangles 0 to 3 and set a count of 12.
    for (std::size_t triangle = 0; triangle < indexCount / 3; ++triangle) {
        partition.getTriangleIndexList().values().push_back(static_cast<std::int32_t>(triangle));
    }
    partition.setTriangleIndexStart(0);
    partition.setTriangleIndexCount(static_cast<std::int32_t>(indexCount));
    skinData->addPartitionList(std::move(partitions));

    ::core::SmartPtr<geometry::Skin> skin(new geometry::Skin);
    skin->setSkinningMode(geometry::Skin::SKIN_NORMALS);
    skin->setRootParent(&holder);
    skin->setBoneFrames(boneFrames.get());
    skin->setSkinData(skinData.get());
    fill(data.getAttribute(geometry::BLEND_WEIGHT), 1, VertexAttribute::FORMAT_FLOAT32,
         std::vector<float>(vertices, 1.0f));
    // Adds to the mask convertMesh has set; assigning it afresh would lose positions, indices and
    // the rest.
    data.setMask(data.getMask() | geometry::attributeMask(geometry::BLEND_WEIGHT));
    skin->markDeformedAttributes(data);
    data.setSkinned(true);
    frame.setSkin(skin.get());
}

} // namespace

// Judges by corner count alone and stops at the first match, without checking the indices. A mesh
// that passes can therefore still yield an empty index list, which fill accepts.
bool hasTriangles(const aiMesh& mesh) {
    for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
        if (mesh.mFaces[f].mNumIndices == 3) {
            return true;
        }
    }
    return false;
}

// Sorts the faces by corner count: faces with 3, 3, 2 and 5 corners give two triangles, one point
// or line and one polygon. A mesh without triangles adds its dropped faces but neither its bones
// nor itself to the totals.
void countMesh(const aiMesh& mesh, ImportReport& report) {
    std::int64_t triangles = 0, pointsAndLines = 0, polygons = 0;
    for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
        const unsigned corners = mesh.mFaces[f].mNumIndices;
        (corners == 3 ? triangles : corners < 3 ? pointsAndLines : polygons) += 1;
    }
    report.drop("point and line primitives", pointsAndLines);
    report.drop("polygons with more than three corners", polygons);
    if (triangles == 0) {
        report.drop("meshes without triangles");
        return;
    }
    ++report.mMeshes;
    report.mTriangles += triangles;
    report.drop("morph targets", mesh.mNumAnimMeshes);
    // The same limit as in convertMesh, so mBones leaves out the bones of skins that are not
    // built.
    if (mesh.mNumBones > kMaxBones) {
        report.drop("skins with more than 256 bones (drawn unskinned)");
    } else {
        report.mBones += mesh.mNumBones;
    }
    unsigned colourSets = 0;
    for (unsigned c = 0; c < AI_MAX_NUMBER_OF_COLOR_SETS; ++c) {
        colourSets += mesh.HasVertexColors(c) ? 1 : 0;
    }
    // The test keeps the unsigned subtraction from wrapping when there are no colours; three sets
    // report 2.
    report.drop("vertex colour sets beyond the first", colourSets > 1 ? colourSets - 1 : 0);
    report.drop("tangents", mesh.HasTangentsAndBitangents() ? 1 : 0);
}

::core::SmartPtr<scene::Mesh> convertMesh(const aiMesh& mesh, const std::string& name, scene::Node& holder,
                                          const std::map<std::string, scene::Node*>& nodesByName,
                                          ImportReport& report) {
    const unsigned vertices = mesh.mNumVertices;
    const std::vector<std::uint32_t> indices = triangleIndices(mesh);
    ::core::SmartPtr<geometry::TriangleMeshData> data(new geometry::TriangleMeshData);
    // Gathers a bit for each attribute filled below, so that setMask names just those that hold
    // data.
    std::uint32_t mask = 0;

    // Kept in a vector of its own because the model bound and the bone bounds are computed from it
    // later.
    std::vector<float> positions;
    positions.reserve(static_cast<std::size_t>(vertices) * 3);
    for (unsigned v = 0; v < vertices; ++v) {
        positions.insert(positions.end(), {mesh.mVertices[v].x, mesh.mVertices[v].y, mesh.mVertices[v].z});
    }
    fill(data->getAttribute(geometry::POSITION), 3, VertexAttribute::FORMAT_FLOAT32, positions);
    mask |= geometry::attributeMask(geometry::POSITION);

    if (mesh.HasNormals()) {
        std::vector<float> normals;
        normals.reserve(positions.size());
        for (unsigned v = 0; v < vertices; ++v) {
            normals.insert(normals.end(), {mesh.mNormals[v].x, mesh.mNormals[v].y, mesh.mNormals[v].z});
        }
        fill(data->getAttribute(geometry::NORMAL), 3, VertexAttribute::FORMAT_FLOAT32, normals);
        mask |= geometry::attributeMask(geometry::NORMAL);
    }
    if (mesh.HasVertexColors(0)) {
        std::vector<float> colours;
        colours.reserve(static_cast<std::size_t>(vertices) * 4);
        for (unsigned v = 0; v < vertices; ++v) {
            const aiColor4D& c = mesh.mColors[0][v];
            colours.insert(colours.end(), {c.r, c.g, c.b, c.a});
        }
        fill(data->getAttribute(geometry::COLOR), 4, VertexAttribute::FORMAT_FLOAT32, colours);
        mask |= geometry::attributeMask(geometry::COLOR);
    }
    // A missing set leaves a gap and does not move later ones down: sets 0 and 2 go to TEXCOORD0
    // and TEXCOORD2. The set number a material's texture stage refers to thus stays right.
    for (unsigned set = 0; set < kTexCoordSets && set < AI_MAX_NUMBER_OF_TEXTURECOORDS; ++set) {
        if (!mesh.HasTextureCoords(set)) {
            continue;
        }
        // At least 1, since fill divides by it, and at most 3, the size of uvw below.
        const std::int32_t components = std::clamp(static_cast<std::int32_t>(mesh.mNumUVComponents[set]), 1, 3);
        std::vector<float> coordinates;
        coordinates.reserve(static_cast<std::size_t>(vertices) * static_cast<std::size_t>(components));
        for (unsigned v = 0; v < vertices; ++v) {
            const aiVector3D& t = mesh.mTextureCoords[set][v];
            const float uvw[3] = {t.x, t.y, t.z};
            coordinates.insert(coordinates.end(), uvw, uvw + components);
        }
        // Relies on the texture coordinate mappings being numbered consecutively from TEXCOORD0.
        const auto mapping = static_cast<geometry::AttributeMapping>(geometry::TEXCOORD0 + static_cast<int>(set));
        fill(data->getAttribute(mapping), components, VertexAttribute::FORMAT_FLOAT32, coordinates);
        mask |= geometry::attributeMask(mapping);
    }
    // 16-bit indices where every vertex can be named by one, else 32-bit
    // (the renderer draws both).
    if (vertices <= 65536u) {
        // At 65536 vertices the highest index is 65535, which still fits. triangleIndices has
        // removed larger ones, so narrowing loses nothing.
        std::vector<std::uint16_t> narrow(indices.begin(), indices.end());
        fill(data->getAttribute(geometry::INDEX), 1, VertexAttribute::FORMAT_UINT16, narrow);
    } else {
        fill(data->getAttribute(geometry::INDEX), 1, VertexAttribute::FORMAT_UINT32, indices);
    }
    mask |= geometry::attributeMask(geometry::INDEX);
    data->setMask(mask);
    const auto vertexCount = static_cast<std::int32_t>(vertices);
    const auto indexCount = static_cast<std::int32_t>(indices.size());
    data->setVertexCount(vertexCount);
    data->setActiveVertexCount(vertexCount);
    data->setIndexCount(indexCount);
    data->setActiveIndexCount(indexCount);

    ::core::SmartPtr<scene::Mesh> frame(new scene::Mesh(name));
    frame->setRangeValues({0, indexCount, indexCount, 0, 0});
    frame->setMeshData(data.get());
    frame->setModelBound(boundOf(positions));
    // Beyond the limit the mesh is still returned, only without a skin. This comes after setMask
    // because addSkin reads the mask back.
    if (mesh.mNumBones > 0 && mesh.mNumBones <= kMaxBones) {
        addSkin(mesh, *frame, *data, positions, indices.size(), holder, nodesByName, report);
    }
    return frame;
}

} // namespace norvo::importer
