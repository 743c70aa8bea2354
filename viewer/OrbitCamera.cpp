#include "viewer/OrbitCamera.h"

#include "scene/Transform.h"

#include <algorithm>
#include <cmath>

namespace norvo::viewer {

namespace {

constexpr float kDegrees = 3.14159265358979f / 180.0f;
// Seen from a little above the front, as a model is usually shown.
constexpr float kFramedPitch = 0.35f;
constexpr float kFramedYaw = 0.0f;
constexpr float kMinRadius = 1e-3f;

} // namespace

void OrbitCamera::frame(const Vec3& centre, float radius, float fieldOfView, float aspect) {
    mCentre = centre;
    mRadius = std::max(std::isfinite(radius) ? radius : 1.0f, kMinRadius);
    // The narrower of the two fields of view decides.
    const float halfVertical = 0.5f * fieldOfView * kDegrees;
    const float halfHorizontal = std::atan(std::tan(halfVertical) * std::max(aspect, 1e-3f));
    const float half = std::min(halfVertical, halfHorizontal);
    mFramedDistance = mRadius / std::sin(half) * 1.05f;
    mFramedYaw = kFramedYaw;
    mFramedPitch = kFramedPitch;
    reset();
}

void OrbitCamera::reset() {
    mDistance = mFramedDistance;
    mYaw = mFramedYaw;
    mPitch = mFramedPitch;
}

void OrbitCamera::lookFrom(const renderer::Transform& placement) {
    const float dx = placement.mMatrix[3][0] - mCentre[0];
    const float dy = placement.mMatrix[3][1] - mCentre[1];
    const float dz = placement.mMatrix[3][2] - mCentre[2];
    const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (!(distance > mRadius * 0.01f) || !std::isfinite(distance)) {
        return;
    }
    mDistance = distance;
    mYaw = std::atan2(dx, dz);
    mPitch = std::clamp(std::asin(std::clamp(dy / distance, -1.0f, 1.0f)), -kMaxPitch, kMaxPitch);
}

void OrbitCamera::drag(float dx, float dy) {
    turn(-dx * kRadiansPerPixel, dy * kRadiansPerPixel);
}

void OrbitCamera::turn(float yaw, float pitch) {
    constexpr float kTwoPi = 6.28318530717959f;
    mYaw = std::fmod(mYaw + yaw, kTwoPi);
    mPitch = std::clamp(mPitch + pitch, -kMaxPitch, kMaxPitch);
}

void OrbitCamera::zoom(float steps) {
    mDistance = std::max(mDistance * std::pow(kZoomPerStep, steps), mRadius * 0.01f);
}

OrbitCamera::Vec3 OrbitCamera::getEye() const {
    // Yaw 0, pitch 0 looks from +z towards the centre.
    const float c = std::cos(mPitch);
    return {mCentre[0] + mDistance * c * std::sin(mYaw), mCentre[1] + mDistance * std::sin(mPitch),
            mCentre[2] + mDistance * c * std::cos(mYaw)};
}

float OrbitCamera::getNear() const {
    return std::max((mDistance - mRadius) * 0.5f, mDistance * 1e-3f);
}

float OrbitCamera::getFar() const {
    return (mDistance + mRadius) * 2.0f;
}

renderer::Transform OrbitCamera::getPlacement() const {
    // The pitch stops short of the poles, so the world's y is never along
    // the view and the horizon stays level.
    return scene::makeLookAt(getEye(), mCentre, {0.0f, 1.0f, 0.0f});
}

} // namespace norvo::viewer
