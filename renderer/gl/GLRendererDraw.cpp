// Drawing a mesh: its geometry made on first use, its skin brought up to
// date, its world matrix onto the model-view, then the material's passes,
// each with its states and lights applied before the index ranges are drawn.

#include "core/Logger.h"
#include "geometry/MeshData.h"
#include "model/Mesh.h"
#include "model/Skin.h"
#include "renderer/ShaderParameter.h"
#include "renderer/gl/GLGeometryData.h"
#include "renderer/gl/GLLightingManager.h"
#include "renderer/gl/GLRenderer.h"
#include "renderer/gl/GLStateSet.h"
#include "renderer/gl/GLVertexArrays.h"
#include "shading/Material.h"
#include "shading/MaterialInfo.h"
#include "shading/Shader.h"
#include "scene/EffectList.h"
#include "scene/properties/PropertySet.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace norvo::renderer::gl {

namespace {

// Pass flags of the shaders.
constexpr std::uint32_t kPassRan = 0x1000;
// A pass may lack kPassRan and still carry kMorePasses: drawMesh then draws nothing for it but
// asks for the next one.
constexpr std::uint32_t kMorePasses = 0x2000;

ShaderParameterMatrix4* boneMatrices() {
    return GlobalParameters::instance().getAs<ShaderParameterMatrix4>(PM_BONE_MATRICES);
}

bool hasUnitScale(const Transform& transform) {
    return transform.mScale[0] == 1.0f && transform.mScale[1] == 1.0f && transform.mScale[2] == 1.0f;
}

// The index data drawn from: present and drawable from where it lives.
const GLVertexAttribute* drawableIndices(const GLVertexBuffer* buffer) {
    const GLVertexAttribute* indices = buffer != nullptr ? buffer->getGLAttribute(geometry::INDEX) : nullptr;
    return indices != nullptr && indices->isDrawable() ? indices : nullptr;
}

// Pushes the model-view and pops it however drawing the mesh ends: a pass
// that throws would otherwise leave this mesh's world matrix under every
// later mesh, until the stack overflows.
class ModelViewScope {
public:
    explicit ModelViewScope(const GLDispatch& gl) : mGL(gl) {
        mGL.MatrixMode(GL_MODELVIEW);
        mGL.PushMatrix();
    }
    ~ModelViewScope() { mGL.PopMatrix(); }
    ModelViewScope(const ModelViewScope&) = delete;
    ModelViewScope& operator=(const ModelViewScope&) = delete;

private:
    const GLDispatch& mGL;
};

// The mesh's GL geometry: the exact class is told by its type record, only
// another class pays for the full cast.
GLGeometryData* glGeometryOf(scene::Mesh& mesh) {
    core::Object* data = mesh.getRenderData();
    if (data != nullptr && &data->getType() == &GLGeometryData::sType) {
        return static_cast<GLGeometryData*>(data);
    }
    return dynamic_cast<GLGeometryData*>(data);
}

// Asks for every cache line of [address, address + bytes).
void prefetchLines(const void* address, std::size_t bytes) {
#if defined(__GNUC__)
    constexpr std::uintptr_t kLine = 64;
    const auto first = reinterpret_cast<std::uintptr_t>(address) & ~(kLine - 1);
    const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(address) + bytes;
    for (std::uintptr_t line = first; line < end; line += kLine) {
        __builtin_prefetch(reinterpret_cast<const void*>(line));
    }
#else
    (void)address;
    (void)bytes;
#endif
}

} // namespace

void GLRenderer::publishMeshMatrix(PublishedEntry& cache, std::int32_t meaning, const Transform& transform) {
    // The table's entry of a meaning keeps its class, so the typed pointer
    // is found again only when the entry itself changed.
    ShaderParameter* entry = GlobalParameters::instance().get(meaning);
    if (entry != cache.mEntry) {
        cache.mEntry = entry;
        cache.mMatrix = dynamic_cast<ShaderParameterMatrix4Ref*>(entry);
    }
    if (cache.mMatrix != nullptr) {
        cache.mMatrix->setValueRef(&transform.mMatrix[0][0]);
    }
}

void GLRenderer::drawMesh(scene::Mesh& mesh) {
    GLGeometryData* geometry = glGeometryOf(mesh);
    if (geometry == nullptr || !geometry->isOf(this)) {
        createGeometryData(mesh);
        // Packing bound and unbound buffer targets.
        markArraysDirty();
        geometry = glGeometryOf(mesh);
        if (geometry != nullptr && drawableIndices(geometry->getVertexBuffer()) == nullptr) {
            logging::engineLog().warning("Mesh '%s' has no index data and is not drawn", mesh.getName().c_str());
        }
    }
    if (geometry == nullptr) {
        return;
    }
    GLVertexBuffer* vertexBuffer = geometry->getVertexBuffer();
    const GLVertexAttribute* indices = drawableIndices(vertexBuffer);
    if (indices == nullptr) {
        return;
    }

    if (geometry::Skin* skin = geometry->getSkin()) {
        if (skin->isPaletteDirty()) {
            skin->computePalette();
            geometry::MeshData* meshData = mesh.getMeshData();
            if (geometry->isSoftwareSkinned() && meshData != nullptr && meshData->getVertexBuffer() != nullptr) {
                skin->deform(*meshData->getVertexBuffer(), *vertexBuffer);
                // Uploads leave their buffer objects bound.
                markArraysDirty();
            }
        }
        if (geometry->isSoftwareSkinned()) {
            // The vertices are skinned already: shaders get identities.
            if (ShaderParameterMatrix4* bones = boneMatrices()) {
                const std::uint32_t count =
                    std::min(bones->getCapacity(), static_cast<std::uint32_t>(mMatrixPalette.size()));
                for (std::uint32_t i = 0; i < count; ++i) {
                    std::copy(mMatrixPalette[i].begin(), mMatrixPalette[i].end(), bones->element(i));
                }
                bones->markChanged();
                bones->setUsedCount(count);
            }
        }
    }

    const Transform& world = mesh.getWorldTransform();
    const ModelViewScope modelView(mGL);
    mGL.MultMatrixf(&world.mMatrix[0][0]);
    mGL.GetFloatv(GL_MODELVIEW_MATRIX, &mTransforms.mModelView.mMatrix[0][0]);
    for (int i = 0; i < 3; ++i) {
        mTransforms.mModelView.mScale[i] = world.mScale[i] * mTransforms.mView.mScale[i];
    }
    mTransforms.mModelViewProjection = scene::composeFull(mTransforms.mModelView, mTransforms.mProjection);
    mPublished.mWorld = world;
    publishMeshMatrix(mPublishedEntries[0], PM_WORLD, mPublished.mWorld);
    publishMeshMatrix(mPublishedEntries[1], PM_MODEL_VIEW, mTransforms.mModelView);
    publishMeshMatrix(mPublishedEntries[2], PM_MODEL_VIEW_PROJECTION, mTransforms.mModelViewProjection);

    // Scaled normals must be made unit length again for lighting.
    const bool normalize = !hasUnitScale(world);
    if (normalize != mNormalize) {
        if (normalize) {
            mGL.Enable(GL_NORMALIZE);
        } else {
            mGL.Disable(GL_NORMALIZE);
        }
        mNormalize = normalize;
    }

    Material* material = mesh.getMaterial();
    MaterialInfo* info = mesh.getMaterialInfo();
    if (material == nullptr || info == nullptr || mStateSet == nullptr) {
        return;
    }
    setCurrentMaterial(material);

    RepeatablePass described;
    const bool repeatable = mDrawingBatch && describePass(mesh, *geometry, *material, *info, described);
    if (repeatable && mRepeatable.mValid && samePass(described, mRepeatable) &&
        getCurrentShader() == described.mShader) {
        // The short path: the same shader and inputs as the mesh before.
        Shader* shader = getCurrentShader();
        shader->setRenderContext(&mesh.getEffectiveProperties());
        shader->setLights(&mesh.getInheritedEffects());
        shader->prepareDraw();
        setUpArraysFor(vertexBuffer);
        drawRanges(*geometry, *indices);
        ++mShortPathDraws;
        return;
    }
    // Whatever happens below, the states are no longer what was recorded.
    mRepeatable.mValid = false;
    std::uint32_t runs = 0;
    std::uint32_t lastFlags = 0;
    if (material->beginPasses(*info) > 0) {
        std::uint32_t flags = 0;
        std::int32_t pass = 0;
        do {
            flags = material->nextMaterialPass(*info, pass);
            if ((flags & kPassRan) != 0) {
                mStateSet->apply(flags & StateSet::kAll);
                if (mLightingManager != nullptr) {
                    mLightingManager->update(flags);
                }
                if (Shader* shader = getCurrentShader()) {
                    shader->prepareDraw();
                }
                // OpenGL keeps the pointers it was given: host bytes the
                // mesh data reallocated or freed since are set up again.
                if (pass == 0) {
                    setUpArraysFor(vertexBuffer);
                }
                drawRanges(*geometry, *indices);
            }
            ++runs;
            lastFlags = flags;
            ++pass;
        } while ((flags & kMorePasses) != 0);
    }
    // One pass, run once, by the shader that was described: the next mesh
    // with the same description would request what is now in force.
    if (repeatable && runs == 1 && (lastFlags & kPassRan) != 0 && getCurrentShader() == described.mShader) {
        mRepeatable = described;
        mRepeatable.mValid = true;
    }
}

void GLRenderer::setUpArraysFor(GLVertexBuffer* vertexBuffer) {
    if (mArraysDirty || mBoundGeometry.get() != vertexBuffer || mBoundGeometryVersion != vertexBuffer->getVersion() ||
        vertexBuffer->hasExpiredHostArrays()) {
        setUpVertexArrays(*this, vertexBuffer, mBoundGeometry.get());
        mBoundGeometry = vertexBuffer;
        mBoundGeometryVersion = vertexBuffer->getVersion();
        mArraysDirty = false;
    }
}

bool GLRenderer::samePass(const RepeatablePass& a, const RepeatablePass& b) {
    return a.mMaterial == b.mMaterial && a.mShader == b.mShader &&
           std::equal(std::begin(a.mProperties), std::end(a.mProperties), std::begin(b.mProperties)) &&
           a.mLightSet == b.mLightSet;
}

bool GLRenderer::describePass(scene::Mesh& mesh, GLGeometryData& geometry, Material& material, MaterialInfo& info,
                              RepeatablePass& pass) {
    const Shader* shader = material.getShaderFor(info);
    if (shader == nullptr || shader->getListener() != nullptr || shader->getEnabledPassCount() != 1) {
        return false;
    }
    const scene::EffectList& lights = mesh.getInheritedEffects();
    if (lights.size() > RepeatablePass::kLights) {
        return false;
    }
    pass.mValid = true;
    pass.mMaterial = &material;
    pass.mShader = shader;
    const scene::PropertySet& properties = mesh.getEffectiveProperties();
    for (std::int32_t kind = 0; kind < 6; ++kind) {
        pass.mProperties[kind] = properties.getProperty(kind);
    }
    // A list with a revision seen before holds the same effects: its
    // entries are walked only when the revision is new to this geometry
    // and differs from the mesh's before.
    const std::uint64_t revision = lights.getRevision();
    pass.mLightsRevision = revision;
    GLGeometryData::LightsSeen& seen = geometry.lightsSeen();
    if (seen.mRevision == revision && seen.mGeneration == mLightSets.getGeneration()) {
        pass.mLightSet = seen.mSet;
        return true;
    }
    if (mRepeatable.mValid && mRepeatable.mLightsRevision == revision) {
        pass.mLightSet = mRepeatable.mLightSet;
    } else {
        const void* found[RepeatablePass::kLights];
        std::size_t count = 0;
        for (const auto& entry : lights.getEntries()) {
            found[count++] = entry.second.mEffect;
        }
        const std::uint32_t generation = mLightSets.getGeneration();
        pass.mLightSet = mLightSets.find(found, count);
        if (mLightSets.getGeneration() != generation) {
            // The numbers of the mesh before belong to the old table.
            mRepeatable.mValid = false;
        }
    }
    seen = {revision, mLightSets.getGeneration(), pass.mLightSet};
    return true;
}

void GLRenderer::beginDrawBatch() {
    Renderer::beginDrawBatch();
    mRepeatable.mValid = false;
}

void GLRenderer::endDrawBatch() {
    Renderer::endDrawBatch();
    mRepeatable.mValid = false;
}

void GLRenderer::prefetchMesh(const scene::Mesh& mesh, int stage) const {
#if defined(__GNUC__)
    const core::Object* data = mesh.getRenderData();
    if (data == nullptr || &data->getType() != &GLGeometryData::sType) {
        return;
    }
    const auto* geometry = static_cast<const GLGeometryData*>(data);
    const GLVertexBuffer* buffer = geometry->getVertexBuffer();
    if (buffer == nullptr) {
        return;
    }
    // Every line of each object, wherever it starts: a field read in a
    // line left out waits for memory as if nothing had been fetched.
    if (stage <= 1) {
        prefetchLines(buffer, sizeof(GLVertexBuffer));
        __builtin_prefetch(geometry->getRanges().data());
        // What the pass description reads first: the light list's size and
        // revision, the effective properties.
        prefetchLines(&mesh.getInheritedEffects(), sizeof(scene::EffectList));
        prefetchLines(&mesh.getEffectiveProperties(), sizeof(scene::PropertySet));
        return;
    }
    for (const geometry::AttributeMapping mapping : {geometry::INDEX, geometry::POSITION, geometry::NORMAL}) {
        if (const auto* attribute = buffer->getAttribute(mapping)) {
            prefetchLines(attribute, sizeof(GLVertexAttribute));
        }
    }
#else
    (void)mesh;
    (void)stage;
#endif
}

void GLRenderer::drawRanges(const GLGeometryData& geometry, const GLVertexAttribute& indices) {
    setUpTextureCoordinateArraysIfChanged(*this, *geometry.getVertexBuffer(), mCoordinateArrays);
    const GLenum type = indices.getGLType();
    // A buffer offset when the indices live in a buffer object: added as a
    // number, never as a pointer into nothing.
    const auto base = reinterpret_cast<std::uintptr_t>(indices.getArrayPointer());
    const auto stride = static_cast<std::uintptr_t>(indices.getStride());
    const geometry::Skin* skin = geometry.getSkin();
    for (const GLGeometryData::Range& range : geometry.getRanges()) {
        if (range.mCount <= 0 || range.mFirst < 0) {
            continue;
        }
        if (range.mPartition != nullptr && skin != nullptr) {
            if (ShaderParameterMatrix4* bones = boneMatrices()) {
                const std::size_t written =
                    skin->writePartitionPalette(*range.mPartition, bones->getValues(), bones->getCapacity());
                for (std::size_t i = 0; i < written; ++i) {
                    bones->markChanged();
                }
                bones->setUsedCount(static_cast<std::uint32_t>(written));
            }
            if (Shader* shader = getCurrentShader()) {
                shader->parametersChanged();
            }
        }
        const std::uintptr_t offset = stride * static_cast<std::uintptr_t>(range.mFirst);
        mGL.DrawElements(range.mPrimitive, range.mCount, type, reinterpret_cast<const void*>(base + offset));
        ++mFrameStatistics.mDrawCalls;
        mFrameStatistics.mIndicesDrawn += static_cast<std::uint32_t>(range.mCount);
    }
}

} // namespace norvo::renderer::gl
