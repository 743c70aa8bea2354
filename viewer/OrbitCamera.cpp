#include "viewer/OrbitCamera.h"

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
    const Vec3 eye = getEye();
    // Local axes in world space: z towards the centre, x level with the
    // ground, y the rest; rows of a row-vector matrix.
    const float sy = std::sin(mYaw);
    const float cy = std::cos(mYaw);
    const float sp = std::sin(mPitch);
    const float cp = std::cos(mPitch);
    const Vec3 z{-cp * sy, -sp, -cp * cy};
    // The engine's projection mirrors x: the camera's x axis points to the
    // left of the picture.
    const Vec3 x{-cy, 0.0f, sy};
    // y = z x x
    const Vec3 y{z[1] * x[2] - z[2] * x[1], z[2] * x[0] - z[0] * x[2], z[0] * x[1] - z[1] * x[0]};
    renderer::Transform placement;
    for (std::size_t c = 0; c < 3; ++c) {
        placement.mMatrix[0][c] = x[c];
        placement.mMatrix[1][c] = y[c];
        placement.mMatrix[2][c] = z[c];
        placement.mMatrix[3][c] = eye[c];
    }
    return placement;
}

} // namespace norvo::viewer
