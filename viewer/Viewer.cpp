/*
 * Runs the whole command: it parses the options, starts the renderer, reads the scene, picks a
 * camera, then either shows a window or writes a PNG and reports what was drawn. A step that fails
 * prints its message on the error stream and returns a status of its kind. The renderer is set up
 * before the resolver and the scene, and the scopes undo this in reverse order on the early
 * returns too. Scene and textures thus let go of the renderer's objects before it shuts down.
 */
#include "viewer/Viewer.h"

#include "core/Escape.h"
#include "core/Exception.h"
#include "core/Logger.h"
#include "os/Images.h"
#include "os/Windowing.h"
#include "renderer/gl/GLRenderer.h"
#include "scene/Camera.h"
#include "texture/PngTextureResolver.h"
#include "texture/Texture.h"
#include "texture/TexturePool.h"
#include "viewer/OrbitCamera.h"
#include "viewer/SceneBound.h"
#include "viewer/SceneFile.h"
#include "viewer/SceneSnapshot.h"
#include "viewer/ViewerOptions.h"
#include "viewer/WindowView.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <optional>

namespace norvo::viewer {

namespace {

using renderer::Renderer;
using renderer::gl::GLRenderer;

// Names from the file are outside text: control characters are shown escaped.
std::string shown(const std::string& text) {
    return ::core::escapeControls(text);
}

std::string shown(const std::filesystem::path& path) {
    return ::core::escapeControls(path.string());
}

// The OS layer takes names in UTF-8 on every system.
std::string utf8Of(const std::filesystem::path& path) {
    // u8string() yields char8_t units, a type of its own, so the bytes are copied into a plain
    // string unchanged.
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// The renderer for the run; shut down when the run ends, after the scene
// (whose geometry and textures hold the renderer's objects) is gone.
class RendererScope {
public:
    explicit RendererScope(const renderer::RendererSettings& settings) {
        renderer::RenderThreadInfo threadInfo;
        threadInfo.mReserved = 0;
        // The calling thread is named as the render thread; the off-screen drawing and the
        // shutdown run on it as well.
        threadInfo.mRenderThreadId = os::Windowing::instance().currentThreadId();
        // If this throws, the scope was never built, so its destructor does not run and the
        // optional in runViewer stays empty.
        GLRenderer::create(threadInfo, settings);
    }
    ~RendererScope() {
        if (Renderer::getInstance() != nullptr) {
            try {
                // An exception that left a destructor would end the process through
                // std::terminate. Stopping a core::Exception here keeps the exit status already
                // chosen.
                Renderer::getInstance()->shutdown();
            } catch (const ::core::Exception&) {
                // Nothing is left to draw; the process is about to end.
            }
        }
    }
    // A copy's destructor would shut the renderer down while the first scope is still in use.
    RendererScope(const RendererScope&) = delete;
    RendererScope& operator=(const RendererScope&) = delete;

    // The cast is unchecked. It holds because the constructor created a GLRenderer, and the call
    // needs that instance to exist still.
    GLRenderer& get() const { return static_cast<GLRenderer&>(*Renderer::getInstance()); }
};

// The PNG resolver of the run, in the pool while the run lasts.
class ResolverScope {
public:
    explicit ResolverScope(const std::vector<std::filesystem::path>& folders)
        : mResolver(new texture::PngTextureResolver()) {
        // The folders are added first, so the resolver is complete by the time the pool can
        // consult it.
        for (const std::filesystem::path& folder : folders) {
            mResolver->addFolder(utf8Of(folder));
        }
        texture::TexturePool::getInstance()->addResolver(mResolver.get());
    }
    ~ResolverScope() {
        // removeResolver() needs the pointer that was added, which mResolver keeps. Without a pool
        // there is no list to leave.
        if (texture::TexturePool* pool = texture::TexturePool::peekInstance()) {
            pool->removeResolver(mResolver.get());
        }
    }
    ResolverScope(const ResolverScope&) = delete;
    ResolverScope& operator=(const ResolverScope&) = delete;

private:
    ::core::SmartPtr<texture::PngTextureResolver> mResolver;
};

// Zero takes the plural: 1 gives "mesh", 0 and 2 give "meshes".
const char* plural(std::uint64_t count, const char* one, const char* many) {
    return count == 1 ? one : many;
}

// A camera that shows the whole scene, with the field of view of the one it
// replaces (if any).
::core::SmartPtr<scene::Camera> fittedCamera(SceneFile& scene, const scene::Camera* replaced, std::uint32_t width,
                                             std::uint32_t height) {
    // The bound needs the world transforms.
    scene.update(0.0f);
    // Taken before anything is drawn, because the first draw moves the host positions away and the
    // bound would fall back to the unit sphere at the origin.
    const scene::Sphere bound = sceneBound(scene);
    const float fieldOfView = replaced != nullptr ? replaced->getFieldOfView() : 45.0f;
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    OrbitCamera orbit;
    orbit.frame(bound.mCentre, bound.mRadius, fieldOfView, aspect);
    ::core::SmartPtr<scene::Camera> camera(new scene::Camera("<fit.camera>"));
    // For a bound of radius 1, 45 degrees and an aspect of at least 1, the orbit stands 1.05 /
    // sin(22.5 degrees) = 2.74 from the centre. The planes then lie at (2.74 - 1) / 2 = 0.87 and
    // (2.74 + 1) * 2 = 7.49, on either side of the sphere.
    camera->setPerspective(fieldOfView, aspect, orbit.getNear(), orbit.getFar());
    camera->setLocalTransform(orbit.getPlacement());
    // This camera is not among the scene's frames, so the scene's update does not reach it and it
    // needs one of its own.
    camera->update(0.0f, true);
    return camera;
}

int showInWindow(GLRenderer& renderer, SceneFile& scene, scene::Camera* camera, const ViewerOptions& options,
                 std::ostream& out, std::ostream& err) {
    WindowViewSettings settings;
    settings.mTitle = shown(options.mScene.filename());
    settings.mMaxFrames = options.mFrames;
    settings.mKeepLastFrame = !options.mOutput.empty();
    // A null camera forces the framed start, so the report below reads the camera's name only when
    // there is one.
    settings.mStartFramed = options.mFit || camera == nullptr;
    WindowRun run;
    try {
        run = runWindowView(renderer, scene, camera, settings, err);
    } catch (const ::core::Exception& exception) {
        err << "norvo-view: cannot draw: " << exception.getMessage() << "\n";
        return kStatusNoImage;
    }
    const char* from = settings.mStartFramed ? "a camera framing the scene" : nullptr;
    out << "Showed " << run.mFrames << " " << plural(run.mFrames, "frame", "frames") << " of "
        << run.mMeshesDrawn << " of " << scene.getMeshes().size() << " "
        << plural(scene.getMeshes().size(), "mesh", "meshes") << " (" << run.mTriangles << " "
        << plural(run.mTriangles, "triangle", "triangles") << ") from ";
    if (from != nullptr) {
        out << from;
    } else {
        out << "camera '" << shown(camera->getName()) << "'";
    }
    out << " in a window\n";
    if (!run.mOnSceneCamera) {
        const OrbitCamera& orbit = run.mOrbit;
        char line[160];
        std::snprintf(line, sizeof line, "View: yaw %.4f, pitch %.4f, distance %.4f around (%.4f, %.4f, %.4f)\n",
                      static_cast<double>(orbit.getYaw()), static_cast<double>(orbit.getPitch()), static_cast<double>(orbit.getDistance()),
                      static_cast<double>(orbit.getCentre()[0]), static_cast<double>(orbit.getCentre()[1]),
                      static_cast<double>(orbit.getCentre()[2]));
        out << line;
    }
    // No pixels may have come back even though an output was asked for; then nothing is written
    // and the run still counts as a success.
    if (settings.mKeepLastFrame && !run.mImage.mPixels.empty()) {
        const renderer::PixelImage& image = run.mImage;
        const os::ImageRows rows{image.mPixels.data(), static_cast<std::int32_t>(image.mWidth),
                                 static_cast<std::int32_t>(image.mHeight),
                                 static_cast<std::int64_t>(image.rowBytes()), 4};
        std::string writeError;
        if (!os::Images::instance().writePng(utf8Of(options.mOutput), rows, writeError)) {
            err << "norvo-view: " << shown(writeError) << "\n";
            return kStatusNoImage;
        }
        out << "Wrote the last frame into " << shown(options.mOutput) << " (" << image.mWidth << "x"
            << image.mHeight << ")\n";
    }
    return kStatusOk;
}

} // namespace

int runViewer(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    ViewerOptions options;
    const std::string problem = parseViewerOptions(args, options);
    // Looked at before the problem, so a request for help succeeds even if the parser also
    // reported one.
    if (options.mHelp) {
        out << viewerUsage();
        return kStatusOk;
    }
    if (!problem.empty()) {
        err << "norvo-view: " << problem << "\n" << viewerUsage();
        return kStatusUsage;
    }
    // The engine's warnings (the renderer's capability lines among them)
    // only on request; its errors always.
    logging::Logger& log = logging::engineLog();
    // The engine's log outlives this call, so its mask is put back on every way out. Being
    // declared before the renderer's scope, this one ends after it, and the shutdown is still
    // logged at the chosen levels.
    struct MaskScope {
        logging::Logger& mLog;
        std::int32_t mMask;
        ~MaskScope() { mLog.setLevelMask(mMask); }
    } maskScope{log, log.getLevelMask()};
    if (!options.mVerbose) {
        // Bits are only cleared, so a level that was already off stays off.
        log.setLevelMask(log.getLevelMask() & ~(logging::LEVEL_WARNING | logging::LEVEL_INFO | logging::LEVEL_DEBUG));
    }

    std::error_code error;
    // With an error_code these calls answer false instead of throwing. The test comes before the
    // renderer starts, so a mistyped path is reported as such even where OpenGL is not available.
    if (!std::filesystem::is_regular_file(options.mScene, error)) {
        err << "norvo-view: cannot read scene '" << shown(options.mScene) << "': "
            << (std::filesystem::exists(options.mScene, error) ? "not a file" : "no such file") << "\n";
        return kStatusUnreadableScene;
    }
    // The scene's own folder stands in when none is given: "models/a.bin" gives "models", while a
    // bare "a.bin" has an empty parent and gives ".".
    if (options.mTextureFolders.empty()) {
        options.mTextureFolders.push_back(options.mScene.parent_path().empty() ? std::filesystem::path(".")
                                                                                 : options.mScene.parent_path());
    }

    renderer::RendererSettings settings;
    // Without a window the viewport keeps its defaults, since takeSnapshot() makes a target of the
    // requested size itself.
    if (options.mWindow) {
        // The window the user sees has the size asked for.
        settings.mViewport.mWidth = options.mWidth;
        settings.mViewport.mHeight = options.mHeight;
        settings.mViewport.mAspect = static_cast<float>(options.mWidth) / static_cast<float>(options.mHeight);
    }
    // The optional lets construction happen inside the try while the renderer outlives that block.
    std::optional<RendererScope> rendererScope;
    try {
        rendererScope.emplace(settings);
    } catch (const ::core::Exception& exception) {
        err << "norvo-view: no OpenGL renderer: " << exception.getMessage() << "\n";
        return kStatusNoImage;
    }
    GLRenderer& renderer = rendererScope->get();
    // Added before the scene is read and drawn, so that names looked up during either can be
    // offered to it.
    ResolverScope resolver(options.mTextureFolders);

    std::unique_ptr<SceneFile> scene;
    // Two handlers, since the engine's errors carry getMessage() and the standard library's, such
    // as std::bad_alloc, carry what().
    try {
        scene = std::make_unique<SceneFile>(options.mScene);
    } catch (const ::core::Exception& exception) {
        err << "norvo-view: cannot read scene '" << shown(options.mScene) << "': " << exception.getMessage() << "\n";
        return kStatusUnreadableScene;
    } catch (const std::exception& exception) {
        err << "norvo-view: cannot read scene '" << shown(options.mScene) << "': " << exception.what() << "\n";
        return kStatusUnreadableScene;
    }
    if (scene->getMeshes().empty()) {
        err << "norvo-view: the scene '" << shown(options.mScene) << "' has no meshes to draw; no image written\n";
        return kStatusNothingDrawn;
    }

    // A camera asked for by name must exist, with no fallback to another. Otherwise the first one
    // met is taken, and null means that the scene has none. When fitting, the camera found here
    // still supplies the field of view.
    scene::Camera* camera = nullptr;
    if (!options.mCamera.empty()) {
        camera = scene->findCamera(options.mCamera);
        if (camera == nullptr) {
            err << "norvo-view: the scene has no camera named '" << shown(options.mCamera) << "'\n";
            return kStatusUsage;
        }
    } else if (!scene->getCameras().empty()) {
        camera = scene->getCameras().front().get();
    }

    if (options.mWindow) {
        return showInWindow(renderer, *scene, camera, options, out, err);
    }
    ::core::SmartPtr<scene::Camera> fitted;
    // The smart pointer is declared outside this block because camera is a plain pointer: the
    // fitted camera has to last through the snapshot and the report that names it.
    if (options.mFit) {
        fitted = fittedCamera(*scene, camera, options.mWidth, options.mHeight);
        camera = fitted.get();
    } else if (camera == nullptr) {
        // The default camera is shared; takeSnapshot() changes its projection only while it draws
        // and then restores it.
        camera = &scene::Camera::getDefault();
    }

    Snapshot snapshot;
    try {
        snapshot = takeSnapshot(renderer, *scene, *camera, options.mWidth, options.mHeight);
    } catch (const ::core::Exception& exception) {
        err << "norvo-view: cannot draw: " << exception.getMessage() << "\n";
        return kStatusNoImage;
    } catch (const std::exception& exception) {
        err << "norvo-view: cannot draw: " << exception.what() << "\n";
        return kStatusNoImage;
    }
    // A mesh that fails does not fail the run: the problems are listed and the image is still
    // written as long as one mesh was drawn.
    for (const std::string& line : snapshot.mProblems) {
        err << "norvo-view: " << shown(line) << "\n";
    }
    if (snapshot.mMeshesDrawn == 0) {
        err << "norvo-view: none of the scene's " << scene->getMeshes().size() << " "
            << plural(scene->getMeshes().size(), "mesh", "meshes")
            << " could be drawn (no material, no index data or a failed draw); no image written\n";
        return kStatusNothingDrawn;
    }

    const auto width = static_cast<std::int32_t>(snapshot.mWidth);
    const auto height = static_cast<std::int32_t>(snapshot.mHeight);
    // Four bytes a pixel without padding: a width of 640 gives 2560. The width is widened first,
    // so the product cannot wrap at 32 bits.
    const auto rowBytes = static_cast<std::int64_t>(snapshot.mWidth) * 4;
    const os::ImageRows rows{snapshot.mPixels.data(), width, height, rowBytes, 4};
    std::string writeError;
    if (!os::Images::instance().writePng(utf8Of(options.mOutput), rows, writeError)) {
        err << "norvo-view: " << shown(writeError) << "\n";
        return kStatusNoImage;
    }

    std::size_t resolved = 0;
    std::vector<std::string> unresolved;
    // Counted after the draw, which works out the effective properties that getTextures() reads.
    // Surfaces decide: a texture with renderer data alone, even data borrowed from the error
    // texture, counts as unresolved.
    for (const texture::Texture* texture : scene->getTextures()) {
        if (!texture->getSurfaces().empty()) {
            ++resolved;
        } else {
            unresolved.push_back(texture->getName());
        }
    }
    out << "Drew " << snapshot.mMeshesDrawn << " of " << scene->getMeshes().size() << " "
        << plural(scene->getMeshes().size(), "mesh", "meshes") << " (" << snapshot.mTriangles << " "
        << plural(snapshot.mTriangles, "triangle", "triangles") << ") from camera '" << shown(camera->getName())
        << "' into " << shown(options.mOutput) << " (" << width << "x" << height << ")\n";
    out << "Textures: " << resolved << " resolved, " << unresolved.size() << " unresolved";
    // The bracket opens before the first name and closes only if there was one: "2 unresolved
    // ('a', 'b')", but plain "0 unresolved".
    for (std::size_t i = 0; i < unresolved.size(); ++i) {
        out << (i == 0 ? " (" : ", ") << "'" << shown(unresolved[i]) << "'";
    }
    out << (unresolved.empty() ? "\n" : ")\n");
    // The scene goes before the renderer it drew with.
    scene.reset();
    // The rest goes in reverse order of declaration: the fitted camera, the resolver, the renderer
    // and last the log's mask.
    return kStatusOk;
}

} // namespace norvo::viewer
