// The helpers that build transforms: rotations, look-at and composition, in
// the row-vector convention (a point is a row on the left of the matrix).

#include "core/Exception.h"
#include "scene/Transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using norvo::scene::compose;
using norvo::scene::makeLookAt;
using norvo::scene::makeRotation;
using norvo::scene::makeScaling;
using norvo::scene::makeTranslation;
using norvo::scene::Transform;
using norvo::scene::transformPoint;
using norvo::scene::Vector3;

Transform fromRows(const Vector3& x, const Vector3& y, const Vector3& z, const Vector3& position) {
    Transform transform;
    for (std::size_t c = 0; c < 3; ++c) {
        transform.mMatrix[0][c] = x[c];
        transform.mMatrix[1][c] = y[c];
        transform.mMatrix[2][c] = z[c];
        transform.mMatrix[3][c] = position[c];
    }
    return transform;
}

TEST(TransformHelpersTest, QuarterTurnsAboutEachAxisFromExactCosineAndSine) {
    struct Case {
        Vector3 axis;
        Transform expected;
    };
    // About x, y goes to z; about y, z goes to x; about z, x goes to y. The
    // axis length does not matter.
    const std::vector<Case> cases = {
        {{1, 0, 0}, fromRows({1, 0, 0}, {0, 0, 1}, {0, -1, 0}, {0, 0, 0})},
        {{0, 3, 0}, fromRows({0, 0, -1}, {0, 1, 0}, {1, 0, 0}, {0, 0, 0})},
        {{0, 0, 0.5f}, fromRows({0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, 0})},
        {{0, 0, -1}, fromRows({0, -1, 0}, {1, 0, 0}, {0, 0, 1}, {0, 0, 0})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.axis[0] << " " << c.axis[1] << " " << c.axis[2]);
        EXPECT_EQ(makeRotation(c.axis, 0.0f, 1.0f), c.expected);
    }
    // 0.6 and 0.8 about z: x goes to (0.6, 0.8, 0), exactly.
    EXPECT_EQ(makeRotation({0, 0, 1}, 0.6f, 0.8f), fromRows({0.6f, 0.8f, 0}, {-0.8f, 0.6f, 0}, {0, 0, 1}, {0, 0, 0}));
}

TEST(TransformHelpersTest, RotationByRadiansTakesTheAnglesCosineAndSine) {
    const float angle = 0.75f;
    EXPECT_EQ(makeRotation({0, 1, 0}, angle), makeRotation({0, 1, 0}, std::cos(angle), std::sin(angle)));
    // A third of a turn about the diagonal moves x to y, y to z, z to x.
    const Transform turn = makeRotation({1, 1, 1}, 2.0f * 3.14159265358979f / 3.0f);
    const std::vector<std::pair<Vector3, Vector3>> moves = {{{1, 0, 0}, {0, 1, 0}}, {{0, 1, 0}, {0, 0, 1}},
                                                            {{0, 0, 1}, {1, 0, 0}}};
    for (const auto& [from, to] : moves) {
        const Vector3 moved = transformPoint(turn, from);
        for (std::size_t c = 0; c < 3; ++c) {
            EXPECT_NEAR(moved[c], to[c], 1e-6f) << from[0] << from[1] << from[2] << " component " << c;
        }
    }
    EXPECT_EQ(turn.mScale[0], 1.0f);
}

TEST(TransformHelpersTest, RotationAboutNoAxisIsRefused) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    for (const Vector3& axis : {Vector3{0, 0, 0}, Vector3{nan, 0, 0}, Vector3{infinity, 0, 0}}) {
        EXPECT_THROW(makeRotation(axis, 1.0f), ::core::IllegalArgumentException);
    }
}

TEST(TransformHelpersTest, LookAtPointsTheLocalZAxisAtTheTargetWithXToThePicturesLeft) {
    struct Case {
        Vector3 eye;
        Vector3 target;
        Transform expected;
    };
    const std::vector<Case> cases = {
        // From +z at the origin: z is -z, and x (the picture's left) is -x.
        {{0, 0, 8}, {0, 0, 0}, fromRows({-1, 0, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 8})},
        // From -z: the frame as it stands, moved.
        {{0, 0, -5}, {0, 0, 0}, fromRows({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, -5})},
        // From +x, the target off the origin.
        {{3, 1, 2}, {1, 1, 2}, fromRows({0, 0, 1}, {0, 1, 0}, {-1, 0, 0}, {3, 1, 2})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.eye[0] << " " << c.eye[1] << " " << c.eye[2]);
        const Transform transform = makeLookAt(c.eye, c.target);
        EXPECT_EQ(transform, c.expected);
        // Seen from the frame, the target lies straight ahead on +z.
        Transform inverse = transform;
        ASSERT_TRUE(norvo::scene::invertInPlace(inverse));
        const Vector3 ahead = transformPoint(inverse, c.target);
        EXPECT_EQ(ahead[0], 0.0f);
        EXPECT_EQ(ahead[1], 0.0f);
        EXPECT_GT(ahead[2], 0.0f);
    }
    // Another up: looking down -y with +z as up.
    EXPECT_EQ(makeLookAt({0, 4, 0}, {0, 0, 0}, {0, 0, 1}), fromRows({1, 0, 0}, {0, 0, 1}, {0, -1, 0}, {0, 4, 0}));
}

TEST(TransformHelpersTest, LookAtWithoutADirectionIsRefused) {
    EXPECT_THROW(makeLookAt({1, 2, 3}, {1, 2, 3}), ::core::IllegalArgumentException);
    // Up along the line of sight leaves x undefined.
    EXPECT_THROW(makeLookAt({0, 5, 0}, {0, 0, 0}), ::core::IllegalArgumentException);
}

TEST(TransformHelpersTest, ComposeAppliesTheTransformsInTheOrderGiven) {
    const Transform scale = makeScaling(2, 2, 2);
    const Transform turn = makeRotation({0, 0, 1}, 0.0f, 1.0f);
    const Transform move = makeTranslation(1, 2, 3);
    // (1, 0, 0) scaled to (2, 0, 0), turned to (0, 2, 0), moved to (1, 4, 3).
    const Transform all = compose({scale, turn, move});
    EXPECT_EQ(transformPoint(all, {1, 0, 0}), (Vector3{1, 4, 3}));
    Transform expected = fromRows({0, 2, 0}, {-2, 0, 0}, {0, 0, 2}, {1, 2, 3});
    expected.mScale[0] = expected.mScale[1] = expected.mScale[2] = 2.0f;
    EXPECT_EQ(all, expected);
    // The other order moves first: (2, 2, 3) turned to (-2, 2, 3), scaled.
    EXPECT_EQ(transformPoint(compose({move, turn, scale}), {1, 0, 0}), (Vector3{-4, 4, 6}));
    EXPECT_EQ(compose({}), Transform{});
}

} // namespace
