// Properties applied to the renderer's state set on the recording OpenGL:
// the fields land in the requested records, and enumerations read from a
// stream outside the state tables reach OpenGL as the tables' defaults.

#include "PropertyStreams.h"

#include "renderer/FakeDevice.h"
#include "renderer/gl/GLRenderer.h"
#include "renderer/gl/GLStateSet.h"
#include "scene/properties/AlphaProperty.h"
#include "scene/properties/CullProperty.h"
#include "scene/properties/DepthProperty.h"
#include "scene/properties/MaterialProperty.h"
#include "scene/properties/PolygonProperty.h"
#include "scene/properties/TextureProperty.h"
#include "texture/Texture.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace norvo::test {
namespace {

using renderer::StateSet;
using renderer::gl::GLRenderer;
using renderer::gl::GLStateSet;
using namespace scene::properties;
using Calls = std::vector<std::string>;

// Tests properties against a renderer that runs on a fake OpenGL which records its calls. Each
// test gets its state set from create(), lets properties write their fields into it with
// applyTo(), then checks either the requested records or the calls that apply() returns. The fake
// device sits in mDevice while the renderer is reached through Renderer::getInstance(), so the two
// have to come and go together. shutdown() sees to that, and both create() and TearDown() go
// through it. A state set reference is good only until the next create().
class PropertyApplyTest : public PropertyTest {
protected:
    // The renderer and its device go first, then the base fixture, the reverse of the order they
    // came up in.
    void TearDown() override {
        shutdown();
        PropertyTest::TearDown();
    }

    // The renderer goes before the fake device it runs on.
    void shutdown() {
        // The check lets shutdown() run where there is no renderer, as in the first create() of a
        // test.
        if (renderer::Renderer::getInstance() != nullptr) {
            renderer::Renderer::getInstance()->shutdown();
        }
        // Resetting an empty optional does nothing, so this line needs no check of its own.
        mDevice.reset();
    }

    // A renderer on a fresh fake device (OpenGL as a new context has it).
    GLStateSet& create() {
        // Has to come before emplace(), which would destroy the old device while the old renderer
        // still ran on it.
        shutdown();
        testing::FakeDevice& device = mDevice.emplace();
        GLRenderer::create({0, 1}, renderer::RendererSettings{}, device.windowing, device.driver);
        // The unchecked cast rests on the call just above, which made the instance a GLRenderer.
        GLStateSet& states = *static_cast<GLRenderer&>(*renderer::Renderer::getInstance()).getStateSet();
        states.apply(StateSet::kAll); // settles what initialisation left requested
        return states;
    }

    // Returns just the calls this one apply() made: the log is cleared first and copied out
    // afterwards, so a later call cannot change a result already taken. The bits choose which
    // groups of state are sent.
    static Calls apply(GLStateSet& states, std::uint32_t bits) {
        // Dereferenced without a check, so create() must have run before.
        fakes::FakeGL& gl = *fakes::FakeGL::current();
        gl.clearCalls();
        states.apply(bits);
        return gl.mCalls;
    }

    // A property read from a record with those field bytes.
    static ::core::SmartPtr<scene::Property> read(const char* type, const Bytes& fields) {
        const Encoder e(false);
        ReadResult result = readRecord(e.record(type, 0, 2, e.propertyBody(type, "hostile", fields)).vec(), false);
        // The cast gives null if nothing was read or the object is no property, so callers must
        // test the pointer before use.
        return ::core::SmartPtr<scene::Property>(dynamic_cast<scene::Property*>(result.object));
    }

    // Empty until create(); an optional, so that one test can destroy the device and build a fresh
    // one several times.
    std::optional<testing::FakeDevice> mDevice;
};

// Looks at requested() alone and never at the call log: what counts here is that each field
// arrives in the right member of the right record.
TEST_F(PropertyApplyTest, FieldsLandInTheRequestedRecords) {
    GLStateSet& states = create();

    AlphaProperty alpha;
    alpha.mTestEnabled = true;
    alpha.mFunction = renderer::CMP_GREATER;
    alpha.mReference = 0.25f;
    alpha.mBlendEnabled = true;
    alpha.mSource = renderer::BLEND_ONE;
    alpha.mDestination = renderer::BLEND_DST_COLOR;
    alpha.applyTo(states);
    const renderer::AlphaRecord& a = states.getAlphaState().requested();
    // Flags and enumerators are turned into floats so that one comparison covers the whole record
    // and a failure prints all of it.
    EXPECT_EQ((std::vector<float>{float(a.mEnabled), float(a.mFunction), a.mReference}),
              (std::vector<float>{1, renderer::CMP_GREATER, 0.25f}));
    const renderer::BlendRecord& b = states.getBlendState().requested();
    EXPECT_EQ((std::vector<std::int32_t>{b.mEnabled, b.mSource, b.mDestination}),
              (std::vector<std::int32_t>{1, renderer::BLEND_ONE, renderer::BLEND_DST_COLOR}));

    MaterialProperty material;
    material.mLighting = false;
    // Each colour array changes a different component, save that ambient and specular share index
    // 0 with different values. A mix-up of arrays or components therefore shows, and the untouched
    // components must still hold the property's defaults.
    material.mAmbient[0] = 0.5f;
    material.mDiffuse[1] = 0.25f;
    material.mEmission[2] = 0.75f;
    material.mSpecular[0] = 0.125f;
    material.setShininess(64.0f);
    material.mColorMask = MaterialProperty::kAlphaWrites;
    material.applyTo(states);
    const renderer::MaterialRecord& m = states.getMaterialState().requested();
    EXPECT_FALSE(m.mLighting);
    EXPECT_EQ(std::vector<float>(m.mAmbient, m.mAmbient + 4), (std::vector<float>{0.5f, 0, 0, 1}));
    EXPECT_EQ(std::vector<float>(m.mDiffuse, m.mDiffuse + 4), (std::vector<float>{1, 0.25f, 1, 1}));
    EXPECT_EQ(std::vector<float>(m.mEmission, m.mEmission + 4), (std::vector<float>{0, 0, 0.75f, 1}));
    // The fourth specular component carries the shininess, so setShininess(64) turns the default
    // {1, 1, 1, 32} into {0.125, 1, 1, 64}.
    EXPECT_EQ(std::vector<float>(m.mSpecular, m.mSpecular + 4), (std::vector<float>{0.125f, 1, 1, 64}));
    // Property and record each declare their own kAlphaWrites; this holds the two to the same
    // meaning.
    EXPECT_EQ(m.mColorMask, renderer::MaterialRecord::kAlphaWrites);

    CullProperty cull;
    cull.mCullEnabled = false;
    cull.mFace = renderer::FACE_FRONT;
    cull.mScissorEnabled = true;
    // Four different numbers, so that swapping position and size, or x and y, cannot go unnoticed.
    cull.mScissorX = 1;
    cull.mScissorY = 2;
    cull.mScissorWidth = 3;
    cull.mScissorHeight = 4;
    cull.applyTo(states);
    const renderer::CullRecord& c = states.getCullState().requested();
    EXPECT_EQ((std::vector<std::int32_t>{c.mCullEnabled, c.mFace, c.mScissorEnabled, c.mX, c.mY, c.mWidth, c.mHeight}),
              (std::vector<std::int32_t>{0, renderer::FACE_FRONT, 1, 1, 2, 3, 4}));

    DepthProperty depth;
    depth.mEnabled = false;
    depth.mWriteEnabled = false;
    depth.mCustomRange = true;
    depth.mFunction = renderer::CMP_EQUAL;
    // Both depths are exact in binary, so comparing them with EXPECT_EQ is sound.
    depth.mNear = 0.5f;
    depth.mFar = 0.625f;
    depth.applyTo(states);
    const renderer::DepthRecord& d = states.getDepthState().requested();
    EXPECT_EQ((std::vector<float>{float(d.mEnabled), float(d.mWriteEnabled), float(d.mCustomRange),
                                  float(d.mFunction), d.mNear, d.mFar}),
              (std::vector<float>{0, 0, 1, renderer::CMP_EQUAL, 0.5f, 0.625f}));

    PolygonProperty polygon;
    polygon.mFace = renderer::FACE_FRONT;
    polygon.mMode = renderer::POLYGON_POINT;
    polygon.mOffsetModes = renderer::OFFSET_LINE;
    polygon.mOffsetFactor = 3.0f;
    polygon.mOffsetUnits = 4.0f;
    polygon.applyTo(states);
    const renderer::PolygonRecord& p = states.getPolygonState().requested();
    EXPECT_EQ((std::vector<float>{float(p.mFace), float(p.mMode), float(p.mOffsetModes), p.mOffsetFactor,
                                  p.mOffsetUnits}),
              (std::vector<float>{renderer::FACE_FRONT, renderer::POLYGON_POINT, renderer::OFFSET_LINE, 3, 4}));

    // Stage i of the property goes to unit i; units the property does not
    // have keep their request.
    TextureProperty textures;
    ::core::SmartPtr<texture::Texture> brick(new texture::Texture("brick"));
    textures.getStage(1)->setTexture(brick.get());
    textures.getStage(1)->setMode(texture::Stage::kModeAdd);
    renderer::TextureState& unitStates = states.getTextureState();
    // An ASSERT, since the lines below dereference the stage of unit 1.
    ASSERT_GE(unitStates.getUnitCount(), 2) << "the fake OpenGL offers fewer than two texture units";
    textures.applyTo(states);
    EXPECT_EQ(unitStates.getStage(1)->getTexture(), brick.get());
    EXPECT_EQ(unitStates.getStage(1)->getMode(), texture::Stage::kModeAdd);
    EXPECT_EQ(unitStates.getStage(0)->getTexture(), nullptr);
    EXPECT_EQ(unitStates.getStage(0)->getMode(), texture::Stage::kModeModulate);
    // Done while the texture and the renderer both still exist: the locals end with this body, and
    // the renderer ends later in TearDown().
    unitStates.releaseTextures();
}

TEST_F(PropertyApplyTest, EveryUnitTheStateHasTakesItsStage) {
    // A texture on each of the nine stages: units 0 .. min(9, units) - 1
    // take theirs, the last one included; units beyond keep their request.
    GLStateSet& states = create();
    renderer::TextureState& unitStates = states.getTextureState();
    const std::int32_t units = unitStates.getUnitCount();
    ASSERT_GE(units, 2) << "the fake OpenGL offers fewer than two texture units";
    TextureProperty textures;
    // Keeps the textures alive through the checks, with index i holding the texture of stage i.
    std::vector<::core::SmartPtr<texture::Texture>> made;
    for (std::int32_t i = 0; i < TextureProperty::kStageCount; ++i) {
        made.emplace_back(new texture::Texture("unit" + std::to_string(i)));
        textures.getStage(i)->setTexture(made.back().get());
    }
    textures.applyTo(states);
    for (std::int32_t i = 0; i < units; ++i) {
        SCOPED_TRACE("unit " + std::to_string(i));
        ASSERT_NE(unitStates.getStage(i), nullptr);
        // With 4 units, units 0 to 3 expect textures 0 to 3 and stages 4 to 8 go nowhere. With 16
        // units, units 0 to 8 expect theirs and 9 to 15 expect null, as nothing was requested for
        // them on a fresh renderer.
        const texture::Texture* expected =
            i < TextureProperty::kStageCount ? made[static_cast<std::size_t>(i)].get() : nullptr;
        EXPECT_EQ(unitStates.getStage(i)->getTexture(), expected);
    }
    // One past the last unit gives null, not a stage.
    EXPECT_EQ(unitStates.getStage(units), nullptr);
    unitStates.releaseTextures();
}

// Follows a bad value the whole way: bytes become a property in read(), applyTo() turns it into a
// request, and apply() must send OpenGL a valid enumerator in its place.
TEST_F(PropertyApplyTest, EnumerationsOutsideTheTablesReachOpenGLAsTheDefaults) {
    const Encoder e(false);
    struct Case {
        const char* what;
        const char* type;
        Bytes fields;
        std::uint32_t bits;
        Calls first;
    };
    // The call lists are compared in order, so blending is expected before the alpha test although
    // the alpha fields come first in the record. Fields that ask for what a new context already
    // has produce no call: the depth record goes on after its function with 1, 0, 0.0 and 1.0, yet
    // only the enable and the function are listed.
    const Case cases[] = {
        {"alpha function 12, factors -1 and 15", "AlphaProperty",
         Bytes().add(e.byte(1)).add(e.raw4(12)).add(e.f32(0.5f)).add(e.byte(1)).add(e.i32(-1)).add(e.i32(15)),
         StateSet::kAlpha | StateSet::kBlend,
         {"glEnable(GL_BLEND)", "glBlendFunc(GL_ONE, GL_ONE)", "glEnable(GL_ALPHA_TEST)",
          "glAlphaFunc(GL_ALWAYS, 0.5)"}},
        {"culled face 3", "CullProperty",
         Bytes().add(e.byte(1)).add(e.raw4(3)).add(e.byte(0)).add(e.i32(0)).add(e.i32(0)).add(e.i32(0)).add(e.i32(0)),
         StateSet::kCull,
         {"glEnable(GL_CULL_FACE)", "glCullFace(GL_BACK)"}},
        {"depth function -5", "DepthProperty",
         Bytes().add(e.byte(1)).add(e.raw4(static_cast<std::uint32_t>(-5))).add(e.byte(1)).add(e.byte(0)).add(
             e.f32(0)).add(e.f32(1)),
         StateSet::kDepth,
         {"glEnable(GL_DEPTH_TEST)", "glDepthFunc(GL_ALWAYS)"}},
        {"polygon face 7, mode 3", "PolygonProperty",
         Bytes().add(e.raw4(7)).add(e.raw4(3)).add(e.i32(0)).add(e.f32(1)).add(e.f32(1)),
         StateSet::kPolygon,
         {"glPolygonMode(GL_BACK, GL_FILL)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new context for each case, so the expected calls do not depend on what the case before
        // left behind.
        GLStateSet& states = create();
        ::core::SmartPtr<scene::Property> property = read(c.type, c.fields);
        // A value outside the tables must not make the record fail to load.
        ASSERT_TRUE(property);
        property->applyTo(states);
        EXPECT_EQ(apply(states, c.bits), c.first);
        // A second apply() sends nothing. The replaced value has to count as settled, or a bad
        // enumeration would be sent again on every apply.
        EXPECT_EQ(apply(states, c.bits), Calls{});
    }
}

} // namespace
} // namespace norvo::test
