#include "renderer/Renderer.h"

#include "core/Exception.h"

namespace norvo::renderer {

NORVO_DEFINE_TYPE(Renderer, "Renderer", &norvo::core::Object::sType)

Renderer::Renderer(const RenderThreadInfo& threadInfo, const RendererSettings& settings)
    : mRenderThreadInfo(threadInfo),
      mSettings(settings),
      mFrameTimer(new norvo::core::TimeCounter()),
      mViewport(settings.mViewport),
      mTargetViewport(settings.mViewport) {}

Renderer::~Renderer() {
    // The lighting manager, once it exists, is deleted here; the frame timer
    // and the caps strings go with their members.
}

void Renderer::shutdown() {
    if (getInstance() == nullptr) {
        return;
    }
    try {
        deleteSingleton();
    } catch (const ::core::Exception&) {
        throw ::core::Exception("shutdown Renderer without clearing all refs to it");
    }
}

} // namespace norvo::renderer
