#pragma once
// The library's matrices in the engine's convention: the library multiplies
// column vectors (translation in the fourth column), the engine row vectors
// (translation in row 3), so each matrix is transposed.

#include "scene/Transform.h"

#include <assimp/matrix4x4.h>
#include <assimp/vector3.h>

#include <array>

namespace norvo::importer {

using Vec3 = std::array<float, 3>;

scene::Transform toTransform(const aiMatrix4x4& matrix);

// The frame's axes as rows, the position in row 3.
scene::Transform fromAxes(const Vec3& x, const Vec3& y, const Vec3& z, const Vec3& position);

// A frame at position whose +z is along forward and whose +y is as near to
// up as it can be (any up when the two are parallel). Cameras look and
// lights shine along their +z.
scene::Transform orientedAlong(const Vec3& position, const Vec3& forward, const Vec3& up);

Vec3 toVec3(const aiVector3D& v);

} // namespace norvo::importer
