#pragma once
// Draws a scene's meshes from one camera into an off-screen frame buffer of
// a given size and reads the pixels back.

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
    // RGBA, the bottom row first, as OpenGL reads it.
    std::vector<std::uint8_t> mPixels;
    std::uint32_t mMeshesDrawn = 0;
    std::uint64_t mTriangles = 0;
    // One line for each mesh that could not be drawn.
    std::vector<std::string> mProblems;
};

// Throws core::Exception when the frame buffer cannot be made (a driver
// without frame-buffer objects, a size it refuses).
Snapshot takeSnapshot(renderer::gl::GLRenderer& renderer, SceneFile& scene, scene::Camera& camera,
                      std::uint32_t width, std::uint32_t height);

// Triangles that count indices of an OpenGL primitive make; 0 for lines
// and points.
std::uint64_t trianglesOf(std::uint32_t primitive, std::int64_t count);

} // namespace norvo::viewer
