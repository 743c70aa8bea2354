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
#include "viewer/SceneFile.h"
#include "viewer/SceneSnapshot.h"
#include "viewer/ViewerOptions.h"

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

// The renderer for the run; shut down when the run ends, after the scene
// (whose geometry and textures hold the renderer's objects) is gone.
class RendererScope {
public:
    RendererScope() {
        renderer::RenderThreadInfo threadInfo;
        threadInfo.mReserved = 0;
        threadInfo.mRenderThreadId = os::Windowing::instance().currentThreadId();
        GLRenderer::create(threadInfo, renderer::RendererSettings{});
    }
    ~RendererScope() {
        if (Renderer::getInstance() != nullptr) {
            try {
                Renderer::getInstance()->shutdown();
            } catch (const ::core::Exception&) {
                // Nothing is left to draw; the process is about to end.
            }
        }
    }
    RendererScope(const RendererScope&) = delete;
    RendererScope& operator=(const RendererScope&) = delete;

    GLRenderer& get() const { return static_cast<GLRenderer&>(*Renderer::getInstance()); }
};

// The PNG resolver of the run, in the pool while the run lasts.
class ResolverScope {
public:
    explicit ResolverScope(std::vector<std::filesystem::path> folders)
        : mResolver(new texture::PngTextureResolver(std::move(folders))) {
        texture::TexturePool::getInstance()->addResolver(mResolver.get());
    }
    ~ResolverScope() {
        if (texture::TexturePool* pool = texture::TexturePool::peekInstance()) {
            pool->removeResolver(mResolver.get());
        }
    }
    ResolverScope(const ResolverScope&) = delete;
    ResolverScope& operator=(const ResolverScope&) = delete;

private:
    ::core::SmartPtr<texture::PngTextureResolver> mResolver;
};

const char* plural(std::uint64_t count, const char* one, const char* many) {
    return count == 1 ? one : many;
}

} // namespace

int runViewer(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    ViewerOptions options;
    const std::string problem = parseViewerOptions(args, options);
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
    struct MaskScope {
        logging::Logger& mLog;
        std::int32_t mMask;
        ~MaskScope() { mLog.setLevelMask(mMask); }
    } maskScope{log, log.getLevelMask()};
    if (!options.mVerbose) {
        log.setLevelMask(log.getLevelMask() & ~(logging::LEVEL_WARNING | logging::LEVEL_INFO | logging::LEVEL_DEBUG));
    }

    std::error_code error;
    if (!std::filesystem::is_regular_file(options.mScene, error)) {
        err << "norvo-view: cannot read scene '" << shown(options.mScene) << "': "
            << (std::filesystem::exists(options.mScene, error) ? "not a file" : "no such file") << "\n";
        return kStatusUnreadableScene;
    }
    if (options.mTextureFolders.empty()) {
        options.mTextureFolders.push_back(options.mScene.parent_path().empty() ? std::filesystem::path(".")
                                                                                 : options.mScene.parent_path());
    }

    std::optional<RendererScope> rendererScope;
    try {
        rendererScope.emplace();
    } catch (const ::core::Exception& exception) {
        err << "norvo-view: no OpenGL renderer: " << exception.getMessage() << "\n";
        return kStatusNoImage;
    }
    GLRenderer& renderer = rendererScope->get();
    ResolverScope resolver(options.mTextureFolders);

    std::unique_ptr<SceneFile> scene;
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

    scene::Camera* camera = nullptr;
    if (!options.mCamera.empty()) {
        camera = scene->findCamera(options.mCamera);
        if (camera == nullptr) {
            err << "norvo-view: the scene has no camera named '" << shown(options.mCamera) << "'\n";
            return kStatusUsage;
        }
    } else if (!scene->getCameras().empty()) {
        camera = scene->getCameras().front().get();
    } else {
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
    const auto rowBytes = static_cast<std::int64_t>(snapshot.mWidth) * 4;
    const os::ImageRows rows{snapshot.mPixels.data(), width, height, rowBytes, 4};
    std::string writeError;
    if (!os::Images::instance().writePng(options.mOutput.string(), rows, writeError)) {
        err << "norvo-view: " << shown(writeError) << "\n";
        return kStatusNoImage;
    }

    std::size_t resolved = 0;
    std::vector<std::string> unresolved;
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
    for (std::size_t i = 0; i < unresolved.size(); ++i) {
        out << (i == 0 ? " (" : ", ") << "'" << shown(unresolved[i]) << "'";
    }
    out << (unresolved.empty() ? "\n" : ")\n");
    // The scene goes before the renderer it drew with.
    scene.reset();
    return kStatusOk;
}

} // namespace norvo::viewer
