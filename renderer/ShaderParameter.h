#pragma once
// Named, typed values the renderer and the shaders exchange: matrices, light
// and material colours, texture-unit numbers, bone matrices. A parameter owns
// an array of values or refers to one value owned elsewhere; every change is
// counted so that a consumer can tell whether it must upload again.
//
// All kinds answer the one type "ShaderParameter" and write only their Object
// part to a stream: values, scope, meaning and type are never stored.

#include "core/CKHashMap.h"
#include "object/Object.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace norvo::renderer {

// Element type of a parameter.
enum ParameterType : std::int32_t {
    PT_NONE = 0,
    PT_INT = 5,
    PT_FLOAT = 9,
    PT_VECTOR3 = 11,
    PT_VECTOR4 = 12,
    PT_MATRIX4 = 15,
};

// Which engine value a parameter carries; also the index into the global table.
enum ParameterMeaning : std::int32_t {
    PM_NONE = 0, // a user parameter
    PM_FRAME_TIME = 1,
    PM_VIEW = 2,
    PM_CAMERA_WORLD = 3,
    PM_PROJECTION = 4,
    PM_VIEW_PROJECTION = 5,
    PM_WORLD = 6,
    PM_MODEL_VIEW = 7,
    PM_MODEL_VIEW_PROJECTION = 8,
    PM_UNUSED_MATRIX = 9,
    PM_CAMERA_POSITION = 10,
    PM_TEXTURE_STAGE_FIRST = 11, // unit numbers of texture stages 11 to 19
    PM_TEXTURE_STAGE_LAST = 19,
    PM_LIGHT_POSITIONS = 20,
    PM_SPOT_DIRECTIONS = 21,
    PM_SPOT_VALUES = 22,
    PM_LIGHT_ATTENUATIONS = 23,
    PM_GLOBAL_AMBIENT = 24,
    PM_LIGHT_COLORS = 25,
    PM_LIGHT_INTENSITIES = 26,
    PM_MATERIAL_AMBIENT = 27,
    PM_MATERIAL_DIFFUSE = 28,
    PM_MATERIAL_SPECULAR = 29,
    PM_MATERIAL_EMISSION = 30,
    PM_MATERIAL_SHININESS = 31,
    PM_BONE_MATRICES = 32,
    PM_END = 33, // end of the table: always empty
};

// Who sets a parameter and how often it changes.
enum ParameterScope : std::int32_t {
    PS_USER = 0,
    PS_FRAME = 1,    // per frame and per camera
    PS_DRAW = 2,     // per drawn object, material and texture stage
    PS_LIGHTING = 3, // the lighting manager
};

// The process-wide name maps of the three enumerations. They start empty and
// nothing enters or looks up names; they exist for tools that want to.
::core::CKHashMapValue<ParameterType>& parameterTypeNames();
::core::CKHashMapValue<ParameterMeaning>& parameterMeaningNames();
::core::CKHashMapValue<ParameterScope>& parameterScopeNames();

class ShaderParameter : public core::Object {
public:
    // Every kind answers this one type; no factory is registered for it.
    static const ::core::Type sType;
    const ::core::Type& getType() const override { return sType; }

    ShaderParameter(const ShaderParameter&) = delete;
    ShaderParameter& operator=(const ShaderParameter&) = delete;
    ~ShaderParameter() override;

    std::int32_t getScope() const { return mScope; }
    std::int32_t getMeaning() const { return mMeaning; }
    std::int32_t getParameterType() const { return mType; }
    std::uint32_t getChangeCount() const { return mChangeCount; }
    // Writers call this after each change of value.
    void markChanged() { ++mChangeCount; }

    // Records the pair, copies scope, meaning and type and zeroes the copy's
    // change count. The copy must be of the same class (core::Exception if not).
    void copyTo(core::Object& copy, core::CloningOptions& options) const override;

protected:
    ShaderParameter(std::int32_t scope, std::int32_t meaning, std::int32_t type);

    std::int32_t mScope;
    std::int32_t mMeaning;
    std::int32_t mType;
    std::uint32_t mChangeCount = 0;
};

// An owned, value-initialised array of capacity x kComponents values of T.
template <typename T, std::size_t kComponents>
class ShaderParameterArray : public ShaderParameter {
public:
    static constexpr std::size_t kComponentCount = kComponents;

    std::uint32_t getCapacity() const { return mCapacity; }
    // The values, kComponents per element; null for capacity 0.
    T* getValues() { return mValues.get(); }
    const T* getValues() const { return mValues.get(); }
    // Element i, or null when i is not below the capacity.
    T* element(std::uint32_t i) { return i < mCapacity ? mValues.get() + i * kComponents : nullptr; }
    const T* element(std::uint32_t i) const {
        return i < mCapacity ? mValues.get() + i * kComponents : nullptr;
    }

protected:
    // Throws core::Exception when the array cannot be addressed.
    ShaderParameterArray(std::int32_t scope, std::int32_t meaning, std::int32_t type, std::uint32_t capacity);

    // The first count elements (at most both capacities) into the copy.
    void copyElementsTo(ShaderParameterArray& copy, std::uint32_t count) const;

    std::uint32_t mCapacity;
    std::unique_ptr<T[]> mValues;
};

// An array whose leading mUsedCount elements are valid; mUsedCount never
// exceeds the capacity.
template <std::size_t kComponents, std::int32_t kType>
class ShaderParameterCounted : public ShaderParameterArray<float, kComponents> {
public:
    std::uint32_t getUsedCount() const { return mUsedCount; }
    // Clamped to the capacity; returns what was stored.
    std::uint32_t setUsedCount(std::uint32_t count);

    void copyTo(core::Object& copy, core::CloningOptions& options) const override;

protected:
    ShaderParameterCounted(std::int32_t scope, std::int32_t meaning, std::uint32_t capacity);

    // A single element is valid from the start; a larger array waits for its writer.
    std::uint32_t mUsedCount;
};

class ShaderParameterInt : public ShaderParameterArray<std::int32_t, 1> {
public:
    // Scope 0, meaning 0.
    explicit ShaderParameterInt(std::uint32_t capacity);
    // Scope 2, capacity 1: the unit number of a texture stage.
    explicit ShaderParameterInt(ParameterMeaning meaning);

    std::int32_t getValue() const { return mCapacity > 0 ? mValues[0] : 0; }
    // Stores v in element 0 and counts a change when it differs.
    void setValue(std::int32_t v);

    Object* clone(core::CloningOptions& options) const override;
    void copyTo(core::Object& copy, core::CloningOptions& options) const override;
};

class ShaderParameterFloat : public ShaderParameterArray<float, 1> {
public:
    // Scope 0, meaning 0.
    explicit ShaderParameterFloat(std::uint32_t capacity);
    ShaderParameterFloat(std::int32_t scope, std::int32_t meaning, std::uint32_t capacity);

    float getValue() const { return mCapacity > 0 ? mValues[0] : 0.0f; }
    // Stores v in element 0 and counts a change when it differs.
    void setValue(float v);

    Object* clone(core::CloningOptions& options) const override;
    void copyTo(core::Object& copy, core::CloningOptions& options) const override;
};

class ShaderParameterVector3 : public ShaderParameterCounted<3, PT_VECTOR3> {
public:
    // Scope 0, meaning 0.
    explicit ShaderParameterVector3(std::uint32_t capacity);
    // Scope 3 (the light attenuations).
    ShaderParameterVector3(std::uint32_t capacity, ParameterMeaning meaning);

    Object* clone(core::CloningOptions& options) const override;
};

class ShaderParameterVector4 : public ShaderParameterCounted<4, PT_VECTOR4> {
public:
    // Scope 0, meaning 0.
    explicit ShaderParameterVector4(std::uint32_t capacity);
    // Scope 3.
    ShaderParameterVector4(std::uint32_t capacity, ParameterMeaning meaning);

    Object* clone(core::CloningOptions& options) const override;
};

class ShaderParameterMatrix4 : public ShaderParameterCounted<16, PT_MATRIX4> {
public:
    // Scope 0, meaning 0.
    explicit ShaderParameterMatrix4(std::uint32_t capacity);
    // Scope 2. Note the order: meaning first.
    ShaderParameterMatrix4(ParameterMeaning meaning, std::uint32_t capacity);

    Object* clone(core::CloningOptions& options) const override;
};

// Refers to kComponents floats owned elsewhere, or to a shared constant.
// Whoever owns a referred value calls forgetValuesIn before the value goes,
// so no parameter (nor a copy of one) is left pointing at freed memory.
class ShaderParameterReference : public ShaderParameter {
public:
    ~ShaderParameterReference() override;

    const float* getValueRef() const { return mValueRef; }
    // Points at the value (null means the default constant) and counts a change.
    void setValueRef(const float* value);
    // Back to the shared default constant; counts a change when it moves.
    void resetValueRef();
    bool refersToDefault() const { return mValueRef == mDefault; }
    std::size_t getComponentCount() const { return mComponents; }

    void copyTo(core::Object& copy, core::CloningOptions& options) const override;

    // Resets every live reference parameter whose value lies in
    // [begin, begin + bytes) to its default. Returns how many moved.
    static std::size_t forgetValuesIn(const void* begin, std::size_t bytes);

protected:
    ShaderParameterReference(std::int32_t scope, std::int32_t meaning, std::int32_t type, const float* defaultValue,
                             std::size_t components);

    const float* mValueRef;

private:
    const float* mDefault;
    std::size_t mComponents;
};

class ShaderParameterVector3Ref : public ShaderParameterReference {
public:
    ShaderParameterVector3Ref(std::int32_t scope, std::int32_t meaning);
    static const float* defaultValue(); // (0, 0, 0)
    Object* clone(core::CloningOptions& options) const override;
};

class ShaderParameterVector4Ref : public ShaderParameterReference {
public:
    ShaderParameterVector4Ref(std::int32_t scope, std::int32_t meaning);
    static const float* defaultValue(); // (0, 0, 0, 0)
    Object* clone(core::CloningOptions& options) const override;
};

class ShaderParameterMatrix4Ref : public ShaderParameterReference {
public:
    ShaderParameterMatrix4Ref(std::int32_t scope, std::int32_t meaning);
    static const float* defaultValue(); // the identity
    Object* clone(core::CloningOptions& options) const override;
};

// The class an entry of the global table must have.
enum class ParameterKind : std::uint8_t {
    None,
    Int,
    Float,
    Vector3,
    Vector4,
    Matrix4,
    Vector3Ref,
    Vector4Ref,
    Matrix4Ref,
};

// The kind of a parameter object (None for null).
ParameterKind kindOf(const ShaderParameter* parameter);

// The built-in parameters, indexed by meaning. Built on first use and alive
// until exit; each entry holds a counted reference. Writers reach entries only
// through this table, so replacing an entry leaves no stale reference behind.
class GlobalParameters {
public:
    static constexpr std::int32_t kCount = 34;

    // One row per meaning: how the table builds the entry at start-up.
    struct Row {
        std::int32_t meaning;
        ParameterKind kind; // None: empty until the renderer creates it
        std::int32_t scope;
        std::uint32_t elements; // array kinds only
    };
    static const std::array<Row, kCount>& rows();

    static GlobalParameters& instance();

    // The entry, or null when the meaning is outside 0..33 or the entry is empty.
    ShaderParameter* get(std::int32_t meaning) const;
    // The entry when it has class T, else null.
    template <typename T>
    T* getAs(std::int32_t meaning) const {
        return dynamic_cast<T*>(get(meaning));
    }
    // The unit-number parameter of a texture-stage meaning (11 to 19), else null.
    ShaderParameterInt* stageBinding(std::int32_t meaning) const;

    // Replaces an entry. The parameter must have the entry's class and
    // meaning (core::IllegalArgumentException otherwise); the old entry's
    // reference is dropped.
    void replace(std::int32_t meaning, ShaderParameter* parameter);
    // Sizes the per-light entries (20 to 23, 25, 26) by the light count and the
    // bone matrices (32) by the bone count, as renderer initialisation does.
    void resize(std::uint32_t lights, std::uint32_t bones);

private:
    GlobalParameters();

    std::array<::core::SmartPtr<ShaderParameter>, kCount> mEntries;
};

} // namespace norvo::renderer
