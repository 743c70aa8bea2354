#pragma once
// The fake operating system and OpenGL a renderer test runs on.

#include "fakes/FakeGL.h"
#include "fakes/FakeGLDriver.h"
#include "fakes/FakeWindowing.h"
#include "renderer/gl/GLRenderContext.h"

namespace norvo::testing {

struct FakeDevice {
    FakeDevice() { renderer::gl::GLRenderContext::forgetProcessState(); }
    ~FakeDevice() { renderer::gl::GLRenderContext::forgetProcessState(); }

    fakes::FakeWindowing windowing;
    fakes::FakeGL gl;
    fakes::FakeGLDriver driver{windowing, gl};
};

} // namespace norvo::testing
