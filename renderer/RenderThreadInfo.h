#pragma once
// Which thread runs the render loop; copied into the renderer at creation.

#include <cstdint>

namespace norvo::renderer {

struct RenderThreadInfo {
    std::uint32_t mReserved = 0;       // never interpreted
    std::uint32_t mRenderThreadId = 0; // system id of the render-loop thread
};

} // namespace norvo::renderer
