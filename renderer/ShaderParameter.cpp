/*
 * Implements shader values in two forms: arrays a parameter owns, and pointers to floats that live
 * elsewhere. Cloning runs in layers: clone builds an object of the same class, and copyTo then
 * checks the class, copies the descriptive fields through the base and ends with the values or the
 * pointer. Reference parameters share one process-wide set, guarded by a mutex, which they enter
 * on construction and leave on destruction. forgetValuesIn walks that set, so it has to run while
 * the memory being given up is still allocated.
 */
#include "renderer/ShaderParameter.h"

#include "core/Exception.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <set>

namespace norvo::renderer {

NORVO_DEFINE_TYPE(ShaderParameter, "ShaderParameter", &core::Object::sType)

namespace {

// The addresses of these constants matter as well as their contents: a reference parameter counts
// as being at its default when its pointer equals one of them. A pointer to some other three zeros
// is not the default.
constexpr float kZero3[3] = {0.0f, 0.0f, 0.0f};
constexpr float kZero4[4] = {0.0f, 0.0f, 0.0f, 0.0f};
// Reads the same in row-major and column-major order, so the default holds under either
// convention.
constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Every reference parameter alive, so that an owner going away can move the
// ones that still point at its memory (copies included) back to a default.
struct LiveReferences {
    // Held for every insertion, removal and walk of the set. std::mutex is not recursive, so code
    // running under it must not create or destroy a reference parameter.
    std::mutex lock;
    std::set<ShaderParameterReference*> parameters;
};

// The set stores plain pointers and owns nothing. Initialisation of a function-local static is
// thread-safe, so two threads making the first parameters still get one set.
LiveReferences& liveReferences() {
    // Never destroyed: parameters held by statics die after any local static.
    static auto* const sLive = new LiveReferences();
    return *sLive;
}

// Returns the copy as a T after checking that its exact class equals the source's. The cast alone
// is not enough: with T = ShaderParameter a Vector4 target passes it for a Vector3 source, and
// only the typeid comparison refuses the pair. The null test comes first because typeid on a
// dereferenced null pointer throws std::bad_typeid.
template <typename T>
T& sameClass(const ShaderParameter& source, core::Object& copy) {
    auto* target = dynamic_cast<T*>(&copy);
    if (target == nullptr || typeid(*target) != typeid(source)) {
        throw ::core::IllegalArgumentException("Cannot copy a shader parameter into another kind of object");
    }
    return *target;
}

} // namespace

::core::CKHashMapValue<ParameterType>& parameterTypeNames() {
    // Built on the first call, so static initialisers in other files can use the map whatever
    // order they run in. The two functions below work the same way.
    static ::core::CKHashMapValue<ParameterType> sNames(PT_NONE);
    return sNames;
}

::core::CKHashMapValue<ParameterMeaning>& parameterMeaningNames() {
    static ::core::CKHashMapValue<ParameterMeaning> sNames(PM_NONE);
    return sNames;
}

::core::CKHashMapValue<ParameterScope>& parameterScopeNames() {
    static ::core::CKHashMapValue<ParameterScope> sNames(PS_USER);
    return sNames;
}

// --- ShaderParameter ----------------------------------------------------------

ShaderParameter::ShaderParameter(std::int32_t scope, std::int32_t meaning, std::int32_t type)
    : mScope(scope), mMeaning(meaning), mType(type) {}

ShaderParameter::~ShaderParameter() = default;

void ShaderParameter::copyTo(core::Object& copy, core::CloningOptions& options) const {
    // Checked before anything is written, so a target of the wrong class is refused while still
    // unchanged. Derived versions call this one first and rely on that.
    auto& target = sameClass<ShaderParameter>(*this, copy);
    core::Object::copyTo(copy, options);
    target.mScope = mScope;
    target.mMeaning = mMeaning;
    target.mType = mType;
    target.mChangeCount = 0;
}

// --- Arrays -------------------------------------------------------------------

template <typename T, std::size_t kComponents>
ShaderParameterArray<T, kComponents>::ShaderParameterArray(std::int32_t scope, std::int32_t meaning,
                                                           std::int32_t type, std::uint32_t capacity)
    : ShaderParameter(scope, meaning, type), mCapacity(capacity) {
    // Largest element count whose byte size still fits in ptrdiff_t. A matrix takes 16 * 4 = 64
    // bytes, so with a 32-bit ptrdiff_t the limit is 2147483647 / 64 = 33554431 elements; with a
    // 64-bit one no 32-bit capacity reaches it.
    constexpr std::size_t kLimit = static_cast<std::size_t>(std::numeric_limits<std::ptrdiff_t>::max()) /
                                   (kComponents * sizeof(T));
    if (capacity > kLimit) {
        throw ::core::Exception("Shader parameter capacity %u is too large", capacity);
    }
    // Capacity 0 leaves mValues null, which is why the accessors test the capacity before they
    // touch the array.
    if (capacity > 0) {
        // Value-initialised: a clone copies every element, written or not.
        mValues = std::make_unique<T[]>(static_cast<std::size_t>(capacity) * kComponents);
    }
}

template <typename T, std::size_t kComponents>
void ShaderParameterArray<T, kComponents>::copyElementsTo(ShaderParameterArray& copy, std::uint32_t count) const {
    // The smallest of the three keeps both the read and the write in bounds: count 5 with
    // capacities 8 and 3 copies 3 elements, which is 12 floats for a four-component type. Target
    // elements beyond n keep their old values. When n is 0 either array may be null.
    const std::uint32_t n = std::min({count, mCapacity, copy.mCapacity});
    if (n > 0) {
        std::copy_n(mValues.get(), static_cast<std::size_t>(n) * kComponents, copy.mValues.get());
    }
}

template <std::size_t kComponents, std::int32_t kType>
ShaderParameterCounted<kComponents, kType>::ShaderParameterCounted(std::int32_t scope, std::int32_t meaning,
                                                                   std::uint32_t capacity)
    : ShaderParameterArray<float, kComponents>(scope, meaning, kType, capacity),
      mUsedCount(capacity == 1 ? 1 : 0) {}

// Leaves the values and the change count alone, so a writer that alters the used count calls
// markChanged itself. Asking for 10 with capacity 8 stores and returns 8.
template <std::size_t kComponents, std::int32_t kType>
std::uint32_t ShaderParameterCounted<kComponents, kType>::setUsedCount(std::uint32_t count) {
    mUsedCount = std::min(count, this->mCapacity);
    return mUsedCount;
}

template <std::size_t kComponents, std::int32_t kType>
void ShaderParameterCounted<kComponents, kType>::copyTo(core::Object& copy, core::CloningOptions& options) const {
    ShaderParameter::copyTo(copy, options);
    auto& target = sameClass<ShaderParameterCounted>(*this, copy);
    // The count goes first because it is clamped to the target's capacity and then limits the
    // copy: 5 used elements going into a capacity of 3 leave 3 used and 3 copied.
    target.setUsedCount(mUsedCount);
    this->copyElementsTo(target, target.mUsedCount);
}

// The template bodies exist only in this file, so another file can link only against the
// combinations instantiated here. A new element type or component count needs its own line.
template class ShaderParameterArray<std::int32_t, 1>;
template class ShaderParameterArray<float, 1>;
template class ShaderParameterCounted<3, PT_VECTOR3>;
template class ShaderParameterCounted<4, PT_VECTOR4>;
template class ShaderParameterCounted<16, PT_MATRIX4>;

// --- Int and float ------------------------------------------------------------

ShaderParameterInt::ShaderParameterInt(std::uint32_t capacity) : ShaderParameterArray(PS_USER, PM_NONE, PT_INT, capacity) {}

ShaderParameterInt::ShaderParameterInt(ParameterMeaning meaning) : ShaderParameterArray(PS_DRAW, meaning, PT_INT, 1) {}

// Storing an equal value counts no change, which spares consumers an upload. With capacity 0 the
// call does nothing.
void ShaderParameterInt::setValue(std::int32_t v) {
    if (mCapacity > 0 && mValues[0] != v) {
        mValues[0] = v;
        markChanged();
    }
}

core::Object* ShaderParameterInt::clone(core::CloningOptions& options) const {
    // This constructor sets user scope and no meaning; copyTo then overwrites both with the
    // source's.
    auto* copy = new ShaderParameterInt(mCapacity);
    copyTo(*copy, options);
    return copy;
}

void ShaderParameterInt::copyTo(core::Object& copy, core::CloningOptions& options) const {
    ShaderParameter::copyTo(copy, options);
    copyElementsTo(sameClass<ShaderParameterInt>(*this, copy), mCapacity);
}

ShaderParameterFloat::ShaderParameterFloat(std::uint32_t capacity)
    : ShaderParameterArray(PS_USER, PM_NONE, PT_FLOAT, capacity) {}

ShaderParameterFloat::ShaderParameterFloat(std::int32_t scope, std::int32_t meaning, std::uint32_t capacity)
    : ShaderParameterArray(scope, meaning, PT_FLOAT, capacity) {}

void ShaderParameterFloat::setValue(float v) {
    // The comparison follows float rules: a stored NaN differs from everything, so each later call
    // counts a change, while writing -0.0 over 0.0 is treated as equal and is not stored.
    if (mCapacity > 0 && mValues[0] != v) {
        mValues[0] = v;
        markChanged();
    }
}

core::Object* ShaderParameterFloat::clone(core::CloningOptions& options) const {
    auto* copy = new ShaderParameterFloat(mCapacity);
    copyTo(*copy, options);
    return copy;
}

void ShaderParameterFloat::copyTo(core::Object& copy, core::CloningOptions& options) const {
    ShaderParameter::copyTo(copy, options);
    copyElementsTo(sameClass<ShaderParameterFloat>(*this, copy), mCapacity);
}

// --- Vectors and matrices -----------------------------------------------------

ShaderParameterVector3::ShaderParameterVector3(std::uint32_t capacity) : ShaderParameterCounted(PS_USER, PM_NONE, capacity) {}

ShaderParameterVector3::ShaderParameterVector3(std::uint32_t capacity, ParameterMeaning meaning)
    : ShaderParameterCounted(PS_LIGHTING, meaning, capacity) {}

// The used count becomes the clone's capacity: a source with capacity 8 and 3 used elements gives
// a clone with room for 3, and one with none used gives a clone without an array. The vector4 and
// matrix clones do the same.
core::Object* ShaderParameterVector3::clone(core::CloningOptions& options) const {
    auto* copy = new ShaderParameterVector3(mUsedCount);
    copyTo(*copy, options);
    return copy;
}

ShaderParameterVector4::ShaderParameterVector4(std::uint32_t capacity) : ShaderParameterCounted(PS_USER, PM_NONE, capacity) {}

ShaderParameterVector4::ShaderParameterVector4(std::uint32_t capacity, ParameterMeaning meaning)
    : ShaderParameterCounted(PS_LIGHTING, meaning, capacity) {}

core::Object* ShaderParameterVector4::clone(core::CloningOptions& options) const {
    auto* copy = new ShaderParameterVector4(mUsedCount);
    copyTo(*copy, options);
    return copy;
}

ShaderParameterMatrix4::ShaderParameterMatrix4(std::uint32_t capacity) : ShaderParameterCounted(PS_USER, PM_NONE, capacity) {}

// Swapped arguments do not compile, since a plain number does not convert to ParameterMeaning.
ShaderParameterMatrix4::ShaderParameterMatrix4(ParameterMeaning meaning, std::uint32_t capacity)
    : ShaderParameterCounted(PS_DRAW, meaning, capacity) {}

core::Object* ShaderParameterMatrix4::clone(core::CloningOptions& options) const {
    auto* copy = new ShaderParameterMatrix4(mUsedCount);
    copyTo(*copy, options);
    return copy;
}

// --- References ---------------------------------------------------------------

ShaderParameterReference::ShaderParameterReference(std::int32_t scope, std::int32_t meaning, std::int32_t type,
                                                   const float* defaultValue, std::size_t components)
    : ShaderParameter(scope, meaning, type), mValueRef(defaultValue), mDefault(defaultValue), mComponents(components) {
    // Registration comes after the members are set, so a walk on another thread finds the pointer
    // and its default already filled in.
    LiveReferences& live = liveReferences();
    const std::lock_guard<std::mutex> guard(live.lock);
    live.parameters.insert(this);
}

// Taking the lock makes destruction wait for a running forgetValuesIn, so the walk does not reach
// a parameter whose members are gone.
ShaderParameterReference::~ShaderParameterReference() {
    LiveReferences& live = liveReferences();
    const std::lock_guard<std::mutex> guard(live.lock);
    live.parameters.erase(this);
}

// Counts a change even for the pointer already held, because the floats behind it may differ.
// Floats altered in place go unnoticed here; their writer calls markChanged.
void ShaderParameterReference::setValueRef(const float* value) {
    mValueRef = value != nullptr ? value : mDefault;
    markChanged();
}

void ShaderParameterReference::resetValueRef() {
    if (mValueRef != mDefault) {
        mValueRef = mDefault;
        markChanged();
    }
}

// The default is not copied, since equal classes share it. The copy registered itself when
// constructed, so forgetValuesIn finds it too.
void ShaderParameterReference::copyTo(core::Object& copy, core::CloningOptions& options) const {
    ShaderParameter::copyTo(copy, options);
    // The copy refers to the same value.
    sameClass<ShaderParameterReference>(*this, copy).mValueRef = mValueRef;
}

std::size_t ShaderParameterReference::forgetValuesIn(const void* begin, std::size_t bytes) {
    // Compared as integers because ordering pointers into unrelated objects is unspecified. Only
    // the start of a value is tested: with begin 0x1000 and 64 bytes, a value at 0x103C is reset
    // and one at 0x1040 is not. Zero bytes match nothing.
    const auto first = reinterpret_cast<std::uintptr_t>(begin);
    const std::uintptr_t last = first + bytes;
    std::size_t moved = 0;
    LiveReferences& live = liveReferences();
    const std::lock_guard<std::mutex> guard(live.lock);
    for (ShaderParameterReference* parameter : live.parameters) {
        const auto at = reinterpret_cast<std::uintptr_t>(parameter->mValueRef);
        // Parameters already at their default are skipped, so the result counts only pointers that
        // really moved.
        if (parameter->mValueRef != parameter->mDefault && at >= first && at < last) {
            // May run under the lock because it takes none itself and leaves the set unchanged.
            parameter->resetValueRef();
            ++moved;
        }
    }
    return moved;
}

ShaderParameterVector3Ref::ShaderParameterVector3Ref(std::int32_t scope, std::int32_t meaning)
    : ShaderParameterReference(scope, meaning, PT_VECTOR3, defaultValue(), 3) {}

const float* ShaderParameterVector3Ref::defaultValue() {
    return kZero3;
}

core::Object* ShaderParameterVector3Ref::clone(core::CloningOptions& options) const {
    auto* copy = new ShaderParameterVector3Ref(mScope, mMeaning);
    copyTo(*copy, options);
    return copy;
}

ShaderParameterVector4Ref::ShaderParameterVector4Ref(std::int32_t scope, std::int32_t meaning)
    : ShaderParameterReference(scope, meaning, PT_VECTOR4, defaultValue(), 4) {}

const float* ShaderParameterVector4Ref::defaultValue() {
    return kZero4;
}

core::Object* ShaderParameterVector4Ref::clone(core::CloningOptions& options) const {
    auto* copy = new ShaderParameterVector4Ref(mScope, mMeaning);
    copyTo(*copy, options);
    return copy;
}

ShaderParameterMatrix4Ref::ShaderParameterMatrix4Ref(std::int32_t scope, std::int32_t meaning)
    : ShaderParameterReference(scope, meaning, PT_MATRIX4, defaultValue(), 16) {}

const float* ShaderParameterMatrix4Ref::defaultValue() {
    return kIdentity;
}

core::Object* ShaderParameterMatrix4Ref::clone(core::CloningOptions& options) const {
    auto* copy = new ShaderParameterMatrix4Ref(mScope, mMeaning);
    copyTo(*copy, options);
    return copy;
}

// Tests the class because the type code is ambiguous: PT_VECTOR3 belongs to both the owning array
// and the reference. None of the tested classes derives from another, so the order of the tests
// does not affect the answer.
ParameterKind kindOf(const ShaderParameter* parameter) {
    if (parameter == nullptr) {
        return ParameterKind::None;
    }
    if (dynamic_cast<const ShaderParameterInt*>(parameter) != nullptr) {
        return ParameterKind::Int;
    }
    if (dynamic_cast<const ShaderParameterFloat*>(parameter) != nullptr) {
        return ParameterKind::Float;
    }
    if (dynamic_cast<const ShaderParameterVector3*>(parameter) != nullptr) {
        return ParameterKind::Vector3;
    }
    if (dynamic_cast<const ShaderParameterVector4*>(parameter) != nullptr) {
        return ParameterKind::Vector4;
    }
    if (dynamic_cast<const ShaderParameterMatrix4*>(parameter) != nullptr) {
        return ParameterKind::Matrix4;
    }
    if (dynamic_cast<const ShaderParameterVector3Ref*>(parameter) != nullptr) {
        return ParameterKind::Vector3Ref;
    }
    if (dynamic_cast<const ShaderParameterVector4Ref*>(parameter) != nullptr) {
        return ParameterKind::Vector4Ref;
    }
    if (dynamic_cast<const ShaderParameterMatrix4Ref*>(parameter) != nullptr) {
        return ParameterKind::Matrix4Ref;
    }
    return ParameterKind::None;
}

} // namespace norvo::renderer
