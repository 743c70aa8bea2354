// The state set's translation tables, walked whole in both directions and
// one step beyond each end.

#include "renderer/gl/GLStateTables.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

namespace tables = norvo::renderer::gl::tables;

// One row describes one translation table, so a single walk can drive six pairs of functions
// through the two function pointers. The expected values are written out here by hand, and a
// change of order in a table therefore fails at the index that moved.
struct Table {
    const char* name;
    std::vector<GLenum> values;  // by index, as the state set defines them
    GLenum outside;              // what an index outside the table gives
    GLenum (*forward)(std::int32_t);
    std::int32_t (*reverse)(GLint);
    std::int32_t unknown;        // what an unknown OpenGL value reads as
    std::int32_t firstValid;     // 1 for the tables whose index 0 is "none"
};

TEST(GLStateTablesTest, EveryIndexTranslatesBothWays) {
    const Table all[] = {
        {"compare",
         {GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS, GL_ALWAYS, GL_ALWAYS,
          GL_ALWAYS, GL_ALWAYS},
         GL_ALWAYS, &tables::compareFunction, &tables::compareIndex, 7, 0},
        {"blend",
         {GL_ZERO, GL_ONE, GL_SRC_COLOR, GL_DST_COLOR, GL_ONE_MINUS_SRC_COLOR, GL_ONE_MINUS_DST_COLOR, GL_SRC_ALPHA,
          GL_DST_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_SRC_ALPHA_SATURATE, GL_CONSTANT_COLOR,
          GL_ONE_MINUS_CONSTANT_COLOR, GL_CONSTANT_ALPHA, GL_ONE_MINUS_CONSTANT_ALPHA},
         GL_ONE, &tables::blendFactor, &tables::blendIndex, 1, 0},
        {"face", {GL_FRONT, GL_BACK, GL_FRONT_AND_BACK}, GL_BACK, &tables::face, &tables::faceIndex, 1, 0},
        {"polygon mode", {GL_POINT, GL_LINE, GL_FILL}, GL_FILL, &tables::polygonMode, &tables::polygonModeIndex, 2,
         0},
        {"texgen",
         {0, GL_OBJECT_LINEAR, GL_EYE_LINEAR, GL_SPHERE_MAP, GL_NORMAL_MAP, GL_REFLECTION_MAP},
         0, &tables::texgenMode, &tables::texgenIndex, 0, 1},
        {"combine",
         {0, GL_REPLACE, GL_MODULATE, GL_ADD, GL_ADD_SIGNED, GL_INTERPOLATE, GL_SUBTRACT},
         0, &tables::combineMode, &tables::combineIndex, 0, 1},
    };
    for (const Table& table : all) {
        SCOPED_TRACE(table.name);
        const auto size = static_cast<std::int32_t>(table.values.size());
        for (std::int32_t index = 0; index < size; ++index) {
            EXPECT_EQ(table.forward(index), table.values[static_cast<std::size_t>(index)]) << index;
            if (index >= table.firstValid) {
                // Duplicates (compare 8 to 11) read back as their first index.
                std::int32_t first = index;
                // Walks back over equal neighbours to the index the reverse lookup must give. For
                // compare index 10 the entries 9, 8 and 7 are GL_ALWAYS too and entry 6 is
                // GL_GEQUAL, so first stops at 7.
                while (first > 0 && table.values[static_cast<std::size_t>(first - 1)] ==
                                        table.values[static_cast<std::size_t>(index)]) {
                    --first;
                }
                EXPECT_EQ(table.reverse(static_cast<GLint>(table.values[static_cast<std::size_t>(index)])), first)
                    << index;
            }
        }
        // The size itself is the first index past the end. The two extremes would expose a range
        // check that overflows or narrows the index.
        for (std::int32_t outside : {-1, size, INT32_MIN, INT32_MAX}) {
            EXPECT_EQ(table.forward(outside), table.outside) << outside;
        }
        // GL_COMBINE is a genuine OpenGL value that no row holds, so a reverse lookup has to match
        // entries and not merely accept plausible enums.
        for (GLint unknown : {GLint(0x1234), GLint(-1), GLint(GL_COMBINE)}) {
            EXPECT_EQ(table.reverse(unknown), table.unknown) << unknown;
        }
    }
}

// GL_ZERO is numerically 0, the same number that fills the "none" entries. For blending it is a
// real match, since an unknown factor would read as 1.
TEST(GLStateTablesTest, ZeroReadsAsTheFirstBlendFactorAndAsNoModeElsewhere) {
    EXPECT_EQ(tables::blendIndex(GL_ZERO), 0);
    EXPECT_EQ(tables::texgenIndex(0), 0);
    EXPECT_EQ(tables::combineIndex(0), 0);
    // The environment mode the state set sets up reads back as no combine mode.
    EXPECT_EQ(tables::combineIndex(GL_COMBINE), 0);
}

TEST(GLStateTablesTest, StageScalesTranslateBothWays) {
    // Entry 0 only pads the array so that positions equal stage indices; the loop starts at 1.
    const float scales[] = {0.0f, 1.0f, 2.0f, 4.0f};
    for (std::int32_t index = 1; index < 4; ++index) {
        EXPECT_EQ(tables::stageScale(index), scales[index]);
        EXPECT_EQ(tables::scaleIndex(scales[index]), index);
    }
    for (std::int32_t outside : {-1, 0, 4, INT32_MAX}) {
        EXPECT_EQ(tables::stageScale(outside), 0.0f) << outside;
    }
    // Only an exact 1, 2 or 4 is recognised: 3 is not rounded to a neighbour.
    for (float unknown : {0.0f, 3.0f, 0.5f, -1.0f}) {
        EXPECT_EQ(tables::scaleIndex(unknown), 0) << unknown;
    }
}

} // namespace
