#include "model/RenderFrame.h"

#include "core/Exception.h"
#include "core/TimeCounter.h"
#include "model/DrawList.h"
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

void requestedMeshes(const FrameRequest& request, std::vector<Mesh*>& meshes) {
    meshes.insert(meshes.end(), request.mMeshes.begin(), request.mMeshes.end());
    if (request.mCollectMeshes) {
        collectMeshes(request.mRoots, meshes);
    }
}

namespace {

// Kept between frames so that a frame's lists allocate nothing once they
// have grown to the scene's size.
struct FrameLists {
    std::vector<Mesh*> mMeshes;
    DrawList mDraws;
};

FrameLists& frameLists() {
    thread_local FrameLists lists;
    return lists;
}

// Starts fetching what drawing a mesh reads: its object a few items
// ahead, and what it points at once its object has had time to arrive.
void prefetchObject(const void* address) {
#if defined(__GNUC__)
    __builtin_prefetch(address);
#else
    (void)address;
#endif
}

void prefetchFar(const Mesh* mesh) {
    // The whole object: drawing reads fields all over it.
    const auto* bytes = reinterpret_cast<const char*>(mesh);
    for (std::size_t offset = 0; offset < sizeof(Mesh); offset += 64) {
        prefetchObject(bytes + offset);
    }
}

void prefetchNear(const Mesh* mesh) {
    // The world transform lives in the frame's slot, whose address is in
    // the object: asked for once the object is here, not in the same
    // breath as the object (that load would wait for it).
    prefetchObject(&mesh->getWorldTransform());
    prefetchObject(mesh->getRenderData());
    prefetchObject(mesh->getMaterialInfo());
}

// Ends the renderer's draw batch however drawing the list ends.
class DrawBatch {
public:
    explicit DrawBatch(renderer::Renderer& renderer) : mRenderer(renderer) { mRenderer.beginDrawBatch(); }
    ~DrawBatch() { mRenderer.endDrawBatch(); }
    DrawBatch(const DrawBatch&) = delete;
    DrawBatch& operator=(const DrawBatch&) = delete;

private:
    renderer::Renderer& mRenderer;
};

void drawOne(renderer::Renderer& renderer, Mesh& mesh, FrameResult& result) {
    const std::uint32_t drawsBefore = renderer.getFrameStatistics().mDrawCalls;
    try {
        renderer.drawMesh(mesh);
    } catch (const ::core::Exception& exception) {
        result.mFailures.push_back({&mesh, exception.getMessage()});
        return;
    }
    // A mesh without material or index data is skipped without a call.
    if (renderer.getFrameStatistics().mDrawCalls != drawsBefore) {
        result.mDrawn.push_back(&mesh);
    }
}

} // namespace

void drawSorted(renderer::Renderer& renderer, const std::vector<Mesh*>& meshes, Camera* camera, FrameResult& result) {
    Camera* view = camera != nullptr ? camera : &Camera::getDefault();
    DrawList& draws = frameLists().mDraws;
    draws.clear();
    const renderer::Transform& toCamera = view->getInverseWorldTransform();
    for (std::size_t i = 0; i < meshes.size(); ++i) {
        if (i + 8 < meshes.size() && meshes[i + 8] != nullptr) {
            prefetchFar(meshes[i + 8]);
        }
        if (i + 4 < meshes.size() && meshes[i + 4] != nullptr) {
            prefetchNear(meshes[i + 4]);
        }
        draws.add(meshes[i], toCamera);
    }
    draws.sort();
    const std::vector<DrawItem>& items = draws.items();
    // Each step follows pointers the step before brought in.
    constexpr std::size_t kFar = 8;
    constexpr std::size_t kNear = 4;
    constexpr std::size_t kGeometry = 2;
    constexpr std::size_t kNext = 1;
    const DrawBatch batch(renderer);
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i + kFar < items.size()) {
            prefetchFar(items[i + kFar].mMesh);
        }
        if (i + kNear < items.size()) {
            prefetchNear(items[i + kNear].mMesh);
        }
        if (i + kGeometry < items.size()) {
            renderer.prefetchMesh(*items[i + kGeometry].mMesh, 1);
        }
        if (i + kNext < items.size()) {
            renderer.prefetchMesh(*items[i + kNext].mMesh, 2);
        }
        drawOne(renderer, *items[i].mMesh, result);
    }
}

FrameResult renderFrame(renderer::Renderer& renderer, const FrameRequest& request) {
    updateFrames(request.mRoots, request.mTime, request.mRunHandlers);
    // Only a request that collects or sorts needs the frame's own list.
    const bool ownList = request.mCollectMeshes || request.mSortDraws;
    FrameLists& lists = frameLists();
    if (ownList) {
        lists.mMeshes.clear();
        requestedMeshes(request, lists.mMeshes);
    }
    const std::vector<Mesh*>& meshes = ownList ? lists.mMeshes : request.mMeshes;
    markSkinPalettesDirty(meshes);
    // The renderer reads the timer into the shaders' frame time; it never
    // advances it itself.
    renderer.getFrameTimer().update();
    renderer.beginFrame();
    renderer.setCamera(request.mCamera);
    const auto& color = request.mClearColor;
    renderer.setClearColor(color[0], color[1], color[2], color[3]);
    renderer.clear(request.mClearBits);

    FrameResult result;
    if (request.mSortDraws) {
        drawSorted(renderer, meshes, request.mCamera, result);
    } else {
        for (Mesh* mesh : meshes) {
            if (mesh != nullptr) {
                drawOne(renderer, *mesh, result);
            }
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
