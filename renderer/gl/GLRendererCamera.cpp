// Loading a camera: its view into OpenGL's model-view matrix, its projection
// (turned for rotated displays) into the projection matrix, and its matrices
// into the shader parameters.

#include "renderer/ShaderParameter.h"
#include "renderer/gl/GLRenderer.h"
#include "renderer/gl/GLStateSet.h"
#include "scene/Camera.h"

#include <algorithm>

namespace norvo::renderer::gl {

namespace {

void publishMatrix(ParameterMeaning meaning, const Transform& transform) {
    if (auto* parameter = GlobalParameters::instance().getAs<ShaderParameterMatrix4Ref>(meaning)) {
        parameter->setValueRef(&transform.mMatrix[0][0]);
    }
}

} // namespace

void GLRenderer::setCamera(scene::Camera* camera) {
    forgetRepeatablePass();
    if (camera == nullptr) {
        camera = &scene::Camera::getDefault();
    }
    Renderer::setCamera(camera);

    mTransforms.mView = camera->getInverseWorldTransform();
    std::copy(&mTransforms.mView.mMatrix[0][0], &mTransforms.mView.mMatrix[0][0] + 16, mViewMatrix.begin());
    mGL.MatrixMode(GL_MODELVIEW);
    mGL.LoadMatrixf(mViewMatrix.data());

    GLint matrixMode = GL_MODELVIEW;
    mGL.GetIntegerv(GL_MATRIX_MODE, &matrixMode);
    mGL.MatrixMode(GL_PROJECTION);
    mGL.LoadIdentity();
    if (mSettings.mViewport.mRotated) {
        mGL.Rotatef(90.0f, 0.0f, 0.0f, 1.0f);
    }
    // The record keeps the camera's scale; its matrix is what OpenGL made of
    // the projection, the rotation included.
    mTransforms.mProjection = camera->getProjection();
    mGL.MultMatrixf(&mTransforms.mProjection.mMatrix[0][0]);
    mGL.GetFloatv(GL_PROJECTION_MATRIX, &mTransforms.mProjection.mMatrix[0][0]);
    mGL.MatrixMode(static_cast<GLenum>(matrixMode));

    mTransforms.mViewProjection = scene::composeFull(mTransforms.mView, mTransforms.mProjection);

    if (camera->isViewProjectionStale()) {
        camera->setViewProjection(scene::composeFull(mTransforms.mView, camera->getProjection()));
    }
    mPublished.mCameraWorld = camera->getWorldTransform();
    mPublished.mCameraProjection = camera->getProjection();
    mPublished.mCameraViewProjection = camera->getViewProjection();
    publishMatrix(PM_VIEW, mTransforms.mView);
    publishMatrix(PM_CAMERA_WORLD, mPublished.mCameraWorld);
    publishMatrix(PM_PROJECTION, mPublished.mCameraProjection);
    publishMatrix(PM_VIEW_PROJECTION, mPublished.mCameraViewProjection);
    if (auto* position = GlobalParameters::instance().getAs<ShaderParameterVector3Ref>(PM_CAMERA_POSITION)) {
        position->setValueRef(&mPublished.mCameraWorld.mMatrix[3][0]);
    }

    // The depth state takes the camera's own depth range, if it has one.
    if (mStateSet != nullptr) {
        mStateSet->getDepthState().setCameraRange(
            {camera->hasDepthRange(), camera->getDepthRangeNear(), camera->getDepthRangeFar()});
    }
}

} // namespace norvo::renderer::gl
