// The triangles norvo-view reports for each kind of primitive.

#include "renderer/gl/GLHeaders.h"
#include "viewer/SceneSnapshot.h"

#include <gtest/gtest.h>

namespace {

// Indices that complete no primitive add nothing: 11 GL_QUADS indices hold two whole quads, so 4
// triangles, and 5 GL_QUAD_STRIP indices give the same 2 as 4 do. Lines, points, and zero or
// negative counts expect 0.
TEST(ViewerTrianglesTest, EachPrimitiveCountsItsTriangles) {
    const struct {
        std::uint32_t primitive;
        std::int64_t count;
        std::uint64_t triangles;
    } cases[] = {
        {GL_TRIANGLES, 6, 2},       {GL_TRIANGLES, 7, 2},        {GL_TRIANGLE_STRIP, 5, 3},
        {GL_TRIANGLE_STRIP, 2, 0},  {GL_TRIANGLE_FAN, 6, 4},     {GL_QUADS, 8, 4},
        {GL_QUADS, 11, 4},          {GL_QUAD_STRIP, 4, 2},       {GL_QUAD_STRIP, 5, 2},
        {GL_QUAD_STRIP, 8, 6},      {GL_QUAD_STRIP, 3, 0},       {GL_LINES, 6, 0},
        {GL_POINTS, 6, 0},          {GL_TRIANGLES, 0, 0},        {GL_TRIANGLES, -3, 0},
    };
    for (const auto& c : cases) {
        // EXPECT_EQ lets the remaining rows run after a mismatch.
        EXPECT_EQ(norvo::viewer::trianglesOf(c.primitive, c.count), c.triangles)
            << "primitive 0x" << std::hex << c.primitive << std::dec << ", " << c.count << " indices";
    }
}

} // namespace
