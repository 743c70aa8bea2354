/*
 * Grows a box, aligned with the world's axes, over the vertex positions of a scene's meshes and
 * returns the sphere through its corners. Positions come from each mesh's host data and go through
 * that mesh's world transform as it stands, so the result is only as current as the last update.
 * Meshes without readable three-float positions are passed over. Because the sphere goes round the
 * box, it can be larger than the tightest one.
 */
#include "viewer/SceneBound.h"

#include "geometry/MeshData.h"
#include "model/Mesh.h"
#include "scene/Transform.h"
#include "viewer/SceneFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace norvo::viewer {

scene::Sphere sceneBound(const SceneFile& scene) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    std::array<float, 3> low{kInf, kInf, kInf};
    std::array<float, 3> high{-kInf, -kInf, -kInf};
    bool any = false;
    for (const auto& mesh : scene.getMeshes()) {
        const geometry::MeshData* data = mesh->getMeshData();
        if (data == nullptr) {
            continue;
        }
        const geometry::VertexAttribute& positions = data->getAttribute(geometry::AttributeMapping::POSITION);
        const std::uint8_t* bytes = positions.getHostData();
        if (bytes == nullptr || positions.getFormat() != geometry::VertexAttribute::FORMAT_FLOAT32 ||
            positions.getComponents() < 3 || positions.getLength() <= 0) {
            continue;
        }
        const auto stride = static_cast<std::size_t>(positions.getStride());
        const auto length = static_cast<std::size_t>(positions.getLength());
        // The last vertex needs its three floats but no full stride: ten vertices 32 bytes apart
        // need 9 * 32 + 12 = 300 bytes. length is at least 1 here, so length - 1 cannot wrap.
        if (stride < 3 * sizeof(float) || positions.getHostDataSize() < (length - 1) * stride + 3 * sizeof(float)) {
            continue;
        }
        const scene::Transform& world = mesh->getWorldTransform();
        for (std::size_t i = 0; i < length; ++i) {
            std::array<float, 3> point{};
            // Copied rather than read through a float pointer, since a stride need not keep the
            // floats aligned.
            std::memcpy(point.data(), bytes + i * stride, sizeof point);
            if (!std::isfinite(point[0]) || !std::isfinite(point[1]) || !std::isfinite(point[2])) {
                continue;
            }
            const std::array<float, 3> moved = scene::transformPoint(world, point);
            for (std::size_t c = 0; c < 3; ++c) {
                low[c] = std::min(low[c], moved[c]);
                high[c] = std::max(high[c], moved[c]);
            }
            any = true;
        }
    }
    scene::Sphere bound;
    if (!any) {
        bound.mRadius = 1.0f;
        return bound;
    }
    // Sums to the square of half the box's diagonal: sides of 2, 4 and 4 give 1 + 4 + 4 = 9, a
    // radius of 3.
    float squared = 0.0f;
    for (std::size_t c = 0; c < 3; ++c) {
        bound.mCentre[c] = 0.5f * (low[c] + high[c]);
        const float half = 0.5f * (high[c] - low[c]);
        squared += half * half;
    }
    bound.mRadius = std::sqrt(squared);
    if (!(bound.mRadius > 0.0f) || !std::isfinite(bound.mRadius)) {
        // A single point, or extents too large for a float.
        bound.mRadius = std::isfinite(bound.mRadius) ? 1.0f : std::numeric_limits<float>::max();
    }
    return bound;
}

} // namespace norvo::viewer
