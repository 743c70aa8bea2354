#include "scene/Transform.h"

#include "core/Exception.h"

#include <cmath>

namespace norvo::scene {

namespace {
// Below this ratio of the determinant to the sum of its products' magnitudes
// the 3x3 part counts as singular.
constexpr float kSingularRatio = 1e-6f;
} // namespace

// Sets only the translation; the 3x3 part and the scale stay as the default constructor leaves
// them.
Transform makeTranslation(float x, float y, float z) {
    Transform transform;
    transform.mMatrix[3][0] = x;
    transform.mMatrix[3][1] = y;
    transform.mMatrix[3][2] = z;
    return transform;
}

Transform makeScaling(float x, float y, float z) {
    Transform transform;
    transform.mMatrix[0][0] = x;
    transform.mMatrix[1][1] = y;
    transform.mMatrix[2][2] = z;
    transform.mScale[0] = x;
    transform.mScale[1] = y;
    transform.mScale[2] = z;
    return transform;
}

namespace {

Vector3 cross(const Vector3& a, const Vector3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// The unit vector along v, or false when v has no direction.
bool normalize(const Vector3& v, Vector3& unit) {
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (!(length > 0.0f) || !std::isfinite(length)) {
        return false;
    }
    unit = {v[0] / length, v[1] / length, v[2] / length};
    return true;
}

} // namespace

Transform makeRotation(const Vector3& axis, float radians) {
    return makeRotation(axis, std::cos(radians), std::sin(radians));
}

Transform makeRotation(const Vector3& axis, float cosine, float sine) {
    Vector3 u{};
    if (!normalize(axis, u)) {
        throw ::core::IllegalArgumentException("Cannot turn about the axis (%g, %g, %g)", static_cast<double>(axis[0]),
                                               static_cast<double>(axis[1]), static_cast<double>(axis[2]));
    }
    // Rodrigues' rotation, transposed for row vectors: row i is where the
    // unit vector along axis i goes.
    const float t = 1.0f - cosine;
    Transform transform;
    auto& m = transform.mMatrix;
    m[0][0] = cosine + t * u[0] * u[0];
    m[0][1] = t * u[0] * u[1] + sine * u[2];
    m[0][2] = t * u[0] * u[2] - sine * u[1];
    m[1][0] = t * u[1] * u[0] - sine * u[2];
    m[1][1] = cosine + t * u[1] * u[1];
    m[1][2] = t * u[1] * u[2] + sine * u[0];
    m[2][0] = t * u[2] * u[0] + sine * u[1];
    m[2][1] = t * u[2] * u[1] - sine * u[0];
    m[2][2] = cosine + t * u[2] * u[2];
    return transform;
}

Transform makeLookAt(const Vector3& eye, const Vector3& target, const Vector3& up) {
    Vector3 z{};
    Vector3 x{};
    if (!normalize({target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]}, z) || !normalize(cross(up, z), x)) {
        throw ::core::IllegalArgumentException(
            "Cannot look from (%g, %g, %g) at (%g, %g, %g) with up (%g, %g, %g)", static_cast<double>(eye[0]),
            static_cast<double>(eye[1]), static_cast<double>(eye[2]), static_cast<double>(target[0]),
            static_cast<double>(target[1]), static_cast<double>(target[2]), static_cast<double>(up[0]),
            static_cast<double>(up[1]), static_cast<double>(up[2]));
    }
    const Vector3 y = cross(z, x);
    Transform transform;
    for (std::size_t c = 0; c < 3; ++c) {
        transform.mMatrix[0][c] = x[c];
        transform.mMatrix[1][c] = y[c];
        transform.mMatrix[2][c] = z[c];
        transform.mMatrix[3][c] = eye[c];
    }
    return transform;
}

Transform compose(std::initializer_list<Transform> transforms) {
    Transform result;
    for (const Transform& next : transforms) {
        result = composeFull(result, next);
    }
    return result;
}

Transform composeFull(const Transform& local, const Transform& parent) {
    Transform result;
    const auto& a = local.mMatrix;
    const auto& b = parent.mMatrix;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            result.mMatrix[row][column] = a[row][0] * b[0][column] + a[row][1] * b[1][column] +
                                          a[row][2] * b[2][column] + a[row][3] * b[3][column];
        }
    }
    for (int i = 0; i < 3; ++i) {
        result.mScale[i] = local.mScale[i] * parent.mScale[i];
    }
    return result;
}

namespace {
// The affine product, shared by the two forms so that they agree bit for bit.
inline void affineProduct(Transform& result, const Transform& local, const Transform& parent) {
    const auto& a = local.mMatrix;
    const auto& b = parent.mMatrix;
    // Rows 0..2 are the 3x3 part, row 3 the translation; neither fourth
    // column is read.
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 3; ++column) {
            result.mMatrix[row][column] = a[row][0] * b[0][column] + a[row][1] * b[1][column] + a[row][2] * b[2][column];
        }
        result.mMatrix[row][3] = 0.0f;
    }
    for (int column = 0; column < 3; ++column) {
        result.mMatrix[3][column] += b[3][column];
    }
    result.mMatrix[3][3] = 1.0f;
    for (int i = 0; i < 3; ++i) {
        result.mScale[i] = local.mScale[i] * parent.mScale[i];
    }
}
} // namespace

Transform composeAffine(const Transform& local, const Transform& parent) {
    Transform result;
    affineProduct(result, local, parent);
    return result;
}

void composeAffineInto(Transform& __restrict result, const Transform& __restrict local,
                       const Transform& __restrict parent) {
    affineProduct(result, local, parent);
}

// Each failing return comes before the first write to the transform, which is what keeps it
// unchanged on failure. Keep new checks above the scale update.
bool invertInPlace(Transform& transform) {
    auto& m = transform.mMatrix;
    float inverse[3][3];
    // A scale of exactly 1 on all three axes is taken to mean a pure rotation, which needs no
    // division and cannot fail.
    if (transform.mScale[0] == 1.0f && transform.mScale[1] == 1.0f && transform.mScale[2] == 1.0f) {
        // Orthonormal: the inverse is the transpose.
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 3; ++column) {
                inverse[row][column] = m[column][row];
            }
        }
    } else {
        // A zero scale has no reciprocal, whatever the matrix holds.
        for (float scale : transform.mScale) {
            if (scale == 0.0f) {
                return false;
            }
        }
        const float a = m[0][0], b = m[0][1], c = m[0][2];
        const float d = m[1][0], e = m[1][1], f = m[1][2];
        const float g = m[2][0], h = m[2][1], i = m[2][2];
        // The six products of the determinant, kept apart by sign so that
        // their cancellation can be measured.
        const float products[6] = {a * e * i, b * f * g, c * d * h, -a * f * h, -b * d * i, -c * e * g};
        float positive = 0.0f;
        float negative = 0.0f;
        for (float product : products) {
            (product >= 0.0f ? positive : negative) += product;
        }
        const float determinant = positive + negative;
        // The negative sum is zero or less, so subtracting it adds up the magnitudes. Judging the
        // ratio, not the determinant, keeps small scales invertible: a uniform 0.001 gives a
        // determinant near 1e-9 but a ratio of 1. Products summing to 1000 and -999.999 leave
        // 0.001 over about 2000, or 5e-7, and are refused.
        const float magnitude = positive - negative;
        // Written so that a NaN counts as singular too.
        if (determinant == 0.0f || !(std::fabs(determinant) / magnitude >= kSingularRatio)) {
            return false;
        }
        const float reciprocal = 1.0f / determinant;
        // The inverse is the transposed cofactor matrix divided by the determinant.
        inverse[0][0] = (e * i - f * h) * reciprocal;
        inverse[0][1] = (c * h - b * i) * reciprocal;
        inverse[0][2] = (b * f - c * e) * reciprocal;
        inverse[1][0] = (f * g - d * i) * reciprocal;
        inverse[1][1] = (a * i - c * g) * reciprocal;
        inverse[1][2] = (c * d - a * f) * reciprocal;
        inverse[2][0] = (d * h - e * g) * reciprocal;
        inverse[2][1] = (b * g - a * h) * reciprocal;
        inverse[2][2] = (a * e - b * d) * reciprocal;
        for (float& scale : transform.mScale) {
            scale = 1.0f / scale;
        }
    }
    // Copied because the last loop overwrites row 3 one column at a time while each column needs
    // all three old values.
    const float t[3] = {m[3][0], m[3][1], m[3][2]};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            m[row][column] = inverse[row][column];
        }
        m[row][3] = 0.0f;
    }
    for (int column = 0; column < 3; ++column) {
        // Undoes the move after the 3x3 part is undone: a scale of 2 with a translation of 6 in x
        // inverts to 0.5 and -3.
        m[3][column] = -(t[0] * inverse[0][column] + t[1] * inverse[1][column] + t[2] * inverse[2][column]);
    }
    m[3][3] = 1.0f;
    return true;
}

std::array<float, 3> transformPoint(const Transform& transform, const std::array<float, 3>& point) {
    const auto& m = transform.mMatrix;
    // Each component in a value of its own: filled one by one in memory, the
    // array came back through a store the caller's load had to wait for.
    const auto component = [&](int column) {
        return m[0][column] * point[0] + m[1][column] * point[1] + m[2][column] * point[2] + m[3][column];
    };
    return {component(0), component(1), component(2)};
}

} // namespace norvo::scene
