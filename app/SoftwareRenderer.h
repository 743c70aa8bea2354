#pragma once
// Whether an OpenGL renderer draws on the processor rather than on a
// graphics adapter: what people mean by "is this software rendering?".

#include <string_view>

namespace norvo::app {

// True when the GL_RENDERER text names a known software rasteriser: Mesa's llvmpipe, softpipe and
// swrast, OpenSWR, Windows' generic GDI renderer, the Basic Render Driver,
// SwiftShader. Case does not matter.
bool isSoftwareRenderer(std::string_view renderer);

} // namespace norvo::app
