// What a clone carries for the classes that add fields to a frame or a
// handler: an effect's kind and light parameters, a camera's lens, depth
// range and projection, a handler's listener.

#include "scene/Camera.h"
#include "scene/FX.h"
#include "scene/ObjectHandler.h"

#include <gtest/gtest.h>

#include <memory>

namespace norvo::test {
namespace {

using scene::Camera;
using scene::FX;
using scene::ObjectHandler;

// The local object holds the clone while the cast pointer takes its own reference, so the result
// outlives this function. A clone of another class makes the cast null. The expectation here does
// not stop the test, so callers assert on the result before they use it.
template <typename T>
::core::SmartPtr<T> cloneOf(const T& source) {
    core::CloningOptions options;
    ::core::SmartPtr<core::Object> object(source.clone(options));
    ::core::SmartPtr<T> copy(dynamic_cast<T*>(object.get()));
    EXPECT_TRUE(copy) << "the clone is not of the source's class";
    return copy;
}

TEST(CloneTest, AnEffectKeepsItsKindAndLightParametersButNoTargets) {
    ::core::SmartPtr<FX> light(new FX("spot", scene::Effect::KIND_SPOT));
    // A reference into the effect itself, so each assignment below changes the source. mColour[1]
    // and mAttenuation[0] stay at their default of 1. All the values have exact float forms, which
    // lets the vectors below be compared with ==.
    scene::Effect::LightParameters& p = light->getLightParameters();
    p.mColour[0] = 0.25f;
    p.mColour[2] = 0.5f;
    p.mIntensity = 2.0f;
    p.mAmbientFactor = 0.125f;
    p.mAttenuation[1] = 0.75f;
    p.mAttenuation[2] = 0.0625f;
    p.mSpotExponent = 8.0f;
    p.mSecondSpotValue = 3.0f;
    p.mCutOffAngle = 0.5f;
    ::core::SmartPtr<scene::Frame> target(new scene::Frame("target"));
    ASSERT_TRUE(light->addTarget(*target));

    ::core::SmartPtr<FX> copy = cloneOf(*light);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->getName(), "spot");
    EXPECT_EQ(copy->getKind(), scene::Effect::KIND_SPOT);
    const scene::Effect::LightParameters& q = copy->getLightParameters();
    EXPECT_EQ((std::vector<float>{q.mColour[0], q.mColour[1], q.mColour[2], q.mIntensity, q.mAmbientFactor,
                                  q.mAttenuation[0], q.mAttenuation[1], q.mAttenuation[2], q.mSpotExponent,
                                  q.mSecondSpotValue, q.mCutOffAngle}),
              (std::vector<float>{0.25f, 1, 0.5f, 2, 0.125f, 1, 0.75f, 0.0625f, 8, 3, 0.5f}));
    EXPECT_TRUE(copy->getTargets().empty());
    // The target still lists one effect, the source: cloning must not register the copy with the
    // source's targets.
    EXPECT_EQ(target->getOwnEffects().size(), 1u);
    light->removeTarget(*target);
}

TEST(CloneTest, ACameraKeepsItsLensDepthRangeAndProjection) {
    ::core::SmartPtr<Camera> camera(new Camera("eye"));
    camera->setPerspective(45.0f, 2.0f, 0.5f, 100.0f);
    // A projection of its own, not the one the lens gives.
    scene::Transform projection = camera->getProjection();
    // setPerspective leaves these two elements at 0. Changing them makes the matrix differ from
    // any that the lens values give, so a clone that rebuilt its projection from the lens would
    // fail the comparison below.
    projection.mMatrix[2][0] = 0.25f;
    projection.mMatrix[3][3] = 0.5f;
    camera->setProjection(projection);
    camera->setDepthRange(0.25f, 0.75f);

    ::core::SmartPtr<Camera> copy = cloneOf(*camera);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->getName(), "eye");
    EXPECT_EQ((std::vector<float>{copy->getFieldOfView(), copy->getAspect(), copy->getNear(), copy->getFar()}),
              (std::vector<float>{45.0f, 2.0f, 0.5f, 100.0f}));
    EXPECT_EQ(copy->getProjection(), projection);
    EXPECT_TRUE(copy->hasDepthRange());
    EXPECT_EQ((std::vector<float>{copy->getDepthRangeNear(), copy->getDepthRangeFar()}),
              (std::vector<float>{0.25f, 0.75f}));
    EXPECT_TRUE(copy->isViewProjectionStale());
}

TEST(CloneTest, AHandlerKeepsItsListenerAndEnabledFlag) {
    auto listener = std::make_shared<ObjectHandler::Listener>();
    listener->mFlags = ObjectHandler::LISTEN_BEFORE_RUN;
    // Both values are tried because a clone that merely kept its constructor's flag would pass for
    // one of them.
    for (const bool enabled : {true, false}) {
        SCOPED_TRACE(enabled ? "enabled" : "disabled");
        ::core::SmartPtr<ObjectHandler> handler(new ObjectHandler());
        handler->setEnabled(enabled);
        handler->setListener(listener);
        ::core::SmartPtr<ObjectHandler> copy = cloneOf(*handler);
        ASSERT_TRUE(copy);
        // This compares pointers: handler and clone share one listener object, not two equal ones.
        EXPECT_EQ(copy->getListener(), listener);
        EXPECT_EQ(copy->isEnabled(), enabled);
    }
}

} // namespace
} // namespace norvo::test
