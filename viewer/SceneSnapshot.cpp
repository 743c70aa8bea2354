#include "viewer/SceneSnapshot.h"

#include "core/Exception.h"
#include "model/Mesh.h"
#include "model/RenderFrame.h"
#include "renderer/FrameBuffer.h"
#include "renderer/RenderBuffer.h"
#include "renderer/RenderException.h"
#include "renderer/gl/GLFeature.h"
#include "renderer/gl/GLGeometryData.h"
#include "renderer/gl/GLRenderer.h"
#include "scene/Camera.h"
#include "texture/PixelFormat.h"
#include "viewer/SceneFile.h"

#include <cmath>

namespace norvo::viewer {

using renderer::FrameBuffer;
using renderer::RenderBuffer;
using renderer::Renderer;

// Incomplete primitives at the end are dropped by the integer division. Five strip indices make 3
// triangles; 10 quad indices make 10 / 4 * 2 = 4, the last two being ignored; 7 quad-strip indices
// make (7 - 2) / 2 * 2 = 4. A primitive not listed counts as 0.
std::uint64_t trianglesOf(std::uint32_t primitive, std::int64_t count) {
    if (count <= 0) {
        return 0;
    }
    const auto n = static_cast<std::uint64_t>(count);
    switch (primitive) {
    case GL_TRIANGLES:
        return n / 3;
    case GL_TRIANGLE_STRIP:
    case GL_TRIANGLE_FAN:
        return n >= 3 ? n - 2 : 0;
    case GL_QUADS:
        return n / 4 * 2;
    case GL_QUAD_STRIP:
        return n >= 4 ? (n - 2) / 2 * 2 : 0;
    default:
        return 0;
    }
}

ProjectionFit::ProjectionFit(scene::Camera& camera, std::uint32_t width, std::uint32_t height)
    : mCamera(camera), mSaved(camera.getProjection()) {
    const auto& p = mSaved.mMatrix;
    if (width == 0 || height == 0 || p[0][0] == 0.0f || p[1][1] == 0.0f) {
        return;
    }
    // The projection's own aspect: x is scaled by f / aspect, y by f.
    const float made = std::fabs(p[1][1] / p[0][0]);
    const float wanted = static_cast<float>(width) / static_cast<float>(height);
    const float factor = made / wanted;
    // Within rounding of the image's shape: drawn as it stands.
    if (!std::isfinite(factor) || std::fabs(factor - 1.0f) < 1e-5f) {
        return;
    }
    // Scaling the x column changes the picture's width only, for centred
    // and off-centre frustums alike, and keeps a projection of the file's
    // own making.
    renderer::Transform fitted = mSaved;
    for (auto& row : fitted.mMatrix) {
        row[0] *= factor;
    }
    camera.setProjection(fitted);
    mChanged = true;
}

ProjectionFit::~ProjectionFit() {
    if (mChanged) {
        mCamera.setProjection(mSaved);
    }
}

Snapshot takeSnapshot(renderer::gl::GLRenderer& renderer, SceneFile& scene, scene::Camera& camera,
                      std::uint32_t width, std::uint32_t height) {
    if (!renderer.getExtensions().isSupported(renderer::gl::kFeatureFramebufferObject)) {
        throw renderer::RenderException("The OpenGL driver offers no frame-buffer objects to draw into");
    }
    const ::core::SmartPtr<FrameBuffer> target = renderer.createFrameBuffer(width, height);
    const ::core::SmartPtr<RenderBuffer> color = renderer.createRenderBuffer(texture::BF_RGBA, width, height);
    const ::core::SmartPtr<RenderBuffer> depth = renderer.createRenderBuffer(texture::BF_DEPTH24, width, height);
    target->bind();
    // Attached while bound, so that the target's size becomes the viewport.
    target->attach(0, color.get());
    target->attach(FrameBuffer::kDepthAttachment, depth.get());
    const FrameBuffer::ValidationStatus status = target->validate();
    if (status != FrameBuffer::kComplete) {
        target->unbind();
        throw renderer::RenderException("The %ux%u off-screen frame buffer is not complete (status %d)", width,
                                        height, static_cast<int>(status));
    }
    struct Unbind {
        FrameBuffer& mTarget;
        ~Unbind() { mTarget.unbind(); }
    } unbind{*target};

    // The picture keeps the scene's proportions whatever --size asks for.
    const ProjectionFit fit(camera, width, height);
    scene::FrameRequest request;
    request.mRoots = scene.getRoots();
    request.mCamera = &camera;
    request.mMeshes = scene.getMeshList();
    request.mReadPixels = true;
    request.mPresent = false;
    // Grouped by set-up; the pictures are the same as in the given order.
    request.mSortDraws = true;
    scene::FrameResult frame = scene::renderFrame(renderer, request);

    Snapshot snapshot;
    snapshot.mWidth = frame.mImage.mWidth;
    snapshot.mHeight = frame.mImage.mHeight;
    snapshot.mPixels = std::move(frame.mImage.mPixels);
    snapshot.mMeshesDrawn = static_cast<std::uint32_t>(frame.mDrawn.size());
    for (const scene::Mesh* mesh : frame.mDrawn) {
        if (const auto* geometry = dynamic_cast<const renderer::gl::GLGeometryData*>(mesh->getRenderData())) {
            for (const auto& range : geometry->getRanges()) {
                snapshot.mTriangles += trianglesOf(range.mPrimitive, range.mCount);
            }
        }
    }
    for (const auto& failure : frame.mFailures) {
        snapshot.mProblems.push_back("mesh '" + failure.mMesh->getName() + "' is not drawn: " + failure.mMessage);
    }
    // The scene's camera may go before the renderer does.
    renderer.setCamera(nullptr);
    return snapshot;
}

} // namespace norvo::viewer
