#pragma once
// The engine's transform record: a 4x4 float matrix in row-vector convention
// (row 3 holds the translation) followed by a separate three-float scale.
// Streams carry it as 16 floats then 3 floats (76 bytes, never byte-swapped).

#include <cstddef>

namespace norvo::stream {
class Stream;
}

namespace norvo::renderer {

struct Transform {
    static constexpr std::size_t kEncodedSize = 76;

    float mMatrix[4][4] = {{1.0f, 0.0f, 0.0f, 0.0f},
                           {0.0f, 1.0f, 0.0f, 0.0f},
                           {0.0f, 0.0f, 1.0f, 0.0f},
                           {0.0f, 0.0f, 0.0f, 1.0f}};
    float mScale[3] = {1.0f, 1.0f, 1.0f};

    static Transform identity() { return Transform{}; }
    void setIdentity() { *this = Transform{}; }

    friend bool operator==(const Transform&, const Transform&) = default;

    // Both return whether all 76 bytes were moved.
    bool write(stream::Stream& stream) const;
    bool read(stream::Stream& stream);
};

} // namespace norvo::renderer
