/*
 * Moves the cull and scissor values out of a CullProperty, into another property when cloning and
 * into a state set when drawing state is prepared. Both methods list the fields by hand, apart
 * from visitFields in the header, so a new field has to be added in all three places.
 */
#include "scene/properties/CullProperty.h"

#include "object/ObjectFactory.h"

namespace norvo::scene::properties {

NORVO_DEFINE_TYPE(CullProperty, "CullProperty", &Property::sType)
NORVO_REGISTER_FACTORY(CullProperty)
NORVO_DEFINE_SERIALIZABLE(CullProperty, CullProperty::Deserializer_1, CullProperty::Deserializer_2)

void CullProperty::copyTo(core::Object& copy, core::CloningOptions& options) const {
    Property::copyTo(copy, options);
    // A target of another type gets only the base part; the cast gives null and the fields are
    // skipped without an error.
    if (auto* target = dynamic_cast<CullProperty*>(&copy)) {
        target->mCullEnabled = mCullEnabled;
        target->mFace = mFace;
        target->mScissorEnabled = mScissorEnabled;
        target->mScissorX = mScissorX;
        target->mScissorY = mScissorY;
        target->mScissorWidth = mScissorWidth;
        target->mScissorHeight = mScissorHeight;
    }
}

void CullProperty::applyTo(renderer::StateSet& states) const {
    // The whole record is overwritten, the rectangle included even when the scissor flag is off.
    renderer::CullRecord& cull = states.getCullState().requested();
    cull.mCullEnabled = mCullEnabled;
    cull.mFace = mFace;
    cull.mScissorEnabled = mScissorEnabled;
    cull.mX = mScissorX;
    cull.mY = mScissorY;
    cull.mWidth = mScissorWidth;
    cull.mHeight = mScissorHeight;
}

} // namespace norvo::scene::properties
