#pragma once
// A test whose GLRenderer runs on the fake device, made on first use with the
// set-up calls forgotten, and shut down with the test.

#include "FakeDevice.h"
#include "renderer/gl/GLRenderer.h"

#include <gtest/gtest.h>

namespace norvo::testing {

class FakeRendererTest : public ::testing::Test {
protected:
    ~FakeRendererTest() override {
        if (renderer::Renderer::getInstance() != nullptr) {
            renderer::Renderer::getInstance()->shutdown();
        }
    }

    renderer::gl::GLRenderer& renderer() {
        if (renderer::Renderer::getInstance() == nullptr) {
            renderer::gl::GLRenderer::create({0, 1}, {}, device.windowing, device.driver);
            device.gl.clearCalls();
        }
        return static_cast<renderer::gl::GLRenderer&>(*renderer::Renderer::getInstance());
    }

    FakeDevice device;
};

} // namespace norvo::testing
