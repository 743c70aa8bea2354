#pragma once
// The translation tables of the state set: portable index -> OpenGL value,
// and back for read-backs. Indices come from streams, so every forward
// lookup accepts any value and answers the table's default outside it.

#include "renderer/gl/GLHeaders.h"

#include <array>
#include <cstdint>

namespace norvo::renderer::gl::tables {

// Depth and alpha compare functions; 8 to 11 are GL_ALWAYS as well.
inline constexpr std::array<GLenum, 12> kCompareFunctions = {
    GL_NEVER, GL_LESS,   GL_EQUAL,  GL_LEQUAL, GL_GREATER, GL_NOTEQUAL,
    GL_GEQUAL, GL_ALWAYS, GL_ALWAYS, GL_ALWAYS, GL_ALWAYS, GL_ALWAYS};

inline constexpr std::array<GLenum, 15> kBlendFactors = {
    GL_ZERO,           GL_ONE,
    GL_SRC_COLOR,      GL_DST_COLOR,
    GL_ONE_MINUS_SRC_COLOR, GL_ONE_MINUS_DST_COLOR,
    GL_SRC_ALPHA,      GL_DST_ALPHA,
    GL_ONE_MINUS_SRC_ALPHA, GL_ONE_MINUS_DST_ALPHA,
    GL_SRC_ALPHA_SATURATE, GL_CONSTANT_COLOR,
    GL_ONE_MINUS_CONSTANT_COLOR, GL_CONSTANT_ALPHA,
    GL_ONE_MINUS_CONSTANT_ALPHA};

inline constexpr std::array<GLenum, 3> kFaces = {GL_FRONT, GL_BACK, GL_FRONT_AND_BACK};

inline constexpr std::array<GLenum, 3> kPolygonModes = {GL_POINT, GL_LINE, GL_FILL};

// Index 0: no generation.
inline constexpr std::array<GLenum, 6> kTexgenModes = {
    0, GL_OBJECT_LINEAR, GL_EYE_LINEAR, GL_SPHERE_MAP, GL_NORMAL_MAP, GL_REFLECTION_MAP};

// Stage combine modes 1 to 6; 0 is no mode.
inline constexpr std::array<GLenum, 7> kCombineModes = {
    0, GL_REPLACE, GL_MODULATE, GL_ADD, GL_ADD_SIGNED, GL_INTERPOLATE, GL_SUBTRACT};

// Stage scales 1 to 3; 0 is no scale.
inline constexpr std::array<float, 4> kStageScales = {0.0f, 1.0f, 2.0f, 4.0f};

// The coordinates texgen handles, in order, with their enables.
inline constexpr std::array<GLenum, 3> kTexgenCoordinates = {GL_S, GL_T, GL_R};
inline constexpr std::array<GLenum, 3> kTexgenEnables = {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R};

// Forward: out-of-range indices give the defaults a read-back would give
// for an unknown value (GL_ALWAYS, GL_ONE, GL_BACK, GL_FILL, no texgen).
GLenum compareFunction(std::int32_t index);
GLenum blendFactor(std::int32_t index);
GLenum face(std::int32_t index);
GLenum polygonMode(std::int32_t index);
GLenum texgenMode(std::int32_t index);
// 0 outside 1 to 6: the caller reports the bad mode.
GLenum combineMode(std::int32_t index);
// 0 outside 1 to 3: no call.
float stageScale(std::int32_t index);

// Reverse, for read-backs.
std::int32_t compareIndex(GLint value);    // unknown: 7
std::int32_t blendIndex(GLint value);      // unknown: 1
std::int32_t faceIndex(GLint value);       // GL_FRONT 0, GL_FRONT_AND_BACK 2, anything else 1
std::int32_t polygonModeIndex(GLint value); // GL_POINT 0, GL_LINE 1, anything else 2
std::int32_t texgenIndex(GLint value);     // unknown: 0
std::int32_t combineIndex(GLint value);    // unknown (GL_COMBINE among them): 0
std::int32_t scaleIndex(float value);      // unknown: 0

} // namespace norvo::renderer::gl::tables
