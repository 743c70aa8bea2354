// Shader parameters: the kinds, their clones and copies, and the global table
// of built-in parameters by meaning.

#include "GlobalParameterEntry.h"
#include "core/Exception.h"
#include "object/CloningOptions.h"
#include "object/MemoryStream.h"
#include "object/ObjectFactory.h"
#include "object/Serializer.h"
#include "renderer/ShaderParameter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace norvo::renderer;
using ::core::SmartPtr;
using norvo::core::CloningOptions;

using norvo::testing::globalEntry;

// Checks shader parameters through construction, value changes, cloning, copying and
// serialization, then the shared table that holds one parameter per meaning. The parameter tests
// build their own objects and hold them in SmartPtr, and clones pass through cloneOf with a
// CloningOptions that the test can query afterwards. The table tests work on a singleton, so they
// see whatever sizes earlier code left there and must not assume fresh entries. Reference
// parameters hold an address instead of values, which is why they get tests of their own for
// sharing and forgetting.
template <typename T>
SmartPtr<T> cloneOf(const T& source, CloningOptions& options) {
    // clone returns the base Object pointer, so the cast both recovers the static type and proves
    // that the dynamic class was kept.
    norvo::core::Object* copy = source.clone(options);
    auto* typed = dynamic_cast<T*>(copy);
    // A non-fatal check, because gtest's fatal assertions cannot be used in a function that
    // returns a value. After a mismatch the caller receives a null pointer.
    EXPECT_NE(typed, nullptr) << "the clone has another class";
    return SmartPtr<T>(typed);
}

TEST(ShaderParameterTest, ConstructorsSetScopeMeaningTypeAndCapacity) {
    // Holds a factory instead of a finished object, so each parameter is created inside its own
    // trace scope and goes straight into a SmartPtr.
    struct Case {
        const char* what;
        std::function<ShaderParameter*()> make;
        std::int32_t scope;
        std::int32_t meaning;
        std::int32_t type;
        ParameterKind kind;
    };
    // The argument types pick the overload: an unsigned literal is a capacity and leaves scope and
    // meaning at 0, while a PM_ value is a meaning from which the scope follows, such as 11 giving
    // scope 2. The argument order differs between kinds: vectors take the capacity first, matrices
    // the meaning first.
    const Case cases[] = {
        {"int(capacity)", [] { return new ShaderParameterInt(4u); }, 0, 0, 5, ParameterKind::Int},
        {"int(meaning)", [] { return new ShaderParameterInt(PM_TEXTURE_STAGE_FIRST); }, 2, 11, 5, ParameterKind::Int},
        {"float(capacity)", [] { return new ShaderParameterFloat(2u); }, 0, 0, 9, ParameterKind::Float},
        {"float(scope, meaning, capacity)", [] { return new ShaderParameterFloat(3, 26, 16); }, 3, 26, 9,
         ParameterKind::Float},
        {"vector3(capacity)", [] { return new ShaderParameterVector3(2u); }, 0, 0, 11, ParameterKind::Vector3},
        {"vector3(capacity, meaning)", [] { return new ShaderParameterVector3(8u, PM_LIGHT_ATTENUATIONS); }, 3, 23,
         11, ParameterKind::Vector3},
        {"vector4(capacity)", [] { return new ShaderParameterVector4(2u); }, 0, 0, 12, ParameterKind::Vector4},
        {"vector4(capacity, meaning)", [] { return new ShaderParameterVector4(8u, PM_LIGHT_POSITIONS); }, 3, 20, 12,
         ParameterKind::Vector4},
        {"matrix4(capacity)", [] { return new ShaderParameterMatrix4(2u); }, 0, 0, 15, ParameterKind::Matrix4},
        {"matrix4(meaning, capacity)", [] { return new ShaderParameterMatrix4(PM_BONE_MATRICES, 20u); }, 2, 32, 15,
         ParameterKind::Matrix4},
        {"vector3 ref", [] { return new ShaderParameterVector3Ref(1, 10); }, 1, 10, 11, ParameterKind::Vector3Ref},
        {"vector4 ref", [] { return new ShaderParameterVector4Ref(2, 27); }, 2, 27, 12, ParameterKind::Vector4Ref},
        {"matrix4 ref", [] { return new ShaderParameterMatrix4Ref(1, 3); }, 1, 3, 15, ParameterKind::Matrix4Ref},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SmartPtr<ShaderParameter> parameter(c.make());
        EXPECT_EQ(parameter->getScope(), c.scope);
        EXPECT_EQ(parameter->getMeaning(), c.meaning);
        EXPECT_EQ(parameter->getParameterType(), c.type);
        // Construction, even with a meaning, is not counted as a change.
        EXPECT_EQ(parameter->getChangeCount(), 0u);
        // The type number alone cannot tell an owning parameter from a reference: Vector3 and
        // Vector3Ref both answer 11, so the kind is checked as well.
        EXPECT_EQ(kindOf(parameter.get()), c.kind);
        // Every kind answers the one type.
        EXPECT_STREQ(parameter->getType().getName(), "ShaderParameter");
    }
}

// setValue compares before it counts: writing 0 over the initial 0 leaves the counter at 0, and
// writing 2 moves it to 1.
TEST(ShaderParameterTest, IntSetValueCountsOnlyRealChanges) {
    // The cast selects the constructor that takes a meaning, which gives a single element. A plain
    // 13u would be read as a capacity of 13.
    SmartPtr<ShaderParameterInt> parameter(new ShaderParameterInt(static_cast<ParameterMeaning>(13)));
    EXPECT_EQ(parameter->getCapacity(), 1u);
    EXPECT_EQ(parameter->getValue(), 0);
    parameter->setValue(0);
    EXPECT_EQ(parameter->getChangeCount(), 0u);
    parameter->setValue(2);
    EXPECT_EQ(parameter->getValue(), 2);
    EXPECT_EQ(parameter->getChangeCount(), 1u);
}

TEST(ShaderParameterTest, FloatSetValueAndResetValueRefCountRealChanges) {
    SmartPtr<ShaderParameterFloat> number(new ShaderParameterFloat(1u));
    number->setValue(0.0f);
    EXPECT_EQ(number->getChangeCount(), 0u);
    // 1.5 is exact in binary, so the plain equality below holds.
    number->setValue(1.5f);
    EXPECT_EQ(number->getValues()[0], 1.5f);
    EXPECT_EQ(number->getChangeCount(), 1u);

    float owned[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    SmartPtr<ShaderParameterVector4Ref> reference(new ShaderParameterVector4Ref(2, 28));
    // The reference already points at the default, so resetting it changes nothing and is not
    // counted.
    reference->resetValueRef();
    EXPECT_EQ(reference->getChangeCount(), 0u);
    reference->setValueRef(owned);
    // Setting the address counts once and going back to the default counts again. The counter
    // follows transitions, so it ends at 2 although the reference is back where it began.
    reference->resetValueRef();
    EXPECT_TRUE(reference->refersToDefault());
    EXPECT_EQ(reference->getChangeCount(), 2u);
}

// Of a capacity of 8 only 3 elements are in use, and the clone gets a capacity of 3. Code that
// clones a parameter cannot later fill it up to the source's capacity.
TEST(ShaderParameterTest, VectorClonesAreSizedByTheUsedCount) {
    SmartPtr<ShaderParameterVector3> three(new ShaderParameterVector3(8u, PM_LIGHT_ATTENUATIONS));
    SmartPtr<ShaderParameterVector4> four(new ShaderParameterVector4(8u, PM_LIGHT_POSITIONS));
    three->setUsedCount(3);
    four->setUsedCount(3);
    // Three elements of three floats make 9 values. They start at 1, so a value that was not
    // copied would show up as a zero.
    for (int k = 0; k < 9; ++k) {
        three->getValues()[k] = static_cast<float>(k + 1);
    }
    // The same three elements take 12 floats here, four to each.
    for (int k = 0; k < 12; ++k) {
        four->getValues()[k] = static_cast<float>(k + 1);
    }
    // One options object serves both clones, as it would when a larger group of objects is cloned
    // together.
    CloningOptions options;
    SmartPtr<ShaderParameterVector3> threeCopy = cloneOf(*three, options);
    SmartPtr<ShaderParameterVector4> fourCopy = cloneOf(*four, options);
    EXPECT_EQ(threeCopy->getCapacity(), 3u);
    EXPECT_EQ(threeCopy->getUsedCount(), 3u);
    EXPECT_EQ(std::vector<float>(threeCopy->getValues(), threeCopy->getValues() + 9),
              std::vector<float>(three->getValues(), three->getValues() + 9));
    EXPECT_EQ(fourCopy->getCapacity(), 3u);
    EXPECT_EQ(fourCopy->getUsedCount(), 3u);
    EXPECT_EQ(std::vector<float>(fourCopy->getValues(), fourCopy->getValues() + 12),
              std::vector<float>(four->getValues(), four->getValues() + 12));
}

// The block is a half-open byte range: an address at its start or inside it is forgotten, one
// exactly at its end is kept. The call is static and is handed no parameter, so it has to find the
// live references by itself.
TEST(ShaderParameterTest, ForgettingABlockMovesOnlyReferencesInsideIt) {
    // Eight floats, so that block + 4 lies past the first range but is still valid storage to
    // point at.
    float block[8] = {};
    SmartPtr<ShaderParameterVector4Ref> last(new ShaderParameterVector4Ref(2, 28));
    SmartPtr<ShaderParameterVector4Ref> pastTheEnd(new ShaderParameterVector4Ref(2, 28));
    last->setValueRef(block + 3);
    pastTheEnd->setValueRef(block + 4);
    // The range covers 16 bytes, floats 0 to 3. block + 3 is the last address inside and block + 4
    // the first outside, hence one reference moved.
    EXPECT_EQ(ShaderParameterReference::forgetValuesIn(block, 4 * sizeof(float)), 1u);
    EXPECT_TRUE(last->refersToDefault());
    EXPECT_EQ(pastTheEnd->getValueRef(), block + 4);
    // The range now spans all 32 bytes. Only one reference is counted, since the other went to the
    // default in the call before.
    EXPECT_EQ(ShaderParameterReference::forgetValuesIn(block, sizeof block), 1u);
    EXPECT_TRUE(pastTheEnd->refersToDefault());
}

TEST(ShaderParameterTest, ArraysStartZeroedWithAUsedCountWithinTheCapacity) {
    SmartPtr<ShaderParameterVector4> sixteen(new ShaderParameterVector4(16u));
    // With more than one element the used count starts at 0, so a writer has to set it before
    // elements count as used.
    EXPECT_EQ(sixteen->getUsedCount(), 0u);
    const float* values = sixteen->getValues();
    ASSERT_NE(values, nullptr);
    // Sixteen elements of four floats, 64 in all, are readable at once, whatever the used count
    // says.
    for (int k = 0; k < 16 * 4; ++k) {
        EXPECT_EQ(values[k], 0.0f) << k;
    }
    // Element 15 begins at float 15 * 4 = 60.
    EXPECT_EQ(sixteen->element(15), values + 60);
    // An index equal to the capacity yields null instead of a pointer one past the end.
    EXPECT_EQ(sixteen->element(16), nullptr);

    SmartPtr<ShaderParameterVector4> one(new ShaderParameterVector4(1u));
    // A single element counts as used from the start, unlike the elements of a larger array.
    EXPECT_EQ(one->getUsedCount(), 1u);

    // Capacity 0 (a driver without shaders sizes the bone matrices so) holds nothing.
    SmartPtr<ShaderParameterMatrix4> none(new ShaderParameterMatrix4(PM_BONE_MATRICES, 0u));
    EXPECT_EQ(none->getUsedCount(), 0u);
    EXPECT_EQ(none->getValues(), nullptr);
    // The request is cut to the capacity and the count really set is returned, so 5 becomes 0
    // here.
    EXPECT_EQ(none->setUsedCount(5), 0u);
    // Cloning must also cope with a source that has no buffer to copy from.
    CloningOptions options;
    SmartPtr<ShaderParameterMatrix4> copy = cloneOf(*none, options);
    EXPECT_EQ(copy->getCapacity(), 0u);
    EXPECT_EQ(copy->getUsedCount(), 0u);

    SmartPtr<ShaderParameterMatrix4> three(new ShaderParameterMatrix4(3u));
    // The same limit on a real array: 7 requested, 3 granted.
    EXPECT_EQ(three->setUsedCount(7), 3u);
    EXPECT_EQ(three->getUsedCount(), 3u);
}

TEST(ShaderParameterTest, MatrixCloneTakesTheUsedElementsOnly) {
    SmartPtr<ShaderParameterMatrix4> source(new ShaderParameterMatrix4(PM_BONE_MATRICES, 20u));
    source->setUsedCount(3);
    float* values = source->getValues();
    ASSERT_NE(values, nullptr);
    // 48 distinct values, 0 to 47, so a shifted or shortened copy cannot compare equal.
    for (int k = 0; k < 3 * 16; ++k) {
        values[k] = static_cast<float>(k);
    }
    // Marks the source as changed, so that the zero expected of the clone shows that the change
    // count is not carried over.
    source->markChanged();
    CloningOptions options;
    SmartPtr<ShaderParameterMatrix4> copy = cloneOf(*source, options);
    // 20 elements were reserved but 3 are used, so the clone holds 3 matrices.
    EXPECT_EQ(copy->getCapacity(), 3u);
    EXPECT_EQ(copy->getUsedCount(), 3u);
    EXPECT_EQ(copy->getChangeCount(), 0u);
    EXPECT_EQ(copy->getScope(), 2);
    EXPECT_EQ(copy->getMeaning(), 32);
    EXPECT_EQ(std::memcmp(copy->getValues(), source->getValues(), 3 * 16 * sizeof(float)), 0);
    // The options remember which clone belongs to which source, so a later lookup finds this copy.
    EXPECT_EQ(options.getClone(*source), copy.get());
}

// Unlike the vector and matrix kinds, these are cloned at full size, whatever part has been
// written.
TEST(ShaderParameterTest, FloatAndIntClonesCopyTheWholeCapacity) {
    SmartPtr<ShaderParameterFloat> source(new ShaderParameterFloat(3, 26, 16));
    ASSERT_NE(source->getValues(), nullptr);
    // Only the last of 16 values is written and no used count is set, so its arrival in the clone
    // proves that the whole capacity was copied.
    source->getValues()[15] = 7.5f;
    CloningOptions options;
    SmartPtr<ShaderParameterFloat> copy = cloneOf(*source, options);
    // Fatal, because the code below reads up to index 15 and would run past a smaller array.
    ASSERT_EQ(copy->getCapacity(), 16u);
    const float* copied = copy->getValues();
    ASSERT_NE(copied, nullptr);
    // Elements nobody wrote are copied as the zeros they were created with.
    for (int i = 0; i < 15; ++i) {
        EXPECT_EQ(copied[i], 0.0f) << i;
    }
    EXPECT_EQ(copied[15], 7.5f);
    EXPECT_EQ(copy->getMeaning(), 26);

    SmartPtr<ShaderParameterInt> ints(new ShaderParameterInt(PM_TEXTURE_STAGE_LAST));
    ints->setValue(4);
    SmartPtr<ShaderParameterInt> intCopy = cloneOf(*ints, options);
    // Fatal, since a failed cast in cloneOf leaves a null pointer that the next lines would
    // dereference.
    ASSERT_NE(intCopy.get(), nullptr);
    EXPECT_EQ(intCopy->getValue(), 4);
    EXPECT_EQ(intCopy->getScope(), 2);
    // The source was changed by setValue, but its clone starts counting at 0.
    EXPECT_EQ(intCopy->getChangeCount(), 0u);
}

TEST(ShaderParameterTest, CopyIntoAnotherKindThrows) {
    SmartPtr<ShaderParameterVector4> source(new ShaderParameterVector4(2u));
    SmartPtr<ShaderParameterVector3> other(new ShaderParameterVector3(2u));
    CloningOptions options;
    // Both sides have a capacity of 2, so the difference in kind is the reason for the exception.
    EXPECT_THROW(source->copyTo(*other, options), ::core::IllegalArgumentException);
}

TEST(ShaderParameterTest, ReferenceClonesShareTheValueUntilItsOwnerForgetsIt) {
    float owned[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    SmartPtr<ShaderParameterVector4Ref> source(new ShaderParameterVector4Ref(2, 28));
    // A new reference is never null: until it is set it points at a default value, which reads as
    // zeros.
    EXPECT_TRUE(source->refersToDefault());
    EXPECT_EQ(source->getValueRef()[3], 0.0f);
    source->setValueRef(owned);
    EXPECT_EQ(source->getChangeCount(), 1u);

    CloningOptions options;
    SmartPtr<ShaderParameterVector4Ref> copy = cloneOf(*source, options);
    EXPECT_EQ(copy->getScope(), 2);
    EXPECT_EQ(copy->getMeaning(), 28);
    // The clone takes over the address, not the four floats, so both parameters depend on the
    // lifetime of the same array.
    EXPECT_EQ(copy->getValueRef(), owned);
    // A write by the owner is seen through both parameters without any call to them.
    owned[1] = 20.0f;
    EXPECT_EQ(source->getValueRef()[1], 20.0f);
    EXPECT_EQ(copy->getValueRef()[1], 20.0f);

    // The owner goes: neither the parameter nor its copy may keep the address.
    EXPECT_EQ(ShaderParameterReference::forgetValuesIn(owned, sizeof owned), 2u);
    EXPECT_TRUE(source->refersToDefault());
    EXPECT_TRUE(copy->refersToDefault());
    // The default is one shared value, so the address itself can be compared.
    EXPECT_EQ(copy->getValueRef(), ShaderParameterVector4Ref::defaultValue());

    SmartPtr<ShaderParameterMatrix4Ref> matrix(new ShaderParameterMatrix4Ref(1, 3));
    const float* identity = matrix->getValueRef();
    for (int k = 0; k < 16; ++k) {
        // k % 5 is 0 for 0, 5, 10 and 15, the diagonal of a 4x4 matrix, so the default matrix is
        // the identity and not zeros.
        EXPECT_EQ(identity[k], k % 5 == 0 ? 1.0f : 0.0f) << k;
    }
    SmartPtr<ShaderParameterVector3Ref> vector(new ShaderParameterVector3Ref(1, 10));
    EXPECT_EQ(vector->getValueRef(), ShaderParameterVector3Ref::defaultValue());
    // The extra parentheses around the expected vector keep the macro from splitting the braced
    // list at its commas.
    EXPECT_EQ(std::vector<float>(vector->getValueRef(), vector->getValueRef() + 3), (std::vector<float>{0, 0, 0}));
}

TEST(ShaderParameterTest, OnlyTheObjectPartIsWrittenAndNoFactoryIsRegistered) {
    SmartPtr<ShaderParameterVector4> parameter(new ShaderParameterVector4(4u, PM_LIGHT_COLORS));
    // Gives the parameter a used element, which must nevertheless leave no trace in the stream.
    parameter->setUsedCount(1);
    norvo::stream::MemoryStream stream;
    SmartPtr<norvo::core::Serializer> serializer(new norvo::core::Serializer());
    parameter->serialize(stream, *serializer);
    const char name[] = "ShaderParameter";
    // Two 32-bit words with the low byte first, 2 and then 15, the length of the name that
    // follows.
    std::vector<std::uint8_t> expected = {2, 0, 0, 0, 15, 0, 0, 0};
    // name has 16 bytes with its terminator. Copying 15 leaves the terminator out, for 23 bytes in
    // all and nothing about capacity, meaning or values.
    expected.insert(expected.end(), name, name + 15);
    EXPECT_EQ(stream.bytes(), expected);

    // Looks through every registered factory by type name, so a registration made anywhere in the
    // program would be noticed.
    for (const auto& entry : norvo::core::ObjectFactoryRegistry::instance().entries()) {
        EXPECT_STRNE(entry.first->getName(), "ShaderParameter");
    }
}

TEST(ShaderParameterTest, GlobalTableHoldsOneEntryPerMeaningAsItsRowSays) {
    GlobalParameters& table = GlobalParameters::instance();
    // Fatal, because the loop below indexes the rows and the three arrays up to 33.
    ASSERT_EQ(GlobalParameters::rows().size(), 34u);
    // Expected kinds by meaning, written out independently of the rows.
    using K = ParameterKind;
    // The index is the meaning. The last slot, 33, is the end marker and has no kind.
    const K kinds[34] = {K::Float,      K::Float,      K::Matrix4Ref, K::Matrix4Ref, K::Matrix4Ref, K::Matrix4Ref,
                         K::Matrix4Ref, K::Matrix4Ref, K::Matrix4Ref, K::Matrix4,    K::Vector3Ref, K::Int,
                         K::Int,        K::Int,        K::Int,        K::Int,        K::Int,        K::Int,
                         K::Int,        K::Int,        K::Vector4,    K::Vector4,    K::Vector4,    K::Vector3,
                         K::Vector4,    K::Vector4,    K::Float,      K::Vector4Ref, K::Vector4Ref, K::Vector4Ref,
                         K::Vector4Ref, K::Float,      K::Matrix4,    K::None};
    const std::int32_t scopes[34] = {0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 1, 2, 2, 2, 2, 2, 2,
                                     2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 2, 2, 2, 2, 2, 2, 0};
    // The elements each entry starts with (the renderer resizes 20 to 26 and 32).
    const std::uint32_t elements[34] = {1, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 1, 1, 1, 1, 1,
                                        1, 1, 1, 0, 0, 0, 0, 1, 16, 16, 0, 0, 0, 0, 1, 20, 0};
    for (std::int32_t meaning = 0; meaning < 34; ++meaning) {
        SCOPED_TRACE(meaning);
        const GlobalParameters::Row& row = GlobalParameters::rows()[static_cast<std::size_t>(meaning)];
        EXPECT_EQ(row.meaning, meaning);
        // The row's count is compared, not the capacity of the live entry, which an earlier resize
        // may have changed.
        EXPECT_EQ(row.elements, elements[meaning]);
        ShaderParameter* entry = table.get(meaning);
        // Renderer initialisation may have created 20 to 23 already.
        if (row.kind == K::None && meaning != PM_END) {
            EXPECT_TRUE(entry == nullptr || kindOf(entry) == kinds[meaning]);
        } else {
            // The end marker takes this branch too: its entry is null, and kindOf has to answer
            // None for a null pointer.
            EXPECT_EQ(kindOf(entry), kinds[meaning]);
        }
        if (entry != nullptr) {
            EXPECT_EQ(entry->getMeaning(), meaning);
            EXPECT_EQ(entry->getScope(), scopes[meaning]);
        }
    }
    EXPECT_EQ(table.get(PM_END), nullptr);
    // Entry 9 is never written: one zero matrix.
    auto* unused = table.getAs<ShaderParameterMatrix4>(PM_UNUSED_MATRIX);
    ASSERT_NE(unused, nullptr);
    EXPECT_EQ(unused->getCapacity(), 1u);
    const float* matrix = unused->getValues();
    ASSERT_NE(matrix, nullptr);
    for (int k = 0; k < 16; ++k) {
        EXPECT_EQ(matrix[k], 0.0f);
    }
}

TEST(ShaderParameterTest, LookupsByMeaningCheckRangeAndKind) {
    GlobalParameters& table = GlobalParameters::instance();
    // Values below zero and from 34 upwards must give null without touching the array. 34 is the
    // first index past the last row.
    for (std::int32_t meaning : {-1, 34, 1000, INT32_MIN}) {
        EXPECT_EQ(table.get(meaning), nullptr) << meaning;
    }
    for (std::int32_t meaning = 0; meaning < 34; ++meaning) {
        // The meanings 11 to 19 are the texture stages. Any other meaning, even that of another
        // valid entry, must give no binding.
        const bool stage = meaning >= 11 && meaning <= 19;
        EXPECT_EQ(table.stageBinding(meaning) != nullptr, stage) << meaning;
    }
    EXPECT_EQ(table.stageBinding(-5), nullptr);
    // getAs checks the kind and gives null on a mismatch. The frame time is a Float, so asking for
    // an Int fails while the next line succeeds.
    EXPECT_EQ(table.getAs<ShaderParameterInt>(PM_FRAME_TIME), nullptr);
    EXPECT_NE(table.getAs<ShaderParameterFloat>(PM_FRAME_TIME), nullptr);
}

TEST(ShaderParameterTest, ResizingReplacesThePerLightAndBoneEntries) {
    GlobalParameters& table = GlobalParameters::instance();
    // The first argument sizes the per-light entries, the second the bone matrices.
    table.resize(8, 64);
    for (std::int32_t meaning : {20, 21, 22, 25}) {
        auto* entry = table.getAs<ShaderParameterVector4>(meaning);
        ASSERT_NE(entry, nullptr) << meaning;
        EXPECT_EQ(entry->getCapacity(), 8u);
        // The new entries have room for 8 elements but none in use, so writers have to set the
        // count again after a resize.
        EXPECT_EQ(entry->getUsedCount(), 0u);
        EXPECT_EQ(entry->getScope(), 3);
    }
    // Checked through getAs first, since globalEntry hands out a reference and not a pointer that
    // could be tested.
    ASSERT_NE(table.getAs<ShaderParameterVector3>(23), nullptr);
    EXPECT_EQ(globalEntry<ShaderParameterVector3>(23).getCapacity(), 8u);
    ASSERT_NE(table.getAs<ShaderParameterFloat>(26), nullptr);
    EXPECT_EQ(globalEntry<ShaderParameterFloat>(26).getCapacity(), 8u);
    ASSERT_NE(table.getAs<ShaderParameterMatrix4>(32), nullptr);
    EXPECT_EQ(globalEntry<ShaderParameterMatrix4>(32).getCapacity(), 64u);

    // The table keeps the only reference the writers reach: a held old entry
    // is no longer the table's.
    SmartPtr<ShaderParameter> old(table.get(20));
    // old keeps the former entry alive across this call, so the new one cannot land on the same
    // address and the comparison below is meaningful. The second argument, 0, leaves the bone
    // entry present but empty.
    table.resize(2, 0);
    EXPECT_NE(table.get(20), old.get());
    EXPECT_EQ(globalEntry<ShaderParameterMatrix4>(32).getCapacity(), 0u);
    EXPECT_EQ(globalEntry<ShaderParameterMatrix4>(32).getUsedCount(), 0u);

    // Right meaning, wrong kind: entry 20 has to stay a Vector4.
    EXPECT_THROW(table.replace(20, new ShaderParameterVector3(2u, PM_LIGHT_POSITIONS)),
                 ::core::IllegalArgumentException);
    // Right kind, wrong meaning: the parameter's own meaning has to match the slot it is put into.
    EXPECT_THROW(table.replace(20, new ShaderParameterVector4(2u, PM_SPOT_DIRECTIONS)),
                 ::core::IllegalArgumentException);
    // The end marker is a valid index for get, which answers null, but nothing may be stored
    // there.
    EXPECT_THROW(table.replace(33, new ShaderParameterFloat(1u)), ::core::IllegalArgumentException);
    EXPECT_THROW(table.replace(-1, nullptr), ::core::IllegalArgumentException);
    // The table outlives this test, so the tiny sizes 2 and 0 are not left behind for later users.
    table.resize(8, 64);
}

} // namespace
