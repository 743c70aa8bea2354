/*
 * Builds engine transforms from a library matrix, from three axes, or from a direction and an up
 * hint. toTransform transposes a whole matrix and records its scale; orientedAlong works out an
 * orthonormal frame and hands it to fromAxes.
 */
#include "importer/Transforms.h"

#include <assimp/matrix4x4.h>
#include <assimp/vector3.h>

#include <cmath>

namespace norvo::importer {

namespace {

Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

float length(const Vec3& v) {
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

Vec3 scaled(const Vec3& v, float s) {
    return {v[0] * s, v[1] * s, v[2] * s};
}

} // namespace

scene::Transform toTransform(const aiMatrix4x4& m) {
    scene::Transform t;
    const float rows[4][4] = {{m.a1, m.a2, m.a3, m.a4}, {m.b1, m.b2, m.b3, m.b4}, {m.c1, m.c2, m.c3, m.c4},
                              {m.d1, m.d2, m.d3, m.d4}};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            t.mMatrix[c][r] = rows[r][c];
        }
    }
    // The scale recorded next to the matrix: the lengths of its axes.
    for (int axis = 0; axis < 3; ++axis) {
        // Lengths are never negative, so a mirrored axis records a positive scale; the mirroring
        // stays in the matrix.
        t.mScale[axis] = length({t.mMatrix[axis][0], t.mMatrix[axis][1], t.mMatrix[axis][2]});
    }
    return t;
}

scene::Transform fromAxes(const Vec3& x, const Vec3& y, const Vec3& z, const Vec3& position) {
    scene::Transform t;
    for (std::size_t c = 0; c < 3; ++c) {
        t.mMatrix[0][c] = x[c];
        t.mMatrix[1][c] = y[c];
        t.mMatrix[2][c] = z[c];
        t.mMatrix[3][c] = position[c];
    }
    return t;
}

scene::Transform orientedAlong(const Vec3& position, const Vec3& forward, const Vec3& up) {
    const float forwardLength = length(forward);
    // A forward of zero, infinite or NaN length has no usable direction and falls back to +z.
    const Vec3 z = forwardLength > 0.0f && std::isfinite(forwardLength) ? scaled(forward, 1.0f / forwardLength)
                                                                       : Vec3{0.0f, 0.0f, 1.0f};
    Vec3 x = cross(up, z);
    // The negated test sends NaN to the fallback too. With forward and up both (0, 1, 0), the
    // helper axis is (1, 0, 0) and x becomes (0, 0, 1).
    if (!(length(x) > 1e-6f)) {
        x = cross(std::fabs(z[1]) < 0.9f ? Vec3{0.0f, 1.0f, 0.0f} : Vec3{1.0f, 0.0f, 0.0f}, z);
    }
    x = scaled(x, 1.0f / length(x));
    // z and x are unit length and perpendicular here, so their cross product needs no scaling.
    return fromAxes(x, cross(z, x), z, position);
}

Vec3 toVec3(const aiVector3D& v) {
    return {v.x, v.y, v.z};
}

} // namespace norvo::importer
