#include "model/RenderFrame.h"

#include "core/Exception.h"
#include "core/TimeCounter.h"
#include "model/Mesh.h"
#include "model/Skin.h"
#include "scene/Camera.h"
#include "scene/Frame.h"

namespace norvo::scene {

void updateFrames(const std::vector<Frame*>& roots, float time, bool runHandlers) {
    for (Frame* root : roots) {
        if (root != nullptr) {
            root->update(time, runHandlers);
        }
    }
    for (Frame* root : roots) {
        if (root != nullptr) {
            root->updateProperties();
        }
    }
    for (Frame* root : roots) {
        if (root != nullptr) {
            root->updateEffects();
        }
    }
}

void markSkinPalettesDirty(const std::vector<Mesh*>& meshes) {
    for (Mesh* mesh : meshes) {
        if (geometry::Skin* skin = mesh != nullptr ? mesh->getSkin() : nullptr) {
            skin->setPaletteDirty(true);
        }
    }
}

FrameResult renderFrame(renderer::Renderer& renderer, const FrameRequest& request) {
    updateFrames(request.mRoots, request.mTime, request.mRunHandlers);
    markSkinPalettesDirty(request.mMeshes);
    // The renderer reads the timer into the shaders' frame time; it never
    // advances it itself.
    renderer.getFrameTimer().update();
    renderer.beginFrame();
    renderer.setCamera(request.mCamera);
    const auto& color = request.mClearColor;
    renderer.setClearColor(color[0], color[1], color[2], color[3]);
    renderer.clear(request.mClearBits);

    FrameResult result;
    for (Mesh* mesh : request.mMeshes) {
        if (mesh == nullptr) {
            continue;
        }
        const std::uint32_t drawsBefore = renderer.getFrameStatistics().mDrawCalls;
        try {
            renderer.drawMesh(*mesh);
        } catch (const ::core::Exception& exception) {
            result.mFailures.push_back({mesh, exception.getMessage()});
            continue;
        }
        // A mesh without material or index data is skipped without a call.
        if (renderer.getFrameStatistics().mDrawCalls != drawsBefore) {
            result.mDrawn.push_back(mesh);
        }
    }
    renderer.endFrame();
    if (request.mReadPixels) {
        result.mImage = renderer.readPixels();
    }
    if (request.mPresent) {
        renderer.present();
    }
    return result;
}

} // namespace norvo::scene
