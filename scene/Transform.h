#pragma once
// Operations on the engine's transform record (renderer/Transform.h: a 4x4
// float matrix in row-vector convention, the translation in row 3, and a
// separate three-float scale) that the frames' update pass needs.

#include "renderer/Transform.h"

#include <array>
#include <initializer_list>

namespace norvo::scene {

using Transform = renderer::Transform;

Transform makeTranslation(float x, float y, float z);
// A diagonal 3x3 part with the scale recorded next to it.
Transform makeScaling(float x, float y, float z);

using Vector3 = std::array<float, 3>;

// A turn by the angle (radians) about the axis through the origin, counter-
// clockwise when the axis points at the viewer: about +z, x goes to y. The
// axis need not be of unit length. Throws IllegalArgumentException for a
// zero or non-finite axis.
Transform makeRotation(const Vector3& axis, float radians);
// The same turn from the angle's cosine and sine, so that exact values
// (0.6 and 0.8, 0 and 1) give an exact matrix.
Transform makeRotation(const Vector3& axis, float cosine, float sine);
// A frame at eye whose local +z points at target and whose local +y leans
// towards up: cameras look along their +z (their projection mirrors x, so
// the camera's x axis is the picture's left) and lights shine along it.
// Throws IllegalArgumentException when eye and target coincide or up is
// parallel to the line of sight.
Transform makeLookAt(const Vector3& eye, const Vector3& target, const Vector3& up = {0.0f, 1.0f, 0.0f});
// The transforms applied in the order given (a point goes through the first
// one first): compose({scaling, rotation, translation}). Full products; an
// empty list is the identity.
Transform compose(std::initializer_list<Transform> transforms);

// result = local x parent (full 4x4 product); scales multiply per component.
Transform composeFull(const Transform& local, const Transform& parent);
// The affine product: the 3x3 parts multiply, the translation is the local
// translation times the parent's 3x3 plus the parent's translation, and the
// fourth column is 0, 0, 0, 1 whatever the parent's holds.
Transform composeAffine(const Transform& local, const Transform& parent);
// The same product written straight into result, which must be neither of
// the two (the update pass writes a frame's world where it lies).
void composeAffineInto(Transform& result, const Transform& local, const Transform& parent);
// Inverts in place. Returns false, leaving the transform as it was, when the
// 3x3 part is singular.
bool invertInPlace(Transform& transform);
// A point (row vector, w = 1) through the matrix.
std::array<float, 3> transformPoint(const Transform& transform, const std::array<float, 3>& point);

} // namespace norvo::scene
