#pragma once
// The interactive viewer's camera: it circles a centre at a distance, turned
// by a yaw about the world's y axis and a pitch towards it. Dragging turns
// it, the wheel moves it closer or farther, and framing a bounding sphere
// puts the whole sphere in view.

#include "renderer/Transform.h"

#include <array>

namespace norvo::viewer {

class OrbitCamera {
public:
    using Vec3 = std::array<float, 3>;

    // Radians turned per pixel dragged.
    static constexpr float kRadiansPerPixel = 0.01f;
    // Each wheel step away from the user brings the camera this much closer.
    static constexpr float kZoomPerStep = 0.85f;
    // The pitch stops short of the poles, where the view would flip.
    static constexpr float kMaxPitch = 1.5f;

    // Puts the whole sphere in view of a camera with this vertical field of
    // view (degrees) and aspect, seen from the front and a little above;
    // what reset() returns to.
    void frame(const Vec3& centre, float radius, float fieldOfView, float aspect);
    void reset();
    // Keeps the centre and takes the distance and angles of a camera placed
    // (world transform) somewhere around it; the framed view stays what
    // reset() returns to.
    void lookFrom(const renderer::Transform& placement);

    // Pointer moved by (dx, dy) pixels with the button held: right turns the
    // scene to the right, down tips its top towards the user.
    void drag(float dx, float dy);
    void turn(float yaw, float pitch);
    // Positive steps come closer; the distance never reaches the centre.
    void zoom(float steps);

    const Vec3& getCentre() const { return mCentre; }
    float getDistance() const { return mDistance; }
    float getYaw() const { return mYaw; }
    float getPitch() const { return mPitch; }
    Vec3 getEye() const;
    // Near and far planes that hold the framed sphere from where the camera is.
    float getNear() const;
    float getFar() const;

    // The camera frame's local transform: at the eye, its +z towards the
    // centre (the engine's cameras look along +z), x horizontal.
    renderer::Transform getPlacement() const;

private:
    Vec3 mCentre{0.0f, 0.0f, 0.0f};
    float mRadius = 1.0f;
    float mDistance = 10.0f;
    float mYaw = 0.0f;
    float mPitch = 0.0f;
    // What frame() chose, for reset().
    float mFramedDistance = 10.0f;
    float mFramedYaw = 0.0f;
    float mFramedPitch = 0.0f;
};

} // namespace norvo::viewer
