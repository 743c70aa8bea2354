// The shared default properties, how they differ from what a pass requests
// by default, property sets' slots, deep copies with a mask and clones.

#include "PropertyStreams.h"

#include "renderer/State.h"
#include "scene/properties/AlphaProperty.h"
#include "scene/properties/CullProperty.h"
#include "scene/properties/DepthProperty.h"
#include "scene/properties/MaterialProperty.h"
#include "scene/properties/PolygonProperty.h"
#include "scene/properties/PropertySet.h"
#include "scene/properties/TextureProperty.h"
#include "texture/Texture.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace norvo::test {
namespace {

using scene::Property;
using scene::PropertySet;
using namespace scene::properties;

// Pins the property defaults down as plain values, then tests the PropertySet slots that fall back
// on them, and last the copies and clones. An unset slot points at the one shared object that
// Property::getDefault() returns for its kind, so the set tests compare pointers more than fields.
// setProperty() files a property under its own kind, while copyFrom() shares or clones slot by
// slot according to a mask. Clones are compared through the bytes they write. The kind numbers 0
// to 5, checked first, are what the slots and mask bits count by.
TEST(PropertyDefaultsTest, OneSharedDefaultPerKindInKindOrder) {
    // Indexed by kind, so the order here is the kind numbering, and the list needs one entry for
    // each of kKindCount kinds.
    const char* const types[] = {"AlphaProperty",  "MaterialProperty", "CullProperty",
                                 "DepthProperty",  "PolygonProperty",  "TextureProperty"};
    for (std::int32_t kind = 0; kind < Property::kKindCount; ++kind) {
        SCOPED_TRACE("kind " + std::to_string(kind));
        Property* property = Property::getDefault(kind);
        ASSERT_NE(property, nullptr);
        // A second call must return the same object, not an equal one: sets recognise an unset
        // slot by it.
        EXPECT_EQ(property, Property::getDefault(kind));
        EXPECT_EQ(property->getKind(), kind);
        EXPECT_STREQ(property->getType().getName(), types[kind]);
        EXPECT_TRUE(property->getType().isA(Property::sType));
        EXPECT_EQ(property->getName(), "");
        EXPECT_TRUE(property->isDefault());
    }
    // -1 and 6 lie just outside the valid kinds 0 to 5 and give null.
    EXPECT_EQ(Property::getDefault(-1), nullptr);
    EXPECT_EQ(Property::getDefault(6), nullptr);
    // A new property has the default field values but is not the shared object, so isDefault() is
    // about identity, not about content.
    EXPECT_FALSE(AlphaProperty().isDefault());
}

// The property defaults are not the pass defaults: a pass that applies a
// default property changes the state set.
TEST(PropertyDefaultsTest, DefaultsDifferFromThePassDefaultsWhereTheyShould) {
    const AlphaProperty alpha;
    const renderer::AlphaRecord alphaPass;
    const renderer::BlendRecord blendPass;
    // The expected values are written as numbers, so renumbering an enumeration fails here, where
    // a comparison with the enumerators would still pass.
    EXPECT_EQ((std::vector<std::int32_t>{alpha.mTestEnabled, alpha.mFunction, alpha.mBlendEnabled, alpha.mSource,
                                         alpha.mDestination}),
              (std::vector<std::int32_t>{0, 6, 0, 6, 8}));
    EXPECT_EQ(alpha.mReference, 0.0f);
    // The same fields as a pass starts with them: function 7 against the property's 6, and blend
    // factors 1 and 0 against 6 and 8.
    EXPECT_EQ((std::vector<std::int32_t>{alphaPass.mFunction, blendPass.mSource, blendPass.mDestination}),
              (std::vector<std::int32_t>{7, 1, 0}));

    const MaterialProperty material;
    const renderer::MaterialRecord materialPass;
    // Applying the default material turns lighting on for a pass that starts with it off.
    EXPECT_TRUE(material.mLighting);
    EXPECT_FALSE(materialPass.mLighting);
    EXPECT_EQ(std::vector<float>(material.mAmbient, material.mAmbient + 4), (std::vector<float>{0, 0, 0, 1}));
    EXPECT_EQ(std::vector<float>(material.mDiffuse, material.mDiffuse + 4), (std::vector<float>{1, 1, 1, 1}));
    EXPECT_EQ(std::vector<float>(material.mEmission, material.mEmission + 4), (std::vector<float>{0, 0, 0, 1}));
    // The last component is the shininess, 32 here, while the record's shininess() starts at 0.
    EXPECT_EQ(std::vector<float>(material.mSpecular, material.mSpecular + 4), (std::vector<float>{1, 1, 1, 32}));
    EXPECT_EQ(material.mColorMask, 3);
    EXPECT_EQ(materialPass.shininess(), 0.0f);

    const CullProperty cull;
    const renderer::CullRecord cullPass;
    EXPECT_EQ((std::vector<std::int32_t>{cull.mCullEnabled, cull.mFace, cull.mScissorEnabled, cull.mScissorX,
                                         cull.mScissorY, cull.mScissorWidth, cull.mScissorHeight}),
              (std::vector<std::int32_t>{1, 1, 0, 0, 0, 0, 0}));
    // Culling is on in the property and off in the pass.
    EXPECT_FALSE(cullPass.mCullEnabled);

    const DepthProperty depth;
    const renderer::DepthRecord depthPass;
    EXPECT_EQ((std::vector<std::int32_t>{depth.mEnabled, depth.mWriteEnabled, depth.mCustomRange, depth.mFunction}),
              (std::vector<std::int32_t>{1, 1, 0, 3}));
    EXPECT_EQ((std::vector<float>{depth.mNear, depth.mFar}), (std::vector<float>{0, 1}));
    // Compare with the property above: depth testing is off here and the function is 1, not 3.
    EXPECT_EQ((std::vector<std::int32_t>{depthPass.mEnabled, depthPass.mFunction}), (std::vector<std::int32_t>{0, 1}));

    const PolygonProperty polygon;
    const renderer::PolygonRecord polygonPass;
    EXPECT_EQ((std::vector<std::int32_t>{polygon.mFace, polygon.mMode, polygon.mOffsetModes}),
              (std::vector<std::int32_t>{2, 2, 0}));
    EXPECT_EQ((std::vector<float>{polygon.mOffsetFactor, polygon.mOffsetUnits}), (std::vector<float>{1, 1}));
    // The property starts with factor and units at 1, the record with both at 0.
    EXPECT_EQ((std::vector<float>{polygonPass.mOffsetFactor, polygonPass.mOffsetUnits}), (std::vector<float>{0, 0}));

    const TextureProperty textures;
    for (std::int32_t i = 0; i < TextureProperty::kStageCount; ++i) {
        SCOPED_TRACE("stage " + std::to_string(i));
        EXPECT_EQ(textures.getStage(i)->getMode(), texture::Stage::kModeModulate);
        // The meaning depends on the stage's position: stage 0 has 11 and stage 8 has 19.
        EXPECT_EQ(textures.getStage(i)->getMeaning(), 11 + i);
        EXPECT_EQ(textures.getStage(i)->getTexture(), nullptr);
    }
    // Valid stages run from 0 to 8; the neighbours on both sides give null.
    EXPECT_EQ(textures.getStage(-1), nullptr);
    EXPECT_EQ(textures.getStage(9), nullptr);
}

TEST(PropertySetTest, SlotsStartAsDefaultsAndTakePropertiesByKind) {
    PropertySet set;
    for (std::int32_t kind = 0; kind < Property::kKindCount; ++kind) {
        EXPECT_EQ(set.getProperty(kind), Property::getDefault(kind));
        EXPECT_FALSE(set.isSet(kind));
    }
    EXPECT_EQ(set.getProperty(-1), nullptr);
    EXPECT_EQ(set.getProperty(6), nullptr);
    // A kind out of range simply counts as not set.
    EXPECT_FALSE(set.isSet(6));

    ::core::SmartPtr<DepthProperty> depth(new DepthProperty("depth"));
    // No kind is passed: the property's own kind picks the slot.
    set.setProperty(depth.get());
    EXPECT_EQ(set.getProperty(Property::KIND_DEPTH), depth.get());
    EXPECT_TRUE(set.isSet(Property::KIND_DEPTH));
    EXPECT_FALSE(set.isSet(Property::KIND_ALPHA));
    // Null is ignored and does not clear the slot; resetProperty() is the way to do that.
    set.setProperty(nullptr);
    EXPECT_EQ(set.getProperty(Property::KIND_DEPTH), depth.get());
    // One reference is the local pointer's and one is the set's, so the null call neither dropped
    // nor added any.
    EXPECT_EQ(depth->getRefCount(), 2);

    // Putting a default back counts as not set.
    set.setProperty(Property::getDefault(Property::KIND_DEPTH));
    EXPECT_FALSE(set.isSet(Property::KIND_DEPTH));
    // The set let go of its reference when the default took the slot.
    EXPECT_EQ(depth->getRefCount(), 1);
    set.setProperty(depth.get());
    // Ends in the same state as putting the default back by hand.
    set.resetProperty(Property::KIND_DEPTH);
    EXPECT_FALSE(set.isSet(Property::KIND_DEPTH));
}

TEST(PropertySetTest, OnlySetSlotsAreHandedOutWritable) {
    // The default of a kind is shared by every set in the process: an unset
    // slot is read only, so that no caller can change all frames at once.
    static_assert(std::is_same_v<decltype(std::declval<const PropertySet&>().getProperty(0)), const Property*>);
    PropertySet a;
    PropertySet b;
    // Unlike getProperty(), which hands out the shared default here, this gives null for an unset
    // slot, so callers must check.
    EXPECT_EQ(a.getWritableProperty(Property::KIND_ALPHA), nullptr);
    ::core::SmartPtr<AlphaProperty> blend(new AlphaProperty("blend"));
    a.setProperty(blend.get());
    ASSERT_EQ(a.getWritableProperty(Property::KIND_ALPHA), blend.get());
    // The cast is valid because the alpha slot holds only properties of that kind. The write
    // reaches blend itself, as the set keeps the object and no copy.
    static_cast<AlphaProperty*>(a.getWritableProperty(Property::KIND_ALPHA))->mBlendEnabled = true;
    EXPECT_TRUE(blend->mBlendEnabled);
    // Set b still shows the shared default, which the write through a must not have touched.
    const auto* other = dynamic_cast<const AlphaProperty*>(b.getProperty(Property::KIND_ALPHA));
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(other->mBlendEnabled);
    EXPECT_TRUE(other->isDefault());
    EXPECT_EQ(a.getWritableProperty(-1), nullptr);
    EXPECT_EQ(a.getWritableProperty(6), nullptr);

    // Takes over one slot by sharing: both sets now point at blend, and a change through either
    // would show in both.
    b.setPropertyFrom(a, Property::KIND_ALPHA);
    EXPECT_EQ(b.getProperty(Property::KIND_ALPHA), blend.get());
    EXPECT_TRUE(b.isAnySet());
    EXPECT_FALSE(PropertySet().isAnySet());
}

TEST(PropertySetTest, CopiesShareAndTheMaskClonesOnlySetKinds) {
    PropertySet source;
    ::core::SmartPtr<AlphaProperty> alpha(new AlphaProperty("alpha"));
    // Moved off its default so that the clone below can be seen to carry fields and not just start
    // afresh.
    alpha->mFunction = renderer::CMP_LESS;
    ::core::SmartPtr<DepthProperty> depth(new DepthProperty("depth"));
    source.setProperty(alpha.get());
    source.setProperty(depth.get());

    PropertySet shared;
    // Without a mask nothing is cloned: all six slots, set or default, end up with the source's
    // pointers.
    shared.copyFrom(source);
    for (std::int32_t kind = 0; kind < Property::kKindCount; ++kind) {
        EXPECT_EQ(shared.getProperty(kind), source.getProperty(kind)) << "kind " << kind;
    }

    // Bits 0 (alpha, set) and 2 (cull, default): alpha is cloned, the
    // default cull and the unmasked depth are shared.
    PropertySet deep;
    // 0x0005 is binary 101. Depth is kind 3, whose bit would be 0x0008, so it stays shared.
    deep.copyFrom(source, 0x0005);
    const auto* clone = dynamic_cast<const AlphaProperty*>(deep.getProperty(Property::KIND_ALPHA));
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(clone, alpha.get());
    EXPECT_EQ(clone->getName(), "alpha");
    EXPECT_EQ(clone->mFunction, renderer::CMP_LESS);
    // The slot of deep is the sole owner: cloning must not leave an extra reference behind, or the
    // clone would never be freed.
    EXPECT_EQ(clone->getRefCount(), 1);
    EXPECT_EQ(deep.getProperty(Property::KIND_CULL), Property::getDefault(Property::KIND_CULL));
    EXPECT_EQ(deep.getProperty(Property::KIND_DEPTH), depth.get());
}

// Gives every field of a simple kind a value of its own, unlike its default
// and unlike every other field, through the same field list the stream uses:
// a copyTo that drops any one field writes different bytes.
class FieldChanger {
public:
    // Flipped and not counted, since a flag has just one other value.
    void flag(bool& value) { value = !value; }
    void raw(std::int32_t& value) { value += next(); }
    void int32(std::int32_t& value) { value += next(); }
    // Steps of 0.5 are exact in a float at this size, so different counts stay different after the
    // addition.
    void real(float& value) { value += 0.5f * static_cast<float>(next()); }
    // Taken as a reference to an array of four, so the loop knows its length and each component
    // gets a step of its own.
    void block(float (&values)[4]) {
        for (float& value : values) {
            real(value);
        }
    }
    // Kept within 0 to 255, the range of one byte: 250 with a step of 10 gives 260, which wraps to
    // 4.
    void byte(std::int32_t& value) { value = (value + next()) & 0xFF; }

private:
    // Counts up before returning, so the first step is 1. A step of 0 would leave a field at its
    // default.
    int next() { return ++mCount; }
    int mCount = 0;
};

// Works for any class with a static visitFields(property, visitor). The changer is new on each
// call, so the steps start at 1 again for each property.
template <typename T>
void changeEveryField(T& property) {
    FieldChanger changer;
    T::visitFields(property, changer);
}

// The five simple kinds are changed through their field lists; the texture property is filled by
// hand, on two of its stages.
TEST(PropertyCloneTest, EveryKindClonesItsClassNameAndFields) {
    core::CloningOptions options;
    AlphaProperty alpha("a");
    changeEveryField(alpha);
    MaterialProperty material("m");
    changeEveryField(material);
    CullProperty cull("c");
    changeEveryField(cull);
    DepthProperty depth("d");
    changeEveryField(depth);
    PolygonProperty polygon("p");
    changeEveryField(polygon);
    TextureProperty textures("t");
    ::core::SmartPtr<texture::Texture> brick(new texture::Texture("brick"));
    // Stage 8 is the last one, so a copy loop that stops one short would lose this texture.
    textures.getStage(8)->setTexture(brick.get());
    textures.getStage(8)->setScale(3);
    textures.getStage(8)->setMeaning(19);
    textures.getStage(2)->setMatrixEnabled(false);
    // Set on the stage whose matrix was just disabled, to show later that the clone copies the
    // matrix regardless of the flag.
    textures.getStage(2)->getMatrix().mMatrix[3][0] = 5.0f;

    // Held as base pointers, so each clone() call has to find the right class by itself.
    const Property* sources[] = {&alpha, &material, &cull, &depth, &polygon, &textures};
    for (const Property* source : sources) {
        SCOPED_TRACE(source->getType().getName());
        ::core::SmartPtr<core::Object> copy(source->clone(options));
        ASSERT_TRUE(copy);
        // Compares the addresses of the type objects: the clone must be of exactly the same class,
        // not merely a related one.
        EXPECT_EQ(&copy->getType(), &source->getType());
        auto* property = dynamic_cast<Property*>(copy.get());
        ASSERT_NE(property, nullptr);
        EXPECT_EQ(property->getName(), source->getName());
        EXPECT_EQ(property->getKind(), source->getKind());
        // The clone writes the same fields (the name and type included), and
        // none of them is a default's.
        EXPECT_EQ(writeShared(*property, false).bytes, writeShared(*source, false).bytes);
        EXPECT_NE(writeShared(*property, false).bytes, writeShared(*Property::getDefault(source->getKind()), false).bytes);
    }
    ::core::SmartPtr<core::Object> copy(textures.clone(options));
    // A cast to a reference throws on the wrong class, which fails the test without a separate
    // null check.
    const auto& clone = dynamic_cast<const TextureProperty&>(*copy);
    // The texture is shared with the clone, but the stage holding it is not. With a shared stage,
    // changing the clone would change the original too.
    EXPECT_EQ(clone.getStage(8)->getTexture(), brick.get());
    EXPECT_NE(clone.getStage(8), textures.getStage(8));
    EXPECT_EQ(clone.getStage(8)->getScale(), 3);
    EXPECT_EQ(clone.getStage(8)->getMeaning(), 19);
    // The matrix travels even while disabled.
    EXPECT_EQ(clone.getStage(2)->getMatrix().mMatrix[3][0], 5.0f);
}

} // namespace
} // namespace norvo::test
