// Loading a camera on the recording OpenGL: the matrices OpenGL ends up
// with, the transform records, and the shader parameters it publishes.

#include "FakeDevice.h"
#include "renderer/ShaderParameter.h"
#include "renderer/gl/GLLightingManager.h"
#include "renderer/gl/GLRenderer.h"
#include "renderer/gl/GLStateSet.h"
#include "scene/Camera.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

using norvo::renderer::GlobalParameters;
using norvo::renderer::Renderer;
using norvo::renderer::RendererSettings;
using norvo::renderer::ShaderParameterMatrix4Ref;
using norvo::renderer::ShaderParameterReference;
using norvo::renderer::ShaderParameterVector3Ref;
using norvo::renderer::Transform;
using norvo::renderer::gl::GLRenderer;
using norvo::scene::Camera;
using Matrix = std::array<float, 16>;

// Copies the sixteen floats in stored order, row by row, so a translation, which sits in row 3,
// lands in elements 12 to 14. The matrices read back from OpenGL use the same order and can be
// compared with the result directly.
Matrix matrixOf(const Transform& transform) {
    Matrix m{};
    std::copy(&transform.mMatrix[0][0], &transform.mMatrix[0][0] + 16, m.begin());
    return m;
}

// Reads sixteen floats through the pointer, so it fits only parameters that refer to a whole
// matrix. The three-float camera position is read element by element in the tests instead.
Matrix valuesOf(const ShaderParameterReference& parameter) {
    Matrix m{};
    std::copy(parameter.getValueRef(), parameter.getValueRef() + 16, m.begin());
    return m;
}

// OpenGL's rotation leaves cos 90 degrees as a rounding error, not 0.
void expectNear(const Matrix& actual, const Matrix& expected) {
    for (std::size_t i = 0; i < 16; ++i) {
        EXPECT_NEAR(actual[i], expected[i], 1e-6f) << "element " << i;
    }
}

// Parameters are found by number in the global set. In these tests 2 is the view, 3 the camera's
// world matrix, 4 the projection and 5 the view-projection.
ShaderParameterMatrix4Ref& matrixParameter(std::int32_t meaning) {
    auto* parameter = GlobalParameters::instance().getAs<ShaderParameterMatrix4Ref>(meaning);
    EXPECT_NE(parameter, nullptr) << meaning;
    return *parameter;
}

// Diagonal 2, 3, 4, 1 with 5 in row 3, column 2: easy to multiply by hand.
Transform testProjection() {
    // Only the entries that differ from the identity are written; the 1 in the last diagonal place
    // comes from a new Transform.
    Transform projection;
    projection.mMatrix[0][0] = 2.0f;
    projection.mMatrix[1][1] = 3.0f;
    projection.mMatrix[2][2] = 4.0f;
    projection.mMatrix[3][2] = 5.0f;
    return projection;
}

// A camera at (1, 2, 3), not turned.
::core::SmartPtr<Camera> testCamera() {
    ::core::SmartPtr<Camera> camera(new Camera("test.camera"));
    Transform local;
    local.mMatrix[3][0] = 1.0f;
    local.mMatrix[3][1] = 2.0f;
    local.mMatrix[3][2] = 3.0f;
    camera->setLocalTransform(local);
    // The world matrix comes from the local one here, so the update has to follow
    // setLocalTransform. The projection is set afterwards, and the camera is handed out with its
    // view-projection still stale.
    camera->update(0.0f, false);
    camera->setProjection(testProjection());
    return camera;
}

class GLRendererCameraTest : public ::testing::Test {
protected:
    // Settings are passed when the renderer is created, so a test that needs other settings
    // changes them before calling this. The cast holds because the instance was made as a
    // GLRenderer one line earlier.
    GLRenderer& create() {
        GLRenderer::create({0, 1}, settings, device.windowing, device.driver);
        return static_cast<GLRenderer&>(*Renderer::getInstance());
    }
    void TearDown() override {
        // One test shuts the renderer down itself, hence the check. Shutting down here, before the
        // fixture's members are destroyed, lets the renderer still reach the fake device.
        if (Renderer::getInstance() != nullptr) {
            Renderer::getInstance()->shutdown();
        }
    }

    // The last element is the top of that mode's stack, the matrix OpenGL would use.
    Matrix glMatrix(GLenum mode) { return device.gl.matrixStack(mode).back(); }

    norvo::testing::FakeDevice device;
    RendererSettings settings;
};

TEST_F(GLRendererCameraTest, LoadsViewAndProjectionAndPublishesTheCamerasMatrices) {
    GLRenderer& renderer = create();
    ::core::SmartPtr<Camera> camera = testCamera();
    // Without a stale camera at the start, the later check that it is no longer stale would not
    // prove that setCamera did the work.
    ASSERT_TRUE(camera->isViewProjectionStale());
    // The parameters are global, so the change is counted from this value and not from zero.
    const std::uint32_t viewChanges = matrixParameter(2).getChangeCount();

    renderer.setCamera(camera.get());

    // The view is the inverse of the camera's world matrix; for a camera that is not turned this
    // just negates the translation, (1, 2, 3) to (-1, -2, -3).
    const Matrix view = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1, -2, -3, 1};
    const Matrix projection = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 5, 1};
    // View x projection, with the view's last row worked through: -1 x 2 = -2, -2 x 3 = -6, and -3
    // x 4 + 5 = -7.
    const Matrix viewProjection = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, -2, -6, -7, 1};
    const Matrix world = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
    EXPECT_EQ(renderer.getCamera(), camera.get());
    EXPECT_EQ(glMatrix(GL_MODELVIEW), view);
    EXPECT_EQ(glMatrix(GL_PROJECTION), projection);
    // Loading the projection switches the matrix mode, and code that loads or multiplies model
    // matrices afterwards relies on it being switched back.
    EXPECT_EQ(device.gl.matrixMode(), static_cast<GLenum>(GL_MODELVIEW));
    EXPECT_EQ(matrixOf(renderer.getTransforms().mView), view);
    EXPECT_EQ(matrixOf(renderer.getTransforms().mProjection), projection);
    EXPECT_EQ(matrixOf(renderer.getTransforms().mViewProjection), viewProjection);
    EXPECT_EQ(Matrix(renderer.getViewMatrix()), view);

    EXPECT_EQ(valuesOf(matrixParameter(2)), view);
    // Exactly one more change: loading a camera announces the view once.
    EXPECT_EQ(matrixParameter(2).getChangeCount(), viewChanges + 1);
    EXPECT_EQ(valuesOf(matrixParameter(3)), world);
    EXPECT_EQ(valuesOf(matrixParameter(4)), projection);
    EXPECT_EQ(valuesOf(matrixParameter(5)), viewProjection);
    EXPECT_FALSE(camera->isViewProjectionStale());
    EXPECT_EQ(matrixOf(camera->getViewProjection()), viewProjection);
    auto* position = GlobalParameters::instance().getAs<ShaderParameterVector3Ref>(10);
    ASSERT_NE(position, nullptr);
    EXPECT_EQ((std::array<float, 3>{position->getValueRef()[0], position->getValueRef()[1],
                                    position->getValueRef()[2]}),
              (std::array<float, 3>{1, 2, 3}));
}

TEST_F(GLRendererCameraTest, RotatedDisplayTurnsTheProjectionButNotThePublishedOne) {
    // Has to come before create(), which hands the settings to the renderer.
    settings.mViewport.mRotated = true;
    GLRenderer& renderer = create();
    ::core::SmartPtr<Camera> camera = testCamera();
    renderer.setCamera(camera.get());

    // OpenGL holds rotation x projection: in the stored rows, projection x
    // the rotation (0 1 0 0 / -1 0 0 0 / 0 0 1 0 / 0 0 0 1).
    const Matrix turned = {0, 2, 0, 0, -3, 0, 0, 0, 0, 0, 4, 0, 0, 0, 5, 1};
    const Matrix projection = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 5, 1};
    EXPECT_TRUE(device.gl.called("glRotatef(90, 0, 0, 1)"));
    expectNear(glMatrix(GL_PROJECTION), turned);
    expectNear(matrixOf(renderer.getTransforms().mProjection), turned);
    // Shaders get the camera's own projection, without the turn, while OpenGL and the transform
    // records hold the turned one.
    EXPECT_EQ(valuesOf(matrixParameter(4)), projection);
    // view x the turned projection.
    expectNear(matrixOf(renderer.getTransforms().mViewProjection),
               Matrix{0, 2, 0, 0, -3, 0, 0, 0, 0, 0, 4, 0, 6, -2, -7, 1});
}

TEST_F(GLRendererCameraTest, DepthRangeAndTheDefaultCamera) {
    GLRenderer& renderer = create();
    ::core::SmartPtr<Camera> camera = testCamera();
    camera->setDepthRange(0.1f, 0.5f);
    renderer.setCamera(camera.get());
    const auto& range = renderer.getStateSet()->getDepthState().getCameraRange();
    EXPECT_TRUE(range.mOwnRange);
    EXPECT_FLOAT_EQ(range.mNear, 0.1f);
    EXPECT_FLOAT_EQ(range.mFar, 0.5f);
    // The range is already recorded in the depth state; clearing the log shows that apply() is
    // what sends it to OpenGL.
    device.gl.clearCalls();
    renderer.getStateSet()->apply(norvo::renderer::StateSet::kDepth);
    EXPECT_TRUE(device.gl.called("glDepthRange(0.1, 0.5)"));

    renderer.setCamera(nullptr);
    EXPECT_EQ(renderer.getCamera(), &Camera::getDefault());
    // The default camera brings no range of its own, so the one left by the previous camera has to
    // be dropped.
    EXPECT_FALSE(renderer.getStateSet()->getDepthState().getCameraRange().mOwnRange);
}

TEST_F(GLRendererCameraTest, PublishedMatricesOutliveNeitherTheCameraNorTheRenderer) {
    GLRenderer& renderer = create();
    {
        ::core::SmartPtr<Camera> camera = testCamera();
        renderer.setCamera(camera.get());
        // Null selects the default camera, so the test's camera is no longer current when the
        // block ends.
        renderer.setCamera(nullptr);
    }
    // The camera is gone; what the parameters show is the renderer's copy.
    EXPECT_EQ(valuesOf(matrixParameter(3)), matrixOf(Camera::getDefault().getWorldTransform()));
    // The global parameters outlive the renderer and refer to its matrices by pointer, so shutdown
    // has to turn them back to their defaults.
    renderer.shutdown();
    for (std::int32_t meaning : {2, 3, 4, 5}) {
        EXPECT_TRUE(matrixParameter(meaning).refersToDefault()) << meaning;
    }
    auto* position = GlobalParameters::instance().getAs<ShaderParameterVector3Ref>(10);
    ASSERT_NE(position, nullptr);
    EXPECT_TRUE(position->refersToDefault());
}

TEST_F(GLRendererCameraTest, ACameraThatDiesWhileCurrentLeavesTheRendererWithTheDefaultCamera) {
    GLRenderer& renderer = create();
    {
        ::core::SmartPtr<Camera> camera = testCamera();
        // The renderer must not keep this camera alive: the end of the block is expected to
        // destroy it and make the default camera current.
        renderer.setCamera(camera.get());
        ASSERT_EQ(renderer.getCamera(), camera.get());
    }
    // Under ASan a freed camera here is a use after free.
    ASSERT_EQ(renderer.getCamera(), &Camera::getDefault());
    EXPECT_EQ(renderer.getCamera()->getName(), Camera::kDefaultName);
    // The loaded matrices are the renderer's copies of the dead camera's.
    EXPECT_EQ(glMatrix(GL_MODELVIEW), (Matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1, -2, -3, 1}));

    // A camera that is not current leaves the current one alone.
    ::core::SmartPtr<Camera> kept = testCamera();
    renderer.setCamera(kept.get());
    { ::core::SmartPtr<Camera> other = testCamera(); }
    // Only the death of the current camera resets the renderer; otherwise destroying an unrelated
    // camera would silently replace the one in use.
    EXPECT_EQ(renderer.getCamera(), kept.get());
}

} // namespace
