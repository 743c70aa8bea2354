#include "renderer/gl/GLGammaRamp.h"

#include <cmath>
#include <cstdint>

namespace norvo::renderer::gl {

namespace {

// 1/255 rounded to single precision (0x3B808081), a hair above the exact
// value: with it the identity gamma gives exactly i * 256 for every entry,
// where the exact 1/255 would make some entries one lower.
constexpr float kStep = 1.0f / 255.0f;

void fillChannel(std::uint16_t* channel, float gamma) {
    const double exponent = gamma > 0.0f ? 1.0 / static_cast<double>(gamma) : 2.0;
    for (int i = 0; i < 256; ++i) {
        const double value = std::pow(static_cast<double>(i) * static_cast<double>(kStep), exponent) * 255.0;
        // Cap before the cast: a gamma near 0 makes the power infinite, and
        // converting that to int is undefined.
        const int level = value < 255.0 ? static_cast<int>(value) : 255;
        channel[i] = static_cast<std::uint16_t>(level << 8);
    }
}

} // namespace

os::GammaRamp computeGammaRamp(float red, float green, float blue) {
    os::GammaRamp ramp;
    fillChannel(ramp.red, red);
    fillChannel(ramp.green, green);
    fillChannel(ramp.blue, blue);
    return ramp;
}

} // namespace norvo::renderer::gl
