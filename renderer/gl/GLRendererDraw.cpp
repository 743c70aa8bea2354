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

#include <algorithm>
#include <cstdint>

namespace norvo::renderer::gl {

namespace {

// Pass flags of the shaders.
constexpr std::uint32_t kPassRan = 0x1000;
constexpr std::uint32_t kMorePasses = 0x2000;

void publishMatrix(ParameterMeaning meaning, const Transform& transform) {
    if (auto* parameter = GlobalParameters::instance().getAs<ShaderParameterMatrix4Ref>(meaning)) {
        parameter->setValueRef(&transform.mMatrix[0][0]);
    }
}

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

} // namespace

void GLRenderer::drawMesh(scene::Mesh& mesh) {
    auto* geometry = dynamic_cast<GLGeometryData*>(mesh.getRenderData());
    if (geometry == nullptr || !geometry->isOf(this)) {
        createGeometryData(mesh);
        // Packing bound and unbound buffer targets.
        mArraysDirty = true;
        geometry = dynamic_cast<GLGeometryData*>(mesh.getRenderData());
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
                mArraysDirty = true;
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
    publishMatrix(PM_WORLD, mPublished.mWorld);
    publishMatrix(PM_MODEL_VIEW, mTransforms.mModelView);
    publishMatrix(PM_MODEL_VIEW_PROJECTION, mTransforms.mModelViewProjection);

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
    if (material != nullptr && info != nullptr && mStateSet != nullptr) {
        setCurrentMaterial(material);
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
                    if (pass == 0 && (mArraysDirty || mBoundGeometry.get() != vertexBuffer ||
                                      mBoundGeometryVersion != vertexBuffer->getVersion() ||
                                      vertexBuffer->hasExpiredHostArrays())) {
                        setUpVertexArrays(*this, vertexBuffer, mBoundGeometry.get());
                        mBoundGeometry = vertexBuffer;
                        mBoundGeometryVersion = vertexBuffer->getVersion();
                        mArraysDirty = false;
                    }
                    drawRanges(*geometry, *indices);
                }
                ++pass;
            } while ((flags & kMorePasses) != 0);
        }
    }
}

void GLRenderer::drawRanges(const GLGeometryData& geometry, const GLVertexAttribute& indices) {
    setUpTextureCoordinateArrays(*this, *geometry.getVertexBuffer());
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
