#include "scene/Camera.h"

#include "core/Exception.h"
#include "object/ObjectFactory.h"
#include "object/Serializer.h"
#include "object/Stream.h"
#include "renderer/Renderer.h"

#include <cmath>

namespace norvo::scene {

NORVO_DEFINE_TYPE(Camera, "Camera", &Frame::sType)
NORVO_REGISTER_FACTORY(Camera)
NORVO_DEFINE_SERIALIZABLE(Camera, Camera::Deserializer_1, Camera::Deserializer_2)

namespace {

constexpr float kRadiansPerDegree = 0.017453292f;

Transform makeSecondTransform() {
    Transform transform;
    transform.mMatrix[2][2] = 0.0f;
    return transform;
}

// Column j of the matrix read row by row: (M[j], M[4+j], M[8+j], M[12+j]).
Camera::Plane column(const Transform& m, int j) {
    return {m.mMatrix[0][j], m.mMatrix[1][j], m.mMatrix[2][j], m.mMatrix[3][j]};
}

Camera::Plane combine(const Camera::Plane& a, const Camera::Plane& b, float sign) {
    Camera::Plane plane{a[0] + sign * b[0], a[1] + sign * b[1], a[2] + sign * b[2], a[3] + sign * b[3]};
    const float length = std::sqrt(plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2]);
    // A degenerate view (a zero column sum) has no normal to scale to unit
    // length; the plane stays as it came rather than turning into NaNs.
    if (length != 0.0f) {
        for (float& value : plane) {
            value /= length;
        }
    }
    return plane;
}

// Builds the default camera while static objects are built, so that it
// exists from start-up whichever file asks for it first.
const struct DefaultCameraRegistrar {
    DefaultCameraRegistrar() { Camera::getDefault(); }
} sDefaultCameraRegistrar;

} // namespace

Transform makePerspective(float fieldOfView, float aspect, float nearPlane, float farPlane) {
    const float f = 1.0f / std::tan(fieldOfView * 0.5f * kRadiansPerDegree);
    Transform projection;
    auto& m = projection.mMatrix;
    m[0][0] = -(f / aspect);
    m[1][1] = f;
    m[2][2] = -(nearPlane + farPlane) / (nearPlane - farPlane);
    m[2][3] = 1.0f;
    m[3][2] = 2.0f * farPlane * nearPlane / (nearPlane - farPlane);
    m[3][3] = 0.0f;
    return projection;
}

Camera::Camera(std::string name)
    : Frame(std::move(name), KIND_CAMERA), mAspect(4.0f / 3.0f),
      mProjection(makePerspective(mFieldOfView, mAspect, mNear, mFar)), mSecondTransform(makeSecondTransform()) {}

Camera::~Camera() {
    renderer::Renderer::forgetCamera(this);
}

Camera& Camera::getDefault() {
    // Counted like every frame; this reference keeps it until exit.
    static const ::core::SmartPtr<Camera> sDefault(new Camera());
    return *sDefault;
}

void Camera::setPerspective(float fieldOfView, float aspect, float nearPlane, float farPlane) {
    // Written so that NaN fails each test too.
    if (!(fieldOfView > 0.0f && fieldOfView < 180.0f) || aspect == 0.0f || nearPlane == farPlane) {
        throw ::core::IllegalArgumentException(
            "Invalid perspective for camera '%s' (field of view %g, aspect %g, near %g, far %g)", getName().c_str(),
            static_cast<double>(fieldOfView), static_cast<double>(aspect), static_cast<double>(nearPlane),
            static_cast<double>(farPlane));
    }
    mFieldOfView = fieldOfView;
    mAspect = aspect;
    mNear = nearPlane;
    mFar = farPlane;
    setProjection(makePerspective(fieldOfView, aspect, nearPlane, farPlane));
}

void Camera::setProjection(const Transform& projection) {
    mProjection = projection;
    mViewProjectionStale = true;
}

void Camera::setDepthRange(float nearValue, float farValue) {
    mDepthRangeNear = nearValue;
    mDepthRangeFar = farValue;
    mHasDepthRange = true;
}

void Camera::setViewProjection(const Transform& viewProjection) {
    mViewProjection = viewProjection;
    mViewProjectionStale = false;
}

void Camera::update(float time, bool runHandlers) {
    Frame::update(time, runHandlers);
    mViewProjectionStale = true;
    mFrustum.mViewProjection = composeFull(getInverseWorldTransform(), mProjection);
    const Transform& m = mFrustum.mViewProjection;
    const Plane c0 = column(m, 0);
    const Plane c1 = column(m, 1);
    const Plane c2 = column(m, 2);
    const Plane c3 = column(m, 3);
    mFrustum.mPlanes = {combine(c3, c2, 1.0f),  combine(c3, c0, -1.0f), combine(c3, c0, 1.0f),
                        combine(c3, c1, 1.0f),  combine(c3, c1, -1.0f), combine(c3, c2, -1.0f)};
}

core::Object* Camera::clone(core::CloningOptions& options) const {
    return cloneAs<Camera>(options, getName());
}

void Camera::copyTo(core::Object& copy, core::CloningOptions& options) const {
    Frame::copyTo(copy, options);
    auto* target = dynamic_cast<Camera*>(&copy);
    if (target == nullptr) {
        return;
    }
    target->mAspect = mAspect;
    target->mFieldOfView = mFieldOfView;
    target->mNear = mNear;
    target->mFar = mFar;
    target->mDepthRangeNear = mDepthRangeNear;
    target->mDepthRangeFar = mDepthRangeFar;
    target->mHasDepthRange = mHasDepthRange;
    target->mProjection = mProjection;
    target->mSecondTransform = mSecondTransform;
    target->mSecondTransformFlag = mSecondTransformFlag;
    // The copy's own world decides its view: its caches start over.
    target->mViewProjectionStale = true;
}

void Camera::serialize(stream::Stream& stream, core::Serializer& serializer) const {
    checkSerialize(stream.writeSUID(kSerialVersionUID), "writeSUID");
    Frame::serialize(stream, serializer);
    checkSerialize(stream.writeRaw4(&mAspect));
    checkSerialize(stream.writeRaw4(&mFieldOfView));
    checkSerialize(stream.writeRaw4(&mNear));
    checkSerialize(stream.writeRaw4(&mFar));
    checkSerialize(mProjection.write(stream));
    // The inverse as of now; a singular world is written as it stands, as
    // the frame's own cache keeps it.
    Transform inverse = getWorldTransform();
    invertInPlace(inverse);
    checkSerialize(inverse.write(stream));
}

void Camera::readCameraFields(stream::Stream& stream) {
    checkDeserialize(stream.readRaw4(&mAspect));
    checkDeserialize(stream.readRaw4(&mFieldOfView));
    checkDeserialize(stream.readRaw4(&mNear));
    checkDeserialize(stream.readRaw4(&mFar));
    // The projection as written, not rebuilt from the four values.
    Transform projection;
    checkDeserialize(projection.read(stream));
    setProjection(projection);
    // The writer's inverse world: the frame computes its own.
    Transform inverse;
    checkDeserialize(inverse.read(stream));
}

void Camera::deserializeLegacy(stream::Stream& stream, core::Serializer& serializer) {
    Frame::deserializeLegacy(stream, serializer);
    readCameraFields(stream);
}

void Camera::Deserializer_2::read(Camera& object, stream::Stream& stream, core::Serializer& serializer) const {
    object.Frame::deserialize(stream, serializer);
    object.readCameraFields(stream);
}

} // namespace norvo::scene
