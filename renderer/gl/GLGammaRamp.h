#pragma once
// The display gamma ramp for per-channel gamma values.

#include "os/GLDriver.h"

namespace norvo::renderer::gl {

// Entry i of a channel with gamma g is 255 * (i * k)^(1/g), truncated and
// capped at 255, shifted into the high byte; g <= 0 uses the exponent 2.
os::GammaRamp computeGammaRamp(float red, float green, float blue);

} // namespace norvo::renderer::gl
