#pragma once
// norvo-view --window: the renderer's own window, shown, drawn every frame
// until the user closes it, with the scene turned, zoomed and framed by
// pointer and keys.

#include "os/Windowing.h"
#include "renderer/PixelImage.h"
#include "viewer/OrbitCamera.h"

#include <cstdint>
#include <ostream>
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

// What one key or pointer event asks of the view.
struct ViewCommand {
    enum Kind : std::uint8_t { None, Quit, Turn, Zoom, Frame, Reset, ToggleWireframe, ToggleLights, Resize };
    Kind mKind = None;
    float mX = 0.0f;
    float mY = 0.0f;
};

// Turns the window's events into commands: a left-button drag turns (by the
// pixels moved), the wheel and + - Page Up/Down zoom, arrows turn by fixed
// steps, F frames, R resets, W and L toggle, Escape or closing quits.
class ViewControls {
public:
    static constexpr float kArrowPixels = 20.0f;

    void translate(const os::WindowEvent& event, std::vector<ViewCommand>& commands);

private:
    bool mDragging = false;
    std::int32_t mLastX = 0;
    std::int32_t mLastY = 0;
};

struct WindowRun {
    std::uint32_t mFrames = 0;
    std::uint64_t mTriangles = 0;
    std::uint32_t mMeshesDrawn = 0;
    // The last frame shown (filled when asked for).
    renderer::PixelImage mImage;
    // Where the view was when the window closed.
    OrbitCamera mOrbit;
    bool mOnSceneCamera = false;
};

struct WindowViewSettings {
    std::string mTitle;
    // 0: until closed.
    std::uint32_t mMaxFrames = 0;
    bool mKeepLastFrame = false;
    // Start from the framed orbit, not from the given camera.
    bool mStartFramed = false;
};

// Shows the renderer's window and runs the loop. startCamera is the file's
// camera to begin with (may be null: the view starts framed).
WindowRun runWindowView(renderer::gl::GLRenderer& renderer, SceneFile& scene, scene::Camera* startCamera,
                        const WindowViewSettings& settings, std::ostream& err);

// "norvo-view: NAME - 3.2 ms - 1,234 triangles" style caption.
std::string windowCaption(const std::string& title, double frameMilliseconds, std::uint64_t triangles);

} // namespace norvo::viewer
