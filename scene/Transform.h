#pragma once
// Operations on the engine's transform record (renderer/Transform.h: a 4x4
// float matrix in row-vector convention, the translation in row 3, and a
// separate three-float scale) that the frames' update pass needs.

#include "renderer/Transform.h"

#include <array>

namespace norvo::scene {

using Transform = renderer::Transform;

Transform makeTranslation(float x, float y, float z);
// A diagonal 3x3 part with the scale recorded next to it.
Transform makeScaling(float x, float y, float z);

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
