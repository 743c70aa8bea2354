/*
 * Keeps one process-wide table of the shader parameters that the renderer shares with its shaders,
 * indexed by meaning. The constant rows describe what each entry starts as, and the constructor
 * turns them into parameter objects on first use of instance. Later, resize swaps the per-light
 * and bone arrays for ones of the requested lengths. It goes through replace, which checks meaning
 * and class so that an entry keeps the kind its readers expect.
 */
#include "core/Exception.h"
#include "renderer/ShaderParameter.h"

namespace norvo::renderer {

namespace {

using K = ParameterKind;

// Columns are meaning, kind, scope and element count. A row must stand at the index equal to its
// meaning, because kindAfterInitialisation looks rows up by position while the constructor stores
// by the meaning field. The Ref kinds carry a count of 0, which build does not read.
constexpr std::array<GlobalParameters::Row, GlobalParameters::kCount> kRows = {{
    {PM_NONE, K::Float, PS_USER, 1},
    {PM_FRAME_TIME, K::Float, PS_FRAME, 1},
    {PM_VIEW, K::Matrix4Ref, PS_FRAME, 0},
    {PM_CAMERA_WORLD, K::Matrix4Ref, PS_FRAME, 0},
    {PM_PROJECTION, K::Matrix4Ref, PS_FRAME, 0},
    {PM_VIEW_PROJECTION, K::Matrix4Ref, PS_FRAME, 0},
    {PM_WORLD, K::Matrix4Ref, PS_FRAME, 0},
    {PM_MODEL_VIEW, K::Matrix4Ref, PS_FRAME, 0},
    {PM_MODEL_VIEW_PROJECTION, K::Matrix4Ref, PS_FRAME, 0},
    {PM_UNUSED_MATRIX, K::Matrix4, PS_DRAW, 1},
    {PM_CAMERA_POSITION, K::Vector3Ref, PS_FRAME, 0},
    {11, K::Int, PS_DRAW, 1},
    {12, K::Int, PS_DRAW, 1},
    {13, K::Int, PS_DRAW, 1},
    {14, K::Int, PS_DRAW, 1},
    {15, K::Int, PS_DRAW, 1},
    {16, K::Int, PS_DRAW, 1},
    {17, K::Int, PS_DRAW, 1},
    {18, K::Int, PS_DRAW, 1},
    {19, K::Int, PS_DRAW, 1},
    {PM_LIGHT_POSITIONS, K::None, PS_LIGHTING, 0},
    {PM_SPOT_DIRECTIONS, K::None, PS_LIGHTING, 0},
    {PM_SPOT_VALUES, K::None, PS_LIGHTING, 0},
    {PM_LIGHT_ATTENUATIONS, K::None, PS_LIGHTING, 0},
    {PM_GLOBAL_AMBIENT, K::Vector4, PS_LIGHTING, 1},
    {PM_LIGHT_COLORS, K::Vector4, PS_LIGHTING, 16},
    {PM_LIGHT_INTENSITIES, K::Float, PS_LIGHTING, 16},
    {PM_MATERIAL_AMBIENT, K::Vector4Ref, PS_DRAW, 0},
    {PM_MATERIAL_DIFFUSE, K::Vector4Ref, PS_DRAW, 0},
    {PM_MATERIAL_SPECULAR, K::Vector4Ref, PS_DRAW, 0},
    {PM_MATERIAL_EMISSION, K::Vector4Ref, PS_DRAW, 0},
    {PM_MATERIAL_SHININESS, K::Float, PS_DRAW, 1},
    {PM_BONE_MATRICES, K::Matrix4, PS_DRAW, 20},
    {PM_END, K::None, PS_USER, 0},
}};

// The class a meaning's entry has once the renderer has sized it: the rows
// give None for the per-light entries that start empty.
ParameterKind kindAfterInitialisation(std::int32_t meaning) {
    // Without these cases replace would compare against None for the four entries that start
    // empty, and resize could never fill them.
    switch (meaning) {
    case PM_LIGHT_POSITIONS:
    case PM_SPOT_DIRECTIONS:
    case PM_SPOT_VALUES:
        return K::Vector4;
    case PM_LIGHT_ATTENUATIONS:
        return K::Vector3;
    default:
        return kRows[static_cast<std::size_t>(meaning)].kind;
    }
}

// Only the float and the Ref classes are given the row's scope; for the others the scope column
// does not reach the constructor. The int class takes no element count either.
ShaderParameter* build(const GlobalParameters::Row& row) {
    const auto meaning = static_cast<ParameterMeaning>(row.meaning);
    switch (row.kind) {
    case K::Int:
        return new ShaderParameterInt(meaning);
    case K::Float:
        return new ShaderParameterFloat(row.scope, row.meaning, row.elements);
    case K::Vector3:
        return new ShaderParameterVector3(row.elements, meaning);
    case K::Vector4:
        return new ShaderParameterVector4(row.elements, meaning);
    case K::Matrix4:
        return new ShaderParameterMatrix4(meaning, row.elements);
    case K::Vector3Ref:
        return new ShaderParameterVector3Ref(row.scope, row.meaning);
    case K::Vector4Ref:
        return new ShaderParameterVector4Ref(row.scope, row.meaning);
    case K::Matrix4Ref:
        return new ShaderParameterMatrix4Ref(row.scope, row.meaning);
    case K::None:
        // Leaves the entry null: the four empty light entries until resize runs, and PM_END for
        // good, since replace refuses it.
        break;
    }
    return nullptr;
}

} // namespace

const std::array<GlobalParameters::Row, GlobalParameters::kCount>& GlobalParameters::rows() {
    return kRows;
}

GlobalParameters& GlobalParameters::instance() {
    // Built on the first call; the language guarantees that concurrent first calls construct it
    // once.
    static GlobalParameters sTable;
    return sTable;
}

GlobalParameters::GlobalParameters() {
    for (const Row& row : kRows) {
        mEntries[static_cast<std::size_t>(row.meaning)] = build(row);
    }
}

ShaderParameter* GlobalParameters::get(std::int32_t meaning) const {
    // Null therefore has two meanings for callers: a number outside the table, or an entry that
    // has no parameter yet.
    if (meaning < 0 || meaning >= kCount) {
        return nullptr;
    }
    return mEntries[static_cast<std::size_t>(meaning)].get();
}

ShaderParameterInt* GlobalParameters::stageBinding(std::int32_t meaning) const {
    // The bounds keep the typed lookup to the texture stage entries.
    if (meaning < PM_TEXTURE_STAGE_FIRST || meaning > PM_TEXTURE_STAGE_LAST) {
        return nullptr;
    }
    return getAs<ShaderParameterInt>(meaning);
}

void GlobalParameters::replace(std::int32_t meaning, ShaderParameter* parameter) {
    // Taken before the checks so that a parameter passed straight from new, as resize does, is
    // released when one of them throws.
    const ::core::SmartPtr<ShaderParameter> held(parameter);
    if (meaning < 0 || meaning >= kCount || meaning == PM_END) {
        throw ::core::IllegalArgumentException("No global shader parameter has meaning %d", meaning);
    }
    // The null test must come first, as the other two use the parameter. The range check above
    // likewise has to precede the row lookup by meaning.
    if (parameter == nullptr || parameter->getMeaning() != meaning || kindOf(parameter) != kindAfterInitialisation(meaning)) {
        throw ::core::IllegalArgumentException("Wrong shader parameter for global meaning %d", meaning);
    }
    mEntries[static_cast<std::size_t>(meaning)] = held;
}

// Light entries grow or shrink together: with 8 lights the colours and intensities go from their
// initial 16 elements to 8, matching the positions. Raw pointers fetched earlier for these seven
// meanings no longer refer to the table's entries afterwards, so fetch them again.
void GlobalParameters::resize(std::uint32_t lights, std::uint32_t bones) {
    replace(PM_LIGHT_POSITIONS, new ShaderParameterVector4(lights, PM_LIGHT_POSITIONS));
    replace(PM_SPOT_DIRECTIONS, new ShaderParameterVector4(lights, PM_SPOT_DIRECTIONS));
    replace(PM_SPOT_VALUES, new ShaderParameterVector4(lights, PM_SPOT_VALUES));
    replace(PM_LIGHT_ATTENUATIONS, new ShaderParameterVector3(lights, PM_LIGHT_ATTENUATIONS));
    replace(PM_LIGHT_COLORS, new ShaderParameterVector4(lights, PM_LIGHT_COLORS));
    replace(PM_LIGHT_INTENSITIES, new ShaderParameterFloat(PS_LIGHTING, PM_LIGHT_INTENSITIES, lights));
    replace(PM_BONE_MATRICES, new ShaderParameterMatrix4(PM_BONE_MATRICES, bones));
}

} // namespace norvo::renderer
