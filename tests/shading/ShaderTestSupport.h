/*
 * Runs shader tests against a GL renderer whose windowing and driver are fakes. A test first calls
 * create(), which fixes the strings and limits the driver reports and then builds the renderer
 * singleton from them. After that renderer() and states() reach it through that singleton, so
 * neither may be called before create().
 */
#pragma once
// A FakeGL renderer for shader tests, and a shader whose four device hooks
// do nothing.

#include "renderer/FakeDevice.h"
#include "renderer/gl/GLRenderer.h"
#include "renderer/gl/GLStateSet.h"
#include "shading/Shader.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace norvo::testing {

class TestShader : public renderer::Shader {
public:
    explicit TestShader(std::string name = "test.shader") : Shader(std::move(name)) {}
    void activate() override {}
    void deactivate() override {}
    void prepareDraw() override {}
};

class ShaderRendererTest : public ::testing::Test {
protected:
    // The shutdown belongs in the destructor body: members are destroyed after it, so the device
    // whose windowing and driver the renderer was given is still alive. A test that never called
    // create() has no instance, hence the null check.
    ~ShaderRendererTest() override {
        if (renderer::Renderer::getInstance() != nullptr) {
            renderer::Renderer::getInstance()->shutdown();
        }
    }

    // version and extensions as the fake driver reports them; 8 lights.
    renderer::gl::GLRenderer& create(std::optional<std::string> version = "2.1",
                                     std::optional<std::string> extensions = "GL_ARB_texture_cube_map") {
        device.gl.mVersion = std::move(version);
        device.gl.mExtensions = std::move(extensions);
        device.gl.setLimit(GL_MAX_LIGHTS, 8);
        device.gl.setLimit(GL_MAX_TEXTURE_UNITS, 4);
        renderer::gl::GLRenderer::create({0, 1}, renderer::RendererSettings{}, device.windowing, device.driver);
        return renderer();
    }
    renderer::gl::GLRenderer& renderer() {
        return static_cast<renderer::gl::GLRenderer&>(*renderer::Renderer::getInstance());
    }
    renderer::StateSet& states() { return *renderer().getStateSet(); }

    FakeDevice device;
};

} // namespace norvo::testing
