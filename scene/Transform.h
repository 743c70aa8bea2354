#pragma once
// A 4x4 float matrix in row-vector convention (a point is a row vector
// multiplied on the left; the translation is in elements 12, 13, 14) with a
// separate three-float scale.

#include <array>

namespace norvo::scene {

struct Transform {
    std::array<float, 16> mMatrix{1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f,
                                  0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    std::array<float, 3> mScale{1.0f, 1.0f, 1.0f};

    static Transform identity() { return {}; }
    static Transform translation(float x, float y, float z);
    // A diagonal 3x3 part with the scale recorded next to it.
    static Transform scaling(float x, float y, float z);

    bool operator==(const Transform& other) const = default;
};

// result = local x parent (full 4x4 product); scales multiply per component.
Transform composeFull(const Transform& local, const Transform& parent);
// The affine product: the 3x3 parts multiply, the translation is the local
// translation times the parent's 3x3 plus the parent's translation, and the
// fourth column is 0, 0, 0, 1 whatever the parent's holds.
Transform composeAffine(const Transform& local, const Transform& parent);
// Inverts in place. Returns false, leaving the transform as it was, when the
// 3x3 part is singular.
bool invertInPlace(Transform& transform);
// A point (row vector, w = 1) through the matrix.
std::array<float, 3> transformPoint(const Transform& transform, const std::array<float, 3>& point);

} // namespace norvo::scene
