/*
 * Runs the interactive window: a loop that polls events, turns them into commands, applies those
 * to the view and then draws one frame. ViewControls does the translation and keeps the drag state
 * between polls, so input handling stays apart from what the commands change. The picture comes
 * either from the scene's own camera or from a private camera placed by an OrbitCamera, and
 * onSceneCamera says which. Wireframe and Headlight alter the scene's roots while the loop runs.
 * Each draw refreshes the counts in WindowRun, which feed the caption and are returned to the
 * caller.
 */
#include "viewer/WindowView.h"

#include "core/Exception.h"
#include "core/SmartPtr.h"
#include "model/Mesh.h"
#include "model/RenderFrame.h"
#include "renderer/gl/GLGeometryData.h"
#include "renderer/gl/GLRenderer.h"
#include "scene/Camera.h"
#include "scene/FX.h"
#include "scene/properties/PolygonProperty.h"
#include "viewer/SceneBound.h"
#include "viewer/SceneFile.h"
#include "viewer/SceneSnapshot.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

namespace norvo::viewer {

namespace {

using renderer::Renderer;
using Clock = std::chrono::steady_clock;

// Used when there is no start camera; otherwise the orbiting view takes over that camera's field
// of view.
constexpr float kDefaultFieldOfView = 45.0f;
// The caption is rewritten this often, not every frame.
constexpr auto kCaptionInterval = std::chrono::milliseconds(250);
// Without a vertical sync to wait for, frames come no faster than this:
// turning a model needs no more, and the machine is left to the rest.
constexpr auto kShortestFrame = std::chrono::microseconds(8000);

// Every root of the scene (frames without a parent), in the order met.
std::vector<scene::Frame*> rootsOf(const SceneFile& scene) {
    // The pointers are borrowed from the scene, so they must not be used after it is gone.
    std::vector<scene::Frame*> roots;
    for (const auto& frame : scene.getFrames()) {
        if (frame->getParent() == nullptr) {
            roots.push_back(frame.get());
        }
    }
    return roots;
}

// Looks at every frame, not only the roots, and any FX counts whatever its kind. The answer
// decides whether the headlight starts switched on.
bool hasLights(const SceneFile& scene) {
    for (const auto& frame : scene.getFrames()) {
        if (dynamic_cast<const scene::FX*>(frame.get()) != nullptr) {
            return true;
        }
    }
    return false;
}

// Wireframe: every root gets a polygon property drawing lines, and gets its
// own property back when it is switched off.
class Wireframe {
public:
    explicit Wireframe(std::vector<scene::Frame*> roots) : mRoots(std::move(roots)) {}

    // An empty mSaved means wireframe is off, so there is no separate flag to keep in step.
    // Without roots nothing is saved and each call is again a switch-on that changes nothing.
    void toggle() {
        if (mSaved.empty()) {
            ::core::SmartPtr<scene::properties::PolygonProperty> lines(new scene::properties::PolygonProperty());
            lines->mMode = renderer::POLYGON_LINE;
            for (scene::Frame* root : mRoots) {
                // Saved before setProperty replaces it. An entry is added for every root, even a
                // null one, so that mSaved[i] belongs to mRoots[i] when switching back.
                mSaved.emplace_back(root->getOwnProperties().getWritableProperty(scene::Property::KIND_POLYGON));
                // All roots share the one lines property, so a change to it would show on each of
                // them.
                root->setProperty(lines.get());
            }
            return;
        }
        for (std::size_t i = 0; i < mRoots.size(); ++i) {
            if (mSaved[i] != nullptr) {
                mRoots[i]->setProperty(mSaved[i].get());
            } else {
                // This root had nothing saved, so the lines property is taken off rather than
                // replaced.
                mRoots[i]->getOwnProperties().resetProperty(scene::Property::KIND_POLYGON);
            }
        }
        // Emptying the list is what marks wireframe as off for the next toggle.
        mSaved.clear();
    }

private:
    std::vector<scene::Frame*> mRoots;
    std::vector<::core::SmartPtr<scene::Property>> mSaved;
};

// A directional light that shines from the eye along the view, on every
// root: models without lights of their own are seen at all.
class Headlight {
public:
    explicit Headlight(std::vector<scene::Frame*> roots)
        : mRoots(std::move(roots)), mLight(new scene::FX("<view.headlight>", scene::Effect::KIND_DIRECTIONAL)) {}
    // Takes the light off the roots again on every way out of the run, exceptions included. The
    // scene must therefore outlive this object. Copying is disabled because a copy's destructor
    // would detach the same light a second time.
    ~Headlight() { setOn(false); }
    Headlight(const Headlight&) = delete;
    Headlight& operator=(const Headlight&) = delete;

    bool isOn() const { return mOn; }
    void setOn(bool on) {
        // Keeps addTarget and removeTarget paired: asking for the present state again must not add
        // the light to a root twice.
        if (on == mOn) {
            return;
        }
        for (scene::Frame* root : mRoots) {
            if (on) {
                mLight->addTarget(*root);
            } else {
                mLight->removeTarget(*root);
            }
        }
        mOn = on;
    }
    // Called for each frame even while the light is off, so it is already at the eye when it is
    // switched on.
    void place(const renderer::Transform& placement, float time) {
        mLight->setLocalTransform(placement);
        mLight->update(time, true);
    }

private:
    std::vector<scene::Frame*> mRoots;
    ::core::SmartPtr<scene::FX> mLight;
    bool mOn = false;
};

// One frame of the window: the frame loop's one call, then what it drew.
void drawFrame(renderer::gl::GLRenderer& renderer, SceneFile& scene, scene::Camera& camera, float time,
               bool readBack, bool present, WindowRun& run) {
    // run is carried from frame to frame: the counts are overwritten here, while mImage changes
    // only when the pixels were read back.
    scene::FrameRequest request;
    request.mRoots = scene.getRoots();
    request.mTime = time;
    request.mCamera = &camera;
    request.mMeshes = scene.getMeshList();
    request.mReadPixels = readBack;
    request.mPresent = present;
    // Grouped by set-up; the pictures are the same as in the given order.
    request.mSortDraws = true;
    scene::FrameResult frame = scene::renderFrame(renderer, request);
    run.mMeshesDrawn = static_cast<std::uint32_t>(frame.mDrawn.size());
    // Starts from zero each time, so the figure is for one frame and not a running total.
    run.mTriangles = 0;
    for (const scene::Mesh* mesh : frame.mDrawn) {
        // A mesh whose render data is of another type, or absent, still counts in mMeshesDrawn but
        // adds no triangles.
        if (const auto* geometry = dynamic_cast<const renderer::gl::GLGeometryData*>(mesh->getRenderData())) {
            for (const auto& range : geometry->getRanges()) {
                run.mTriangles += trianglesOf(range.mPrimitive, range.mCount);
            }
        }
    }
    if (readBack) {
        run.mImage = std::move(frame.mImage);
    }
}

// Inserts from the right, so the positions still to come on the left don't shift. 1234567 has 7
// digits: a comma at 4 gives 1234,567, then one at 1 gives 1,234,567, and i is down to 1 and the
// loop ends. 999 stays as it is.
std::string groupedDigits(std::uint64_t value) {
    std::string digits = std::to_string(value);
    for (std::size_t i = digits.size(); i > 3; i -= 3) {
        digits.insert(i - 3, ",");
    }
    return digits;
}

} // namespace

// Appends to commands and never clears it, so one poll's events can be gathered in order. An event
// may yield no command at all, such as a button press, which only changes the drag state kept for
// later calls.
void ViewControls::translate(const os::WindowEvent& event, std::vector<ViewCommand>& commands) {
    using os::WindowEventType;
    switch (event.type) {
    case WindowEventType::Close:
        commands.push_back({ViewCommand::Quit});
        break;
    case WindowEventType::Resize:
        // For a Resize, mX and mY carry the new size rather than a distance.
        commands.push_back({ViewCommand::Resize, static_cast<float>(event.x), static_cast<float>(event.y)});
        break;
    case WindowEventType::PointerDown:
        if (event.button == os::PointerButton::Left) {
            mDragging = true;
            // The press position is the starting point for the first move, so the view doesn't
            // jump when a drag begins.
            mLastX = event.x;
            mLastY = event.y;
        }
        break;
    case WindowEventType::PointerUp:
        if (event.button == os::PointerButton::Left) {
            mDragging = false;
        }
        break;
    case WindowEventType::PointerMove:
        // Moves without the left button held, or to the same place, make no command. With a press
        // at (100, 50) and a move to (110, 45), the Turn is (10, -5).
        if (mDragging && (event.x != mLastX || event.y != mLastY)) {
            commands.push_back(
                {ViewCommand::Turn, static_cast<float>(event.x - mLastX), static_cast<float>(event.y - mLastY)});
            // Each Turn is relative to the one before, so the turns of a drag add up to the whole
            // distance.
            mLastX = event.x;
            mLastY = event.y;
        }
        break;
    case WindowEventType::Wheel:
        // One command carries all the steps of the event, with their sign; the zoom keys below
        // send a single step of 1 or -1.
        commands.push_back({ViewCommand::Zoom, static_cast<float>(event.wheelSteps)});
        break;
    case WindowEventType::Key:
        switch (event.key) {
        case os::kKeyEscape:
        case 'q':
            commands.push_back({ViewCommand::Quit});
            break;
        case '+':
        case '=':
        case os::kKeyPageUp:
            commands.push_back({ViewCommand::Zoom, 1.0f});
            break;
        case '-':
        case os::kKeyPageDown:
            commands.push_back({ViewCommand::Zoom, -1.0f});
            break;
        case os::kKeyLeft:
            // Arrow keys act as a drag of kArrowPixels, so they go through the same orbit code as
            // the pointer.
            commands.push_back({ViewCommand::Turn, -kArrowPixels, 0.0f});
            break;
        case os::kKeyRight:
            commands.push_back({ViewCommand::Turn, kArrowPixels, 0.0f});
            break;
        case os::kKeyUp:
            commands.push_back({ViewCommand::Turn, 0.0f, -kArrowPixels});
            break;
        case os::kKeyDown:
            commands.push_back({ViewCommand::Turn, 0.0f, kArrowPixels});
            break;
        case 'f':
            commands.push_back({ViewCommand::Frame});
            break;
        case 'r':
        case os::kKeyHome:
            commands.push_back({ViewCommand::Reset});
            break;
        case 'w':
            commands.push_back({ViewCommand::ToggleWireframe});
            break;
        case 'l':
            commands.push_back({ViewCommand::ToggleLights});
            break;
        default:
            break;
        }
        break;
    }
}

// A title "a.norvo" with 3.27 milliseconds and 12345 triangles gives "norvo-view: a.norvo - 3.3 ms
// - 12,345 triangles".
std::string windowCaption(const std::string& title, double frameMilliseconds, std::uint64_t triangles) {
    char time[32];
    std::snprintf(time, sizeof time, "%.1f ms", frameMilliseconds);
    return "norvo-view: " + title + " - " + time + " - " + groupedDigits(triangles) +
           (triangles == 1 ? " triangle" : " triangles");
}

// Returns when the user quits, the frame limit is reached or the display is lost, and throws if
// the window cannot be shown. startCamera may be null, and then the view is the orbiting one from
// the start. The scene and startCamera must stay alive throughout the call.
WindowRun runWindowView(renderer::gl::GLRenderer& renderer, SceneFile& scene, scene::Camera* startCamera,
                        const WindowViewSettings& settings, std::ostream& err) {
    os::Windowing& windowing = os::Windowing::instance();
    const os::WindowHandle window = renderer.getWindow();
    if (!windowing.showWindow(window)) {
        throw ::core::Exception("The renderer's window cannot be shown");
    }
    std::int32_t width = 0;
    std::int32_t height = 0;
    // Without a usable client size the renderer's own viewport size is taken instead.
    if (!windowing.getClientSize(window, width, height) || width <= 0 || height <= 0) {
        width = static_cast<std::int32_t>(renderer.getSettings().mViewport.mWidth);
        height = static_cast<std::int32_t>(renderer.getSettings().mViewport.mHeight);
    }

    // Bound and framing before the first draw moves the positions away.
    scene.update(0.0f);
    // Measured once, at time 0. The Frame command uses this same sphere later, however far the
    // scene has moved since.
    const scene::Sphere bound = sceneBound(scene);
    const float fieldOfView = startCamera != nullptr ? startCamera->getFieldOfView() : kDefaultFieldOfView;
    OrbitCamera orbit;
    // Divides by the height, which is why a Resize below one pixel is ignored further down.
    const auto aspectOf = [](std::int32_t w, std::int32_t h) {
        return static_cast<float>(w) / static_cast<float>(h);
    };
    // The orbit is framed on the whole scene even if the view starts on the file's camera.
    // lookFrom then gives it that camera's placement, so the first drag has the file's view to go
    // on from.
    orbit.frame(bound.mCentre, bound.mRadius, fieldOfView, aspectOf(width, height));
    bool onSceneCamera = startCamera != nullptr && !settings.mStartFramed;
    if (onSceneCamera) {
        orbit.lookFrom(startCamera->getWorldTransform());
    }
    // Copied only after the orbit is fully set up, since this is the state Reset goes back to.
    const OrbitCamera start = orbit;

    const ::core::SmartPtr<scene::Camera> viewCamera(new scene::Camera("<view.camera>"));
    const std::vector<scene::Frame*> roots = rootsOf(scene);
    Wireframe wireframe(roots);
    Headlight headlight(roots);
    // Scenes with lights of their own start without the headlight; the L key can still add it.
    headlight.setOn(!hasLights(scene));

    // Paced by the display where the driver can; the loop paces itself too.
    renderer.enableVSync();

    ViewControls controls;
    std::vector<os::WindowEvent> events;
    std::vector<ViewCommand> commands;
    WindowRun run;
    // Set one interval back so that the first frame already writes the caption.
    auto lastCaption = Clock::now() - kCaptionInterval;
    double frameMilliseconds = 0.0;
    float lastTime = 0.0f;
    // True at first, so the viewport is set before the first draw even if no resize ever comes.
    bool viewportStale = true;
    for (bool quit = false; !quit;) {
        events.clear();
        commands.clear();
        windowing.pollEvents(window, events);
        for (const os::WindowEvent& event : events) {
            controls.translate(event, commands);
        }
        for (const ViewCommand& command : commands) {
            switch (command.mKind) {
            case ViewCommand::Quit:
                quit = true;
                break;
            case ViewCommand::Resize:
                // A side of 0 would break the aspect ratio, so the last usable size is kept.
                // Several resizes in one poll only move the numbers; the viewport is set once,
                // before the draw.
                if (command.mX >= 1.0f && command.mY >= 1.0f) {
                    width = static_cast<std::int32_t>(command.mX);
                    height = static_cast<std::int32_t>(command.mY);
                    viewportStale = true;
                }
                break;
            case ViewCommand::Turn:
                // Turn, Zoom and Frame all leave the file's camera, because they change the orbit,
                // which is shown only through viewCamera.
                onSceneCamera = false;
                orbit.drag(command.mX, command.mY);
                break;
            case ViewCommand::Zoom:
                onSceneCamera = false;
                orbit.zoom(command.mX);
                break;
            case ViewCommand::Frame:
                onSceneCamera = false;
                orbit.frame(bound.mCentre, bound.mRadius, fieldOfView, aspectOf(width, height));
                break;
            case ViewCommand::Reset:
                orbit = start;
                // The same condition as at the start, so Reset returns to the file's camera only
                // where the run began on it.
                onSceneCamera = startCamera != nullptr && !settings.mStartFramed;
                break;
            case ViewCommand::ToggleWireframe:
                wireframe.toggle();
                break;
            case ViewCommand::ToggleLights:
                headlight.setOn(!headlight.isOn());
                break;
            case ViewCommand::None:
                break;
            }
        }
        if (quit) {
            if (settings.mKeepLastFrame && run.mFrames > 0) {
                // The last frame shown is gone with the swap: drawn once more
                // as it was (the commands of this poll only quit or resized).
                scene::Camera& shownCamera = onSceneCamera ? *startCamera : *viewCamera;
                const ProjectionFit fit(shownCamera, static_cast<std::uint32_t>(width),
                                        static_cast<std::uint32_t>(height));
                drawFrame(renderer, scene, shownCamera, lastTime, true, false, run);
            }
            break;
        }
        if (viewportStale) {
            renderer::Viewport viewport;
            viewport.mWidth = static_cast<std::uint32_t>(width);
            viewport.mHeight = static_cast<std::uint32_t>(height);
            viewport.mAspect = aspectOf(width, height);
            renderer.setViewport(viewport);
            viewportStale = false;
        }

        const auto started = Clock::now();
        const float time = renderer.getFrameTimer().getCurrentSeconds();
        scene::Camera* camera = startCamera;
        if (!onSceneCamera) {
            // Set again for each frame, because the window's shape and the orbit's near and far
            // distances may have changed since the last one.
            viewCamera->setPerspective(fieldOfView, aspectOf(width, height), orbit.getNear(), orbit.getFar());
            viewCamera->setLocalTransform(orbit.getPlacement());
            viewCamera->update(time, true);
            camera = viewCamera.get();
        }
        // Comes after the camera is chosen and updated, since the light takes its place from that
        // camera's world transform.
        headlight.place(camera->getWorldTransform(), time);
        // mFrames counts the frames already shown: with a limit of 3 it is 2 when the third is
        // about to be drawn, and 2 + 1 >= 3 makes that one the last. A limit of 0 never ends the
        // run.
        const bool last = settings.mMaxFrames != 0 && run.mFrames + 1 >= settings.mMaxFrames;
        {
            // The file's camera keeps the window's proportions as it resizes.
            const ProjectionFit fit(*camera, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
            // Pixels are read back only for the last frame of a limited run, which is presented as
            // well. The braces end fit right after this draw.
            drawFrame(renderer, scene, *camera, time, last && settings.mKeepLastFrame, true, run);
        }
        lastTime = time;
        ++run.mFrames;
        // Taken before the pause below, so the caption shows the time spent on the frame and not
        // the pacing.
        frameMilliseconds = std::chrono::duration<double, std::milli>(Clock::now() - started).count();

        if (Clock::now() - lastCaption >= kCaptionInterval) {
            windowing.setWindowCaption(window, windowCaption(settings.mTitle, frameMilliseconds, run.mTriangles).c_str());
            lastCaption = Clock::now();
        }
        if (last) {
            break;
        }
        // Measured from the start of the frame, so any wait for the display counts too. A frame
        // that took 3 ms sleeps for the other 5 ms of the 8; one that took 12 ms doesn't sleep.
        const auto spent = Clock::now() - started;
        if (spent < kShortestFrame) {
            std::this_thread::sleep_for(kShortestFrame - spent);
        }
        // A lost display ends the run in the normal way: the message goes to err and the caller
        // still gets the counts so far.
        if (windowing.displayLost()) {
            err << "norvo-view: the display went away\n";
            break;
        }
    }
    // viewCamera is held by a local pointer, so the renderer is left without a camera before the
    // function returns.
    renderer.setCamera(nullptr);
    run.mOrbit = orbit;
    run.mOnSceneCamera = onSceneCamera;
    return run;
}

} // namespace norvo::viewer
