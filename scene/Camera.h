#pragma once
// The frame the renderer views the scene from: a perspective projection, the
// combined view-projection the renderer caches, and the six frustum planes
// computed on update.

#include "scene/Frame.h"

#include <array>
#include <cstdint>
#include <string>

namespace norvo::scene {

class Camera : public Frame {
    NORVO_DECLARE_SERIALIZABLE(2)

public:
    static constexpr const char* kDefaultName = "<default.camera>";

    // A plane (a, b, c, d): a point p is inside when a*x + b*y + c*z + d >= 0.
    using Plane = std::array<float, 4>;
    // The view-projection the planes were taken from, then the planes in
    // this order: near, the two x sides, the two y sides, far.
    struct Frustum {
        Transform mViewProjection;
        std::array<Plane, 6> mPlanes{};
    };

    // Field of view 67.5 degrees, aspect 4/3, near 10, far 4000.
    explicit Camera(std::string name = kDefaultName);
    // Leaves every renderer that views through it.
    ~Camera() override;

    // The process's default camera, built at start-up and kept until exit.
    static Camera& getDefault();

    float getAspect() const { return mAspect; }
    float getFieldOfView() const { return mFieldOfView; }
    float getNear() const { return mNear; }
    float getFar() const { return mFar; }
    // Rebuilds the projection. Throws IllegalArgumentException, with the
    // camera unchanged, for near = far, aspect 0 or a field of view (degrees)
    // outside (0, 180): each would divide by zero or turn the view inside out.
    void setPerspective(float fieldOfView, float aspect, float nearPlane, float farPlane);

    const Transform& getProjection() const { return mProjection; }
    // A projection of the caller's own; the four values stay as they were.
    void setProjection(const Transform& projection);

    bool hasDepthRange() const { return mHasDepthRange; }
    float getDepthRangeNear() const { return mDepthRangeNear; }
    float getDepthRangeFar() const { return mDepthRangeFar; }
    void setDepthRange(float nearValue, float farValue);
    void clearDepthRange() { mHasDepthRange = false; }

    // The renderer's cache of view x projection: it recomputes and stores it
    // while the stale mark is set.
    const Transform& getViewProjection() const { return mViewProjection; }
    bool isViewProjectionStale() const { return mViewProjectionStale; }
    void setViewProjection(const Transform& viewProjection);

    const Frustum& getFrustum() const { return mFrustum; }

    // Frame's update, then the view-projection is marked stale and the
    // frustum is taken from inverse world x projection.
    void update(float time, bool runHandlers) override;

    core::Object* clone(core::CloningOptions& options) const override;
    void copyTo(core::Object& copy, core::CloningOptions& options) const override;

    void serialize(stream::Stream& stream, core::Serializer& serializer) const override;
    // Frame's legacy part, then the camera fields.
    void deserializeLegacy(stream::Stream& stream, core::Serializer& serializer) override;

    class Deserializer_1 : public core::LegacyDeserializer {};
    class Deserializer_2 : public core::TypedDeserializer<Camera> {
    protected:
        void read(Camera& object, stream::Stream& stream, core::Serializer& serializer) const override;
    };

private:
    void readCameraFields(stream::Stream& stream);

    float mAspect;
    float mFieldOfView = 67.5f;
    float mNear = 10.0f;
    float mFar = 4000.0f;
    float mDepthRangeNear = 0.0f;
    float mDepthRangeFar = 1.0f;
    bool mHasDepthRange = false;
    Transform mProjection;
    // Kept with the camera and copied with it; none of its own operations
    // reads them.
    Transform mSecondTransform;
    bool mSecondTransformFlag = true;
    Transform mViewProjection;
    bool mViewProjectionStale = true;
    Frustum mFrustum;
};

// The perspective projection of those values, row-vector convention. x is
// mirrored (element 0 is negative), as the renderer's view expects.
Transform makePerspective(float fieldOfView, float aspect, float nearPlane, float farPlane);

} // namespace norvo::scene
