#pragma once
// The class and window styles shared by the render window and the
// multisample probe's auxiliary window.

#include "os/Windowing.h"

#include <cstdint>

namespace norvo::renderer::gl {

inline constexpr std::uint32_t kRenderWindowClassStyle =
    os::kClassVRedraw | os::kClassHRedraw | os::kClassDoubleClicks | os::kClassOwnDC;
inline constexpr std::uint32_t kStyleAlwaysAdded = os::kStyleClipSiblings | os::kStyleClipChildren;

struct WindowStyle {
    std::uint32_t style;
    std::uint32_t exStyle;
};

constexpr WindowStyle windowStyleFor(bool fullscreen) {
    return fullscreen ? WindowStyle{os::kStylePopup, os::kExStyleAppWindow}
                      : WindowStyle{os::kStyleOverlappedWindow, os::kExStyleAppWindow | os::kExStyleWindowEdge};
}

} // namespace norvo::renderer::gl
