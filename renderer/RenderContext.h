#pragma once
// A drawable of a given size that a renderer draws into.

#include "renderer/RendererSettings.h"

#include <cstdint>

namespace norvo::renderer {

class RenderContext {
public:
    explicit RenderContext(const RendererSettings& settings) : mSettings(settings) {}
    RenderContext(const RenderContext&) = delete;
    RenderContext& operator=(const RenderContext&) = delete;
    virtual ~RenderContext() = default;

    // New viewport size; the aspect follows.
    virtual bool setSize(std::uint32_t width, std::uint32_t height);
    virtual void makeCurrent() = 0;
    virtual void swapBuffers() = 0;
    virtual void makeNotCurrent() = 0;

    // The context's own copy; its viewport is the context's size.
    const RendererSettings& getSettings() const { return mSettings; }

protected:
    RendererSettings mSettings;
};

} // namespace norvo::renderer
