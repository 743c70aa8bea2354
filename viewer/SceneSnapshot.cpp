/*
 * Renders one frame of a scene off screen and hands the pixels back with counts of what was drawn.
 * The target is created, bound, given its colour and depth buffers and checked for completeness
 * before the frame begins. Each mesh is then drawn on its own, so one that throws costs a line in
 * the problem list and not the whole image. The pixels are read while the target is still bound,
 * since reading takes them from the bound frame buffer.
 */
#include "viewer/SceneSnapshot.h"

#include "core/Exception.h"
#include "model/Mesh.h"
#include "renderer/FrameBuffer.h"
#include "renderer/RenderBuffer.h"
#include "renderer/RenderException.h"
#include "renderer/gl/GLFeature.h"
#include "renderer/gl/GLGeometryData.h"
#include "renderer/gl/GLRenderer.h"
#include "scene/Camera.h"
#include "texture/PixelFormat.h"
#include "viewer/SceneFile.h"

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
    // Completeness can only be judged once both buffers are attached. On failure the target is
    // unbound before the throw, so the renderer is not left bound to a buffer about to be
    // released.
    const FrameBuffer::ValidationStatus status = target->validate();
    if (status != FrameBuffer::kComplete) {
        target->unbind();
        throw renderer::RenderException("The %ux%u off-screen frame buffer is not complete (status %d)", width,
                                        height, static_cast<int>(status));
    }

    Snapshot snapshot;
    snapshot.mWidth = width;
    snapshot.mHeight = height;
    renderer.getFrameTimer().update();
    renderer.beginFrame();
    renderer.setCamera(&camera);
    renderer.setClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    renderer.clear(Renderer::kClearColor | Renderer::kClearDepth);
    for (const auto& mesh : scene.getMeshes()) {
        // The draw-call counter is compared before and after, because drawMesh may return normally
        // without drawing. Such a mesh is neither counted nor reported as a problem.
        const std::uint32_t drawsBefore = renderer.getFrameStatistics().mDrawCalls;
        try {
            renderer.drawMesh(*mesh);
        } catch (const ::core::Exception& exception) {
            snapshot.mProblems.push_back("mesh '" + mesh->getName() + "' is not drawn: " + exception.getMessage());
            continue;
        }
        if (renderer.getFrameStatistics().mDrawCalls == drawsBefore) {
            continue;
        }
        ++snapshot.mMeshesDrawn;
        if (const auto* geometry = dynamic_cast<const renderer::gl::GLGeometryData*>(mesh->getRenderData())) {
            for (const auto& range : geometry->getRanges()) {
                snapshot.mTriangles += trianglesOf(range.mPrimitive, range.mCount);
            }
        }
    }
    renderer.endFrame();

    snapshot.mPixels.resize(static_cast<std::size_t>(width) * height * 4);
    // Rows must follow each other without padding, because the vector holds exactly width * 4
    // bytes a row. With an alignment of 8, a row 3 pixels wide would take 16 bytes instead of 12
    // and overrun it.
    renderer.gl().PixelStorei(GL_PACK_ALIGNMENT, 1);
    renderer.gl().ReadPixels(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height), GL_RGBA,
                             GL_UNSIGNED_BYTE, snapshot.mPixels.data());
    target->unbind();
    // The scene's camera may go before the renderer does.
    renderer.setCamera(nullptr);
    return snapshot;
}

} // namespace norvo::viewer
