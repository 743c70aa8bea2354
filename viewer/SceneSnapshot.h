#pragma once
// Draws a scene's meshes from one camera into an off-screen frame buffer of
// a given size and reads the pixels back.

#include "renderer/Transform.h"

#include <cstdint>
#include <string>
#include <vector>

namespace norvo::renderer::gl {
class GLRenderer;
}

namespace norvo::scene {
class Camera;
}

namespace norvo::viewer {

class SceneFile;

struct Snapshot {
    std::uint32_t mWidth = 0;
    std::uint32_t mHeight = 0;
    // RGBA, the top row first.
    std::vector<std::uint8_t> mPixels;
    std::uint32_t mMeshesDrawn = 0;
    std::uint64_t mTriangles = 0;
    // One line for each mesh that could not be drawn.
    std::vector<std::string> mProblems;
};

// While it lives, the camera's projection is stretched horizontally so that
// the picture has the image's proportions (a camera made for 4:3 drawn into
// 480x120 would squash the scene); the camera's own projection comes back
// when it goes.
class ProjectionFit {
public:
    ProjectionFit(scene::Camera& camera, std::uint32_t width, std::uint32_t height);
    ~ProjectionFit();
    ProjectionFit(const ProjectionFit&) = delete;
    ProjectionFit& operator=(const ProjectionFit&) = delete;

private:
    scene::Camera& mCamera;
    renderer::Transform mSaved;
    bool mChanged = false;
};

// Draws through renderFrame. Throws core::Exception when the frame buffer cannot be made (a driver
// without frame-buffer objects, a size it refuses).
Snapshot takeSnapshot(renderer::gl::GLRenderer& renderer, SceneFile& scene, scene::Camera& camera,
                      std::uint32_t width, std::uint32_t height);

// Triangles that count indices of an OpenGL primitive make; 0 for lines
// and points.
std::uint64_t trianglesOf(std::uint32_t primitive, std::int64_t count);

} // namespace norvo::viewer
