#pragma once
// A bounding sphere: centre and radius.

#include <array>

namespace norvo::scene {

struct Sphere {
    std::array<float, 3> mCentre{0.0f, 0.0f, 0.0f};
    float mRadius = 0.0f;

    bool operator==(const Sphere& other) const = default;
};

} // namespace norvo::scene
