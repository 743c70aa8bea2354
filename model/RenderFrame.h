#pragma once
// One frame the way the engine expects it drawn, in one call: the frames'
// update (transforms, then what children inherit), the skins' palettes
// marked for recomputation, the renderer's frame timer ticked, the camera
// loaded, the target cleared, the meshes drawn, and optionally the pixels
// read back and the window's buffers swapped.

#include "renderer/PixelImage.h"
#include "renderer/Renderer.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace norvo::scene {

class Camera;
class Frame;
class Mesh;

struct FrameRequest {
    // Updated from these roots before drawing; each should have no parent
    // (a frame's world transform is made from its parent's).
    std::vector<Frame*> mRoots;
    // The time given to the frames' object handlers, which run only when
    // mRunHandlers is set.
    float mTime = 0.0f;
    bool mRunHandlers = true;
    // Null views through the default camera.
    Camera* mCamera = nullptr;
    // Drawn in this order, each through its material's passes (unless
    // mSortDraws is set).
    std::vector<Mesh*> mMeshes;
    // The Mesh frames found under mRoots, depth first, are drawn too, after
    // mMeshes. Off by default: a caller that lists its meshes would get the
    // ones under its roots twice.
    bool mCollectMeshes = false;
    // Drawn through the sorted draw list: opaque meshes grouped by shader,
    // material, texture and vertex buffer, then blended ones far to near;
    // meshes whose material depends on order stay in place. Off by default:
    // FrameResult::mDrawn and the calls then follow the given order exactly.
    bool mSortDraws = false;
    std::array<float, 4> mClearColor{0.0f, 0.0f, 0.0f, 1.0f};
    std::uint32_t mClearBits = renderer::Renderer::kClearColor | renderer::Renderer::kClearDepth;
    // Reads the current viewport back after drawing (before any present).
    bool mReadPixels = false;
    // Swaps the window's buffers at the end; off-screen drawing leaves it.
    bool mPresent = true;
};

struct FrameResult {
    // The meshes that issued at least one draw call, in the order drawn.
    std::vector<Mesh*> mDrawn;
    // A mesh whose drawing threw, with the exception's message; the frame
    // goes on with the next mesh.
    struct Failure {
        Mesh* mMesh = nullptr;
        std::string mMessage;
    };
    std::vector<Failure> mFailures;
    // Filled when the request asked for it.
    renderer::PixelImage mImage;
};

// Transforms of every frame below the roots (object handlers with time when
// runHandlers is set), then the inherited properties, then the inherited
// lights; the order matters, as lights and bones are frames too.
void updateFrames(const std::vector<Frame*>& roots, float time, bool runHandlers);

// The skins of these meshes recompute their bone palettes at their next
// draw: a skin read from a file computed its palette before any bone had a
// world transform.
void markSkinPalettesDirty(const std::vector<Mesh*>& meshes);

// The meshes a request draws, in the given order: mMeshes, then those under
// mRoots when mCollectMeshes is set.
void requestedMeshes(const FrameRequest& request, std::vector<Mesh*>& meshes);

// Draws the meshes through the sorted draw list (view depths from the
// camera, null for the default one), adding to result what renderFrame
// does. The list's storage is kept for the next frame of this thread.
void drawSorted(renderer::Renderer& renderer, const std::vector<Mesh*>& meshes, Camera* camera, FrameResult& result);

// Runs the frame on the renderer's current target. Throws what the renderer
// throws outside drawing a mesh (no device, a failed read-back).
FrameResult renderFrame(renderer::Renderer& renderer, const FrameRequest& request);

} // namespace norvo::scene
