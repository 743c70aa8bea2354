/*
 * Checks that isSoftwareRenderer() tells software renderers from real graphics hardware by the
 * renderer text alone.
 */
#include "app/SoftwareRenderer.h"

#include <gtest/gtest.h>

namespace {

TEST(SoftwareRenderer, VerdictFromTheRendererText) {
    struct Case {
        const char* renderer;
        bool software;
    };
    // "LLVM" by itself must not decide: the Radeon text contains it and is hardware. A software
    // name may stand anywhere, as in "Gallium 0.4 on softpipe", and LLVMPIPE counts in capitals
    // too. An empty text is not software.
    const Case cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"LLVMPIPE (LLVM 3.4, 128 bits)", true},
        {"softpipe", true},
        {"Gallium 0.4 on softpipe", true},
        {"Software Rasterizer", true},
        {"Mesa DRI Intel(R) ... Software Rasterizer", true},
        {"SWR (LLVM 11.0.1, 256 bits)", true},
        {"GDI Generic", true},
        {"Microsoft Basic Render Driver", true},
        {"Google SwiftShader", true},
        {"SwiftShader Device (Subzero)", true},
        {"NVIDIA GeForce RTX 3080/PCIe/SSE2", false},
        {"AMD Radeon RX 6800 XT (navi21, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"virgl", false},
        {"Apple M1", false},
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(norvo::app::isSoftwareRenderer(c.renderer), c.software) << c.renderer;
    }
}

} // namespace
