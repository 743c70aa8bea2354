/*
 * Translates between the portable indices of the state records and OpenGL's values, using the
 * constant tables. Forward lookups check the index and fall back to a default; reverse lookups
 * search a table or compare directly, and give a default index for unknown values.
 */
#include "renderer/gl/GLStateTables.h"

namespace norvo::renderer::gl::tables {

namespace {

template <typename T, std::size_t N>
T forward(const std::array<T, N>& table, std::int32_t index, T fallback) {
    // The sign is tested before the cast, which would turn a negative index into a huge one.
    return index >= 0 && static_cast<std::size_t>(index) < N ? table[static_cast<std::size_t>(index)] : fallback;
}

// The first index holding the value; `from` skips the placeholder rows.
template <typename T, typename V, std::size_t N>
std::int32_t reverse(const std::array<T, N>& table, V value, std::int32_t fallback, std::size_t from = 0) {
    // The first match wins, so GL_ALWAYS, which fills rows 7 to 11 of the compare table, reads
    // back as 7.
    for (std::size_t i = from; i < N; ++i) {
        if (table[i] == static_cast<T>(value)) {
            return static_cast<std::int32_t>(i);
        }
    }
    return fallback;
}

} // namespace

GLenum compareFunction(std::int32_t index) {
    return forward(kCompareFunctions, index, static_cast<GLenum>(GL_ALWAYS));
}

GLenum blendFactor(std::int32_t index) {
    return forward(kBlendFactors, index, static_cast<GLenum>(GL_ONE));
}

GLenum face(std::int32_t index) {
    return forward(kFaces, index, static_cast<GLenum>(GL_BACK));
}

GLenum polygonMode(std::int32_t index) {
    return forward(kPolygonModes, index, static_cast<GLenum>(GL_FILL));
}

GLenum texgenMode(std::int32_t index) {
    return forward(kTexgenModes, index, static_cast<GLenum>(0));
}

GLenum combineMode(std::int32_t index) {
    return forward(kCombineModes, index, static_cast<GLenum>(0));
}

float stageScale(std::int32_t index) {
    return forward(kStageScales, index, 0.0f);
}

std::int32_t compareIndex(GLint value) {
    // Negative values are caught here because the cast to GLenum in reverse would wrap them to
    // large unsigned numbers.
    return value < 0 ? 7 : reverse(kCompareFunctions, value, 7);
}

std::int32_t blendIndex(GLint value) {
    return value < 0 ? 1 : reverse(kBlendFactors, value, 1);
}

std::int32_t faceIndex(GLint value) {
    if (value == GL_FRONT) {
        return 0;
    }
    return value == GL_FRONT_AND_BACK ? 2 : 1;
}

std::int32_t polygonModeIndex(GLint value) {
    if (value == GL_POINT) {
        return 0;
    }
    return value == GL_LINE ? 1 : 2;
}

std::int32_t texgenIndex(GLint value) {
    // The search starts at row 1, so the 0 placeholder is never matched as a mode.
    return value <= 0 ? 0 : reverse(kTexgenModes, value, 0, 1);
}

std::int32_t combineIndex(GLint value) {
    return value <= 0 ? 0 : reverse(kCombineModes, value, 0, 1);
}

std::int32_t scaleIndex(float value) {
    // Compares floats exactly: 4.0 gives 3, while 3.0 is in no row and gives 0.
    return reverse(kStageScales, value, 0, 1);
}

} // namespace norvo::renderer::gl::tables
