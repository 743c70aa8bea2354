#include "renderer/Renderer.h"

#include "core/Exception.h"
#include "renderer/FrameBuffer.h"
#include "renderer/RenderException.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace norvo::renderer {

NORVO_DEFINE_TYPE(Renderer, "Renderer", &norvo::core::Object::sType)

namespace {
std::uint64_t nextRendererSerial() {
    static std::atomic<std::uint64_t> sLast{0};
    return sLast.fetch_add(1, std::memory_order_relaxed) + 1;
}
// Every renderer alive, for cameras to leave when they die. Never destroyed:
// the default camera dies at exit, after other statics may be gone.
struct LiveRenderers {
    std::mutex mMutex;
    std::vector<Renderer*> mRenderers;
};

LiveRenderers& liveRenderers() {
    static LiveRenderers* sLive = new LiveRenderers();
    return *sLive;
}

// Its own counter: a generation is never 0 and never the value of another
// renderer's or an earlier initialisation's.
std::uint64_t nextGeneration() {
    static std::atomic<std::uint64_t> sLast{0};
    return sLast.fetch_add(1, std::memory_order_relaxed) + 1;
}
} // namespace

Renderer::Renderer(const RenderThreadInfo& threadInfo, const RendererSettings& settings)
    : mRenderThreadInfo(threadInfo),
      mSettings(settings),
      mFrameTimer(new norvo::core::TimeCounter()),
      mViewport(settings.mViewport),
      mTargetViewport(settings.mViewport),
      mSerial(nextRendererSerial()),
      mGeneration(nextGeneration()) {
    LiveRenderers& live = liveRenderers();
    const std::lock_guard<std::mutex> lock(live.mMutex);
    live.mRenderers.push_back(this);
}

void Renderer::beginGeneration() {
    mGeneration = nextGeneration();
}

Renderer::~Renderer() {
    LiveRenderers& live = liveRenderers();
    {
        const std::lock_guard<std::mutex> lock(live.mMutex);
        std::erase(live.mRenderers, this);
    }
    // The lighting manager, once it exists, is deleted here; the frame timer
    // and the caps strings go with their members.
}

void Renderer::forgetCamera(const scene::Camera* camera) {
    if (camera == nullptr) {
        return;
    }
    LiveRenderers& live = liveRenderers();
    const std::lock_guard<std::mutex> lock(live.mMutex);
    for (Renderer* renderer : live.mRenderers) {
        if (renderer->mFallbackCamera == camera) {
            renderer->mFallbackCamera = nullptr;
        }
        if (renderer->mCamera == camera) {
            renderer->mCamera = renderer->mFallbackCamera;
        }
    }
}

void Renderer::createTextureData(texture::Texture& /*texture*/) {
    // getType is virtual, so the message names the concrete renderer that lacks the method; the
    // throwing methods below do the same.
    throw RenderException("Renderer %s cannot create texture data", getType().getName());
}

void Renderer::createGeometryData(scene::Mesh& /*mesh*/) {
    throw RenderException("Renderer %s cannot create geometry data", getType().getName());
}

::core::SmartPtr<RenderBuffer> Renderer::createRenderBuffer(std::int32_t /*format*/, std::uint32_t /*width*/,
                                                            std::uint32_t /*height*/) {
    throw RenderException("Renderer %s cannot create render buffers", getType().getName());
}

::core::SmartPtr<FrameBuffer> Renderer::createFrameBuffer(std::uint32_t /*width*/, std::uint32_t /*height*/) {
    throw RenderException("Renderer %s cannot create frame buffers", getType().getName());
}

PixelImage Renderer::readPixels() {
    throw RenderException("Renderer %s cannot read pixels", getType().getName());
}

void Renderer::drawMesh(scene::Mesh& /*mesh*/) {
    throw RenderException("Renderer %s cannot draw", getType().getName());
}

void Renderer::drawLine(const Point3& /*from*/, const Point3& /*to*/) {
    throw RenderException("Renderer %s cannot draw", getType().getName());
}

void Renderer::drawTriangle(const Point3& /*a*/, const Point3& /*b*/, const Point3& /*c*/) {
    throw RenderException("Renderer %s cannot draw", getType().getName());
}

void Renderer::drawQuad(const Point3& /*a*/, const Point3& /*b*/, const Point3& /*c*/, const Point3& /*d*/) {
    throw RenderException("Renderer %s cannot draw", getType().getName());
}

void Renderer::drawSphere(float /*x*/, float /*y*/, float /*z*/, float /*radius*/) {
    throw RenderException("Renderer %s cannot draw", getType().getName());
}

void Renderer::drawAxes() {
    throw RenderException("Renderer %s cannot draw", getType().getName());
}

void Renderer::shutdown() {
    // Makes a call without an installed renderer a no-op instead of an error.
    if (getInstance() == nullptr) {
        return;
    }
    // The release fails when references to the renderer are still held, so drop them before
    // calling shutdown. The exception caught is replaced, and its own text does not reach the
    // caller.
    try {
        deleteSingleton();
    } catch (const ::core::Exception&) {
        throw ::core::Exception("shutdown Renderer without clearing all refs to it");
    }
}

} // namespace norvo::renderer
