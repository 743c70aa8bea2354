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

Renderer::~Renderer() = default;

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
