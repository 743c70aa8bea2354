// The camera: its default projection, the frustum planes after an update
// (worked out by hand below, never by the code under test), perspective
// rebuilds that would divide by zero, and its stream records in every
// version, read, written, read back and written again.

#include "FrameStreams.h"

#include "core/Exception.h"
#include "object/MemoryStream.h"
#include "object/Serializer.h"
#include "scene/Camera.h"
#include "scene/Transform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace norvo::test {
namespace {

using scene::Camera;
using scene::Transform;

// With f = 1 / tan(67.5 / 2 degrees) = 1.4966057626654892, aspect 4/3, near
// 10 and far 4000:
//   element 0  = -f / (4/3)                 = -1.122454321999117
//   element 10 = -(10 + 4000) / (10 - 4000)  = 4010 / 3990 = 1.005012531328321
//   element 14 = 2 * 4000 * 10 / (10 - 4000) = -80000 / 3990 = -20.050125313283207
constexpr double kF = 1.4966057626654892;
constexpr double kFOverAspect = 1.122454321999117;
constexpr double kM22 = 1.005012531328321;
constexpr double kM32 = -20.050125313283207;
// The side planes' normalised components: (f/a, 1) / sqrt(1 + (f/a)^2) and
// (f, 1) / sqrt(1 + f^2), the latter being cos and sin of 33.75 degrees.
constexpr double kXSide = 0.7466614157755848;
constexpr double kXDepth = 0.6652042770397673;
constexpr double kYSide = 0.8314696123025452;
constexpr double kYDepth = 0.5555702330196022;

std::uint32_t bitsOf(float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Float arithmetic of the code against exact values: the far plane comes
// from 1 - 1.00501..., which keeps only about five digits.
void expectClose(float actual, double expected) {
    EXPECT_NEAR(actual, expected, 5e-5 * std::max(1.0, std::abs(expected)));
}

void expectMatrix(const Transform& actual, const std::array<double, 16>& expected) {
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE("element " + std::to_string(i));
        expectClose(actual.mMatrix[i / 4][i % 4], expected[static_cast<std::size_t>(i)]);
    }
}

TEST(CameraTest, DefaultCameraHasTheDefaultPerspective) {
    Camera& camera = Camera::getDefault();
    EXPECT_EQ(&Camera::getDefault(), &camera);
    EXPECT_EQ(camera.getName(), "<default.camera>");
    EXPECT_EQ(camera.getFrameKind(), 4);
    EXPECT_EQ(bitsOf(camera.getAspect()), 0x3FAAAAABu);
    EXPECT_EQ(camera.getFieldOfView(), 67.5f);
    EXPECT_EQ(camera.getNear(), 10.0f);
    EXPECT_EQ(camera.getFar(), 4000.0f);
    EXPECT_FALSE(camera.hasDepthRange());
    EXPECT_EQ(camera.getDepthRangeNear(), 0.0f);
    EXPECT_EQ(camera.getDepthRangeFar(), 1.0f);
    EXPECT_TRUE(camera.isViewProjectionStale());
    EXPECT_EQ(camera.getViewProjection(), Transform::identity());

    // x mirrored: element 0 is negative.
    expectMatrix(camera.getProjection(),
                 {-kFOverAspect, 0, 0, 0, 0, kF, 0, 0, 0, 0, kM22, 1, 0, 0, kM32, 0});
    const float scale[3] = {1, 1, 1};
    EXPECT_TRUE(std::equal(scale, scale + 3, camera.getProjection().mScale));
    // The frustum is all zeros until the first update.
    for (const Camera::Plane& plane : camera.getFrustum().mPlanes) {
        EXPECT_EQ(plane, (Camera::Plane{0, 0, 0, 0}));
    }

    Camera named("eye");
    EXPECT_EQ(named.getName(), "eye");
    EXPECT_EQ(named.getProjection(), camera.getProjection());
}

TEST(CameraTest, UpdateTakesTheFrustumFromTheInverseWorldAndTheProjection) {
    struct Case {
        const char* what;
        Transform local;
        // V = inverse world x projection, row by row.
        std::array<double, 16> viewProjection;
        // Near, the two x sides, the two y sides, far.
        std::array<std::array<double, 4>, 6> planes;
    };
    // Turned by 90 degrees about y: the camera's z axis is the world's x,
    // its x axis the world's -z.
    Transform turned;
    turned.mMatrix[0][0] = 0;
    turned.mMatrix[0][2] = -1;
    turned.mMatrix[2][0] = 1;
    turned.mMatrix[2][2] = 0;
    const double moved = 100;
    const Case cases[] = {
        {"at the origin",
         Transform::identity(),
         {-kFOverAspect, 0, 0, 0, 0, kF, 0, 0, 0, 0, kM22, 1, 0, 0, kM32, 0},
         {{{0, 0, 1, -10},
           {kXSide, 0, kXDepth, 0},
           {-kXSide, 0, kXDepth, 0},
           {0, kYSide, kYDepth, 0},
           {0, -kYSide, kYDepth, 0},
           {0, 0, -1, 4000}}}},
        // The inverse world moves the scene by -100 along z: row 3 of V is
        // (0, 0, -100) x the projection's 3x3 part plus its row 3.
        {"moved to z = 100",
         scene::makeTranslation(0, 0, 100),
         {-kFOverAspect, 0, 0, 0, 0, kF, 0, 0, 0, 0, kM22, 1, 0, 0, kM32 - moved * kM22, -moved},
         {{{0, 0, 1, -110},
           {kXSide, 0, kXDepth, -moved * kXDepth},
           {-kXSide, 0, kXDepth, -moved * kXDepth},
           {0, kYSide, kYDepth, -moved * kYDepth},
           {0, -kYSide, kYDepth, -moved * kYDepth},
           {0, 0, -1, 4100}}}},
        // The inverse is the transpose: V's rows are the projection's rows
        // 2, 1 and minus 0, then its row 3.
        {"turned by 90 degrees about y",
         turned,
         {0, 0, kM22, 1, 0, kF, 0, 0, kFOverAspect, 0, 0, 0, 0, 0, kM32, 0},
         {{{1, 0, 0, -10},
           {kXDepth, 0, -kXSide, 0},
           {kXDepth, 0, kXSide, 0},
           {kYDepth, kYSide, 0, 0},
           {kYDepth, -kYSide, 0, 0},
           {-1, 0, 0, 4000}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ::core::SmartPtr<Camera> camera(new Camera());
        camera->setLocalTransform(c.local);
        camera->setViewProjection(Transform::identity());
        ASSERT_FALSE(camera->isViewProjectionStale());
        camera->update(0.0f, false);
        EXPECT_TRUE(camera->isViewProjectionStale());
        expectMatrix(camera->getFrustum().mViewProjection, c.viewProjection);
        for (std::size_t p = 0; p < 6; ++p) {
            SCOPED_TRACE("plane " + std::to_string(p));
            for (std::size_t i = 0; i < 4; ++i) {
                expectClose(camera->getFrustum().mPlanes[p][i], c.planes[p][i]);
            }
        }
        // The renderer's cache is left for the renderer to fill.
        EXPECT_EQ(camera->getViewProjection(), Transform::identity());
    }
}

TEST(CameraTest, PlanesWithoutANormalStayAsTheyAre) {
    // Column 2 = (0, 0, -1, 2), column 3 = (0, 0, 1, 5): the near plane is
    // (0, 0, 0, 7), the far plane (0, 0, 2, 3) normalised to (0, 0, 1, 1.5).
    Transform projection;
    projection.mMatrix[2][2] = -1;
    projection.mMatrix[2][3] = 1;
    projection.mMatrix[3][2] = 2;
    projection.mMatrix[3][3] = 5;
    ::core::SmartPtr<Camera> camera(new Camera());
    camera->setProjection(projection);
    camera->update(0.0f, false);
    EXPECT_EQ(camera->getFrustum().mPlanes[0], (Camera::Plane{0, 0, 0, 7}));
    EXPECT_EQ(camera->getFrustum().mPlanes[5], (Camera::Plane{0, 0, 1, 1.5f}));
}

TEST(CameraTest, PerspectiveRebuildsRefuseDegenerateValues) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        float fieldOfView, aspect, nearPlane, farPlane;
    };
    const Case refused[] = {
        {"near = far", 60, 1, 5, 5},  {"aspect 0", 60, 0, 1, 10},       {"field of view 0", 0, 1, 1, 10},
        {"field of view 180", 180, 1, 1, 10}, {"negative field of view", -30, 1, 1, 10},
        {"field of view NaN", nan, 1, 1, 10},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        ::core::SmartPtr<Camera> camera(new Camera("eye"));
        const Transform before = camera->getProjection();
        EXPECT_THROW(camera->setPerspective(c.fieldOfView, c.aspect, c.nearPlane, c.farPlane),
                     ::core::IllegalArgumentException);
        EXPECT_EQ(camera->getProjection(), before);
        EXPECT_EQ(camera->getFieldOfView(), 67.5f);
        EXPECT_EQ(camera->getNear(), 10.0f);
    }

    // 90 degrees, aspect 1, near 1, far 3: f = 1, element 10 = -4 / -2 = 2,
    // element 14 = 2 * 3 * 1 / -2 = -3.
    ::core::SmartPtr<Camera> camera(new Camera());
    camera->setViewProjection(Transform::identity());
    camera->setPerspective(90, 1, 1, 3);
    expectMatrix(camera->getProjection(), {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2, 1, 0, 0, -3, 0});
    EXPECT_EQ(camera->getFieldOfView(), 90.0f);
    EXPECT_EQ(camera->getAspect(), 1.0f);
    EXPECT_EQ(camera->getFar(), 3.0f);
    EXPECT_TRUE(camera->isViewProjectionStale());
}

// --- stream records --------------------------------------------------------

Fields& addFloat(Fields& fields, float value) {
    return fields.raw32(bitsOf(value));
}

Fields& addTransform(Fields& fields, const std::array<float, 19>& values) {
    for (float value : values) {
        addFloat(fields, value);
    }
    return fields;
}

struct CameraFields {
    std::array<float, 4> perspective = {2.0f, 45.0f, 1.0f, 100.0f};
    // Not the perspective of the four values: the reader must take it as is.
    std::array<float, 19> projection = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 1, 1, 1};
    // The writer's inverse world.
    std::array<float, 19> inverse = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -5, -6, -7, 1, 1, 1, 1};
};

// A "Camera" record: version 2 around the version 3 frame part, or the
// legacy layout in format 1.0.0.0.
Fields cameraRecord(bool swap, core::FormatVersion format, const FrameFields& frame, const CameraFields& c) {
    const bool legacy = !(format > core::kFormatVersion1000);
    Fields body(swap);
    if (bodyHasSUID(format)) {
        body.suid(2);
    }
    body.add(legacy ? frameBody(swap, format, 1, frame, {}, false) : frameBody(swap, format, 3, frame, {}, true));
    for (float value : c.perspective) {
        addFloat(body, value);
    }
    addTransform(body, c.projection);
    addTransform(body, c.inverse);
    return record(swap, format, "Camera", legacy ? 1 : 2, body);
}

TEST(CameraTest, RecordsOfEveryVersionReadAndWriteBackStably) {
    struct Case {
        const char* what;
        core::FormatVersion format;
    };
    const Case cases[] = {
        {"version 2", core::kFormatVersion1002},
        {"version 2 through the header's SUID", core::kFormatVersion1001},
        {"legacy format", core::kFormatVersion1000},
    };
    for (bool swap : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (swap ? ", swapped" : ""));
            FrameFields frame;
            frame.type = "Camera";
            frame.name = "eye";
            frame.local = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1, 1, 1, 1};
            frame.custom = 0;
            frame.visible = std::numeric_limits<float>::max();
            frame.update = std::numeric_limits<float>::max();
            CameraFields fields;
            // Whatever the writer's inverse was, it is dropped.
            fields.inverse = {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
            const Fields input = cameraRecord(swap, c.format, frame, fields);

            ::core::SmartPtr<core::Object> object = readTop(input, c.format);
            auto* camera = dynamic_cast<Camera*>(object.get());
            ASSERT_NE(camera, nullptr);
            EXPECT_EQ(camera->getName(), "eye");
            EXPECT_EQ(camera->getFrameKind(), 4);
            EXPECT_EQ(camera->getAspect(), 2.0f);
            EXPECT_EQ(camera->getFieldOfView(), 45.0f);
            EXPECT_EQ(camera->getNear(), 1.0f);
            EXPECT_EQ(camera->getFar(), 100.0f);
            EXPECT_EQ(camera->getProjection().mMatrix[0][0], 1.0f);
            EXPECT_EQ(camera->getProjection().mMatrix[3][3], 16.0f);
            EXPECT_EQ(camera->getLocalTransform().mMatrix[3][1], 6.0f);

            // After an update the writer's inverse is the frame's own.
            camera->update(0.0f, false);
            FrameFields current = frame;
            // The update refreshed the current bound from the model bound.
            current.current = frame.model;
            current.pickRule = static_cast<std::uint8_t>(camera->getPickData().getPRule());
            CameraFields written = fields;
            written.inverse = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -5, -6, -7, 1, 1, 1, 1};
            const Fields expected = cameraRecord(swap, core::kFormatVersion1002, current, written);
            const std::vector<std::uint8_t> first = test::written(*camera, swap);
            EXPECT_EQ(first, expected.bytes().vec());

            ::core::SmartPtr<core::Object> back = readTop(expected, core::kFormatVersion1002);
            auto* again = dynamic_cast<Camera*>(back.get());
            ASSERT_NE(again, nullptr);
            again->update(0.0f, false);
            EXPECT_EQ(test::written(*again, swap), first);
        }
    }
}

TEST(CameraTest, TruncatedRecordsFailWithTheCameraNamed) {
    FrameFields frame;
    frame.type = "Camera";
    frame.name = "eye";
    const Fields whole = cameraRecord(false, core::kFormatVersion1002, frame, CameraFields());
    // Cut inside the dropped transform, then inside the four values.
    for (const std::size_t cut : {std::size_t{20}, std::size_t{76 + 76 + 8}}) {
        SCOPED_TRACE(cut);
        std::vector<std::uint8_t> bytes = whole.bytes().vec();
        bytes.resize(bytes.size() - cut);
        // The data length shrinks with the record, so the header is sound.
        const auto length = static_cast<std::uint32_t>(bytes.size() - 16);
        for (std::size_t i = 0; i < 4; ++i) {
            bytes[12 + i] = static_cast<std::uint8_t>(length >> (8 * i));
        }
        stream::MemoryStream in(bytes.data(), bytes.size());
        auto reader = core::Serializer::withRegisteredFactories();
        ::core::SmartPtr<Camera> camera(new Camera());
        try {
            core::readObject(*reader, Camera::sType, camera.get(), in);
            FAIL() << "no exception";
        } catch (const ::core::Exception& e) {
            EXPECT_NE(e.getMessage().find("Error deserializing object [eye:Camera@"), std::string::npos)
                << e.getMessage();
        }
    }
}

} // namespace
} // namespace norvo::test
