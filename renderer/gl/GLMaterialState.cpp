/*
 * Brings OpenGL's front material, current colour and colour mask from the current record to the
 * requested one, sending what differs. apply chooses between applyLighting, which sends the
 * material, and resetMaterial, which puts fixed defaults in place once when lighting goes off.
 * readBack goes the other way and fills both records from OpenGL. The vector shader parameters are
 * given the addresses of the current record's values, so that record is written before they are
 * published.
 */
#include "renderer/gl/GLMaterialState.h"

#include "renderer/ShaderParameter.h"
#include "renderer/gl/GLRenderer.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace norvo::renderer::gl {

namespace {

// Compares by value, so a component that is not a number always counts as different and is sent
// again at each apply.
bool differs(const float* a, const float* b, std::size_t count) {
    return !std::equal(a, a + count, b);
}

// 200 gives 128 and -3 gives 0. Not-a-number needs its own test, since std::clamp would hand it
// back.
float clampShininess(float shininess) {
    if (std::isnan(shininess)) {
        return 0.0f;
    }
    return std::clamp(shininess, 0.0f, GLMaterialState::kMaxShininess);
}

void copy4(const float* from, float* to) {
    std::copy_n(from, 4, to);
}

} // namespace

GLMaterialState::GLMaterialState(GLRenderer& renderer) : mGL(renderer.gl()) {}

// Covers the bytes of the whole object, and with them the current record whose addresses publish
// handed out; a reference left behind would point into freed memory.
GLMaterialState::~GLMaterialState() {
    // The global parameters outlive the state set.
    ShaderParameterReference::forgetValuesIn(this, sizeof *this);
}

void GLMaterialState::publish(std::int32_t meaning, const float* value) {
    if (auto* parameter = GlobalParameters::instance().getAs<ShaderParameterVector4Ref>(meaning)) {
        parameter->setValueRef(value);
    }
}

void GLMaterialState::publishAll() {
    publish(PM_MATERIAL_AMBIENT, mCurrent.mAmbient);
    publish(PM_MATERIAL_DIFFUSE, mCurrent.mDiffuse);
    publish(PM_MATERIAL_SPECULAR, mCurrent.mSpecular);
    publish(PM_MATERIAL_EMISSION, mCurrent.mEmission);
    if (auto* shininess = GlobalParameters::instance().getAs<ShaderParameterFloat>(PM_MATERIAL_SHININESS)) {
        shininess->setValue(mCurrent.shininess());
    }
}

// When lighting was off, all values are sent without regard to the comparisons. Otherwise each
// group is sent, recorded and published only if it changed.
void GLMaterialState::applyLighting() {
    const bool wasOff = !mCurrent.mLighting;
    if (wasOff || differs(mRequested.mAmbient, mCurrent.mAmbient, 4)) {
        mGL.Materialfv(GL_FRONT, GL_AMBIENT, mRequested.mAmbient);
        copy4(mRequested.mAmbient, mCurrent.mAmbient);
        publish(PM_MATERIAL_AMBIENT, mCurrent.mAmbient);
    }
    if (wasOff || differs(mRequested.mDiffuse, mCurrent.mDiffuse, 4)) {
        mGL.Materialfv(GL_FRONT, GL_DIFFUSE, mRequested.mDiffuse);
        copy4(mRequested.mDiffuse, mCurrent.mDiffuse);
        publish(PM_MATERIAL_DIFFUSE, mCurrent.mDiffuse);
    }
    // Specular travels with the shininess as its fourth value.
    float specular[4] = {mRequested.mSpecular[0], mRequested.mSpecular[1], mRequested.mSpecular[2],
                         clampShininess(mRequested.shininess())};
    // The clamped value is what gets compared: a requested 200 against a current 128 counts as
    // equal, so it is not sent again at each apply.
    if (wasOff || differs(specular, mCurrent.mSpecular, 4)) {
        const bool shininessChanged = wasOff || specular[3] != mCurrent.shininess();
        mGL.Materialfv(GL_FRONT, GL_SPECULAR, specular);
        copy4(specular, mCurrent.mSpecular);
        publish(PM_MATERIAL_SPECULAR, mCurrent.mSpecular);
        // OpenGL keeps the shininess apart from the specular colour, so it needs a call of its
        // own, skipped when only the colour changed.
        if (shininessChanged) {
            mGL.Materialf(GL_FRONT, GL_SHININESS, mCurrent.shininess());
            if (auto* shininess = GlobalParameters::instance().getAs<ShaderParameterFloat>(PM_MATERIAL_SHININESS)) {
                shininess->setValue(mCurrent.shininess());
            }
        }
    }
    if (wasOff || differs(mRequested.mEmission, mCurrent.mEmission, 4)) {
        mGL.Materialfv(GL_FRONT, GL_EMISSION, mRequested.mEmission);
        copy4(mRequested.mEmission, mCurrent.mEmission);
        publish(PM_MATERIAL_EMISSION, mCurrent.mEmission);
    }
    if (wasOff) {
        // The mode has to be chosen before the switch is enabled: tracking starts at once, and
        // OpenGL's default mode would overwrite the ambient material with the current colour as
        // well.
        mGL.ColorMaterial(GL_FRONT, GL_DIFFUSE);
        mGL.Enable(GL_COLOR_MATERIAL);
    }
    mCurrent.mLighting = true;
}

void GLMaterialState::resetMaterial() {
    static constexpr float kAmbient[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    static constexpr float kDiffuse[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    static constexpr float kSpecular[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    static constexpr float kShininess = 32.0f;
    static constexpr float kEmission[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    mGL.Materialfv(GL_FRONT, GL_AMBIENT, kAmbient);
    mGL.Materialfv(GL_FRONT, GL_DIFFUSE, kDiffuse);
    mGL.Materialfv(GL_FRONT, GL_SPECULAR, kSpecular);
    mGL.Materialf(GL_FRONT, GL_SHININESS, kShininess);
    mGL.Materialfv(GL_FRONT, GL_EMISSION, kEmission);
    copy4(kAmbient, mCurrent.mAmbient);
    copy4(kDiffuse, mCurrent.mDiffuse);
    copy4(kSpecular, mCurrent.mSpecular);
    mCurrent.setShininess(kShininess);
    copy4(kEmission, mCurrent.mEmission);
    publishAll();
    mGL.Disable(GL_COLOR_MATERIAL);
    mCurrent.mLighting = false;
}

void GLMaterialState::apply() {
    // Counts each call, also one that finds nothing to send.
    ++mRevision;
    if (mRequested.mLighting) {
        applyLighting();
    } else if (mCurrent.mLighting) {
        resetMaterial();
    }
    // The diffuse doubles as the current colour: it is the drawing colour without lighting, and
    // with lighting the colour material feeds it into the diffuse material.
    if (differs(mRequested.mDiffuse, mLastColor, 4)) {
        mGL.Color4fv(mRequested.mDiffuse);
        copy4(mRequested.mDiffuse, mLastColor);
    }
    if (mRequested.mColorMask != mCurrent.mColorMask) {
        const GLboolean color = (mRequested.mColorMask & kColorWrites) != 0 ? GL_TRUE : GL_FALSE;
        const GLboolean alpha = (mRequested.mColorMask & kAlphaWrites) != 0 ? GL_TRUE : GL_FALSE;
        mGL.ColorMask(color, color, color, alpha);
        mCurrent.mColorMask = mRequested.mColorMask;
    }
}

void GLMaterialState::readBack() {
    ++mRevision;
    mGL.GetMaterialfv(GL_FRONT, GL_AMBIENT, mCurrent.mAmbient);
    mGL.GetMaterialfv(GL_FRONT, GL_DIFFUSE, mCurrent.mDiffuse);
    // Four values come back; the fourth slot of the record is the shininess.
    GLfloat specular[4] = {mCurrent.mSpecular[0], mCurrent.mSpecular[1], mCurrent.mSpecular[2], 1.0f};
    mGL.GetMaterialfv(GL_FRONT, GL_SPECULAR, specular);
    // Three values only, so the colour's alpha does not land in the shininess slot; the shininess
    // is queried separately below.
    std::copy_n(specular, 3, mCurrent.mSpecular);
    GLfloat shininess = mCurrent.shininess();
    mGL.GetMaterialfv(GL_FRONT, GL_SHININESS, &shininess);
    mCurrent.setShininess(shininess);
    mGL.GetMaterialfv(GL_FRONT, GL_EMISSION, mCurrent.mEmission);
    static constexpr float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // Lighting is inferred from the diffuse alone: opaque white, the value resetMaterial records,
    // reads as off.
    mCurrent.mLighting = differs(mCurrent.mDiffuse, kWhite, 4);
    GLboolean mask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    mGL.GetBooleanv(GL_COLOR_WRITEMASK, mask);
    // Red stands for all three colour channels, as apply gives them one common flag. A mask of
    // true, true, true, false yields kColorWrites alone.
    mCurrent.mColorMask = (mask[0] != GL_FALSE ? kColorWrites : 0) | (mask[3] != GL_FALSE ? kAlphaWrites : 0);
    mRequested = mCurrent;
    // Shaders read the material OpenGL has from here on.
    publishAll();
}

} // namespace norvo::renderer::gl
